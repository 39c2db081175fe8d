/*
 * Wraps the SDL window and its OpenGL context: openWindow asks for a double-buffered 4.1 core
 * context, creates a resizable high-density window with an icon, then makes the context current
 * with vsync. close frees them in the reverse order.
 */
#include "app/window.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_surface.h>

#include <string>
#include <vector>

#include "base/log.h"
#include "render/icon_picture.h"

namespace lumen {

void Window::close() {
  if (context_) SDL_GL_DestroyContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

bool Window::openWindow(const char* title, int width, int height) {
  // These attributes must be set before the window and context are created, because SDL reads them
  // at that point.
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow(title, width, height,
                             SDL_WINDOW_OPENGL | SDL_WINDOW_RESIZABLE | SDL_WINDOW_HIGH_PIXEL_DENSITY);
  if (!window_) {
    logError(std::string("SDL_CreateWindow: ") + SDL_GetError());
    return false;
  }
  std::vector<std::uint8_t> icon = iconPixels(128);
  // A 128 by 128 RGBA picture has rows of 128 × 4 = 512 bytes; if the surface fails, only the icon
  // is left unset.
  if (SDL_Surface* surface = SDL_CreateSurfaceFrom(128, 128, SDL_PIXELFORMAT_RGBA32, icon.data(), 512)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_DestroySurface(surface);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    logError(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
    // A context failure leaves the window open; close, which the destructor also runs, frees it.
    return false;
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(1);
  return true;
}

void Window::setFullscreen(bool on) {
  fullscreen_ = on;
  if (!window_) return;
  SDL_SetWindowFullscreen(window_, on);
  SDL_SetWindowKeyboardGrab(window_, on);
  // Leaving fullscreen keeps the cursor as it was, and the flag is stored even when there is no
  // window.
  if (on) SDL_HideCursor();
}

void Window::setCursorHidden(bool hidden) {
  if (hidden) SDL_HideCursor();
  else SDL_ShowCursor();
}

void Window::sizeInPixels(int& width, int& height) const {
  width = height = 0;
  if (window_) SDL_GetWindowSizeInPixels(window_, &width, &height);
}

void Window::swap() {
  if (window_) SDL_GL_SwapWindow(window_);
}

}  // namespace lumen
