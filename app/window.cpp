#include "app/window.h"

#include <SDL3/SDL_error.h>
#include <SDL3/SDL_keyboard.h>
#include <SDL3/SDL_mouse.h>
#include <SDL3/SDL_surface.h>

#include <cmath>
#include <string>
#include <vector>

#include "base/log.h"

namespace lumen {

namespace {
// The window's icon: a steel pinball with a highlight, on a clear ground,
// 128 by 128 RGBA pixels, red first.
std::vector<std::uint8_t> iconPixels() {
  constexpr int size = 128;
  std::vector<std::uint8_t> pixels(size * size * 4, 0);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = (x + 0.5 - 64) / 60, dy = (y + 0.5 - 64) / 60;
      const double r2 = dx * dx + dy * dy;
      if (r2 > 1) continue;
      const double hx = dx + 0.35, hy = dy + 0.4;
      const double light = 0.35 + 0.45 * std::sqrt(1 - r2) + 0.6 * std::exp(-(hx * hx + hy * hy) * 12);
      const int v = static_cast<int>(std::fmin(255.0, 255 * light));
      std::uint8_t* p = &pixels[(y * size + x) * 4];
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v);
      p[2] = static_cast<std::uint8_t>(std::fmin(255.0, v * 1.1 + 10));
      p[3] = static_cast<std::uint8_t>(r2 > 0.96 ? 255 * (1 - r2) / 0.04 : 255);
    }
  }
  return pixels;
}
}  // namespace

void Window::close() {
  if (context_) SDL_GL_DestroyContext(context_);
  if (window_) SDL_DestroyWindow(window_);
  context_ = nullptr;
  window_ = nullptr;
}

bool Window::openWindow(const char* title, int width, int height) {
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
  std::vector<std::uint8_t> icon = iconPixels();
  if (SDL_Surface* surface = SDL_CreateSurfaceFrom(128, 128, SDL_PIXELFORMAT_RGBA32, icon.data(), 512)) {
    SDL_SetWindowIcon(window_, surface);
    SDL_DestroySurface(surface);
  }
  context_ = SDL_GL_CreateContext(window_);
  if (!context_) {
    logError(std::string("SDL_GL_CreateContext: ") + SDL_GetError());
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
