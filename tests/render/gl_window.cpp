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
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 4);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 1);
  SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
  SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
  window_ = SDL_CreateWindow("renderer test", width, height, SDL_WINDOW_OPENGL);
  if (window_ == nullptr) {
    error_ = std::string("SDL_CreateWindow: ") + SDL_GetError();
    return;
  }
  context_ = SDL_GL_CreateContext(window_);
  if (context_ == nullptr) {
    error_ = std::string("SDL_GL_CreateContext: ") + SDL_GetError();
    return;
  }
  SDL_GL_MakeCurrent(window_, context_);
  SDL_GL_SetSwapInterval(0);
  if (!loadGlFunctions()) error_ = "OpenGL entry points missing";
}

GlWindow::~GlWindow() {
  if (context_ != nullptr) SDL_GL_DestroyContext(context_);
  if (window_ != nullptr) SDL_DestroyWindow(window_);
  // SDL stays initialised: quitting would unload the OpenGL driver, and the
  // allocations the driver keeps to the end would then be reported as leaks
  // of an unknown module that no suppression can name.
}

std::int32_t GlWindow::pixelWidth() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return width;
}

std::int32_t GlWindow::pixelHeight() const {
  int width = 0;
  int height = 0;
  SDL_GetWindowSizeInPixels(window_, &width, &height);
  return height;
}

}  // namespace lumen::test
