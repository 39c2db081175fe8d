#include "tests/render/gl_window.h"

#include "render/gl_functions.h"

namespace lumen::test {

GlWindow::GlWindow(std::int32_t width, std::int32_t height) {
  // An X server resets itself when its last client leaves, and refuses
  // connections meanwhile; with test programs coming and going, try again.
  bool initialised = SDL_Init(SDL_INIT_VIDEO);
  for (int attempt = 0; !initialised && attempt < 30; ++attempt) {
    SDL_Delay(100);
    initialised = SDL_Init(SDL_INIT_VIDEO);
  }
  if (!initialised) {
    error_ = std::string("SDL_Init: ") + SDL_GetError();
    return;
  }
  // The game's own window and context; the tests draw without waiting for
  // the display.
  if (!window_.openWindow("renderer test", width, height)) {
    error_ = std::string("the window or its context could not be made: ") + SDL_GetError();
    return;
  }
  SDL_GL_SetSwapInterval(0);
  if (!loadGlFunctions()) error_ = "OpenGL entry points missing";
}

// SDL stays initialised when the window goes: quitting would unload the
// OpenGL driver, and the allocations the driver keeps to the end would then
// be reported as leaks of an unknown module that no suppression can name.
GlWindow::~GlWindow() = default;

std::int32_t GlWindow::pixelWidth() const {
  int width = 0, height = 0;
  window_.sizeInPixels(width, height);
  return width;
}

std::int32_t GlWindow::pixelHeight() const {
  int width = 0, height = 0;
  window_.sizeInPixels(width, height);
  return height;
}

}  // namespace lumen::test
