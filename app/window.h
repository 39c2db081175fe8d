#pragma once
// The program's one window with its OpenGL 4.1 core context.
#include <SDL3/SDL_video.h>

namespace lumen {

class Window {
 public:
  Window() = default;
  ~Window() { close(); }
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  bool openWindow(const char* title, int width, int height);
  // The context first, then the window.
  void close();
  void setFullscreen(bool on);
  void setCursorHidden(bool hidden);
  bool fullscreen() const { return fullscreen_; }
  // Remembers a change of state that the system made (the window's own events).
  void noteFullscreen(bool on) { fullscreen_ = on; }

  // The drawable size in physical pixels.
  void sizeInPixels(int& width, int& height) const;
  void swap();

  SDL_Window* handle() const { return window_; }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool fullscreen_ = false;
};

}  // namespace lumen
