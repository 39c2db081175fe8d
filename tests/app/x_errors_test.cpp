// A failed X request, as a window manager makes one by taking its frame away
// while the game asks where the frame is, is logged and the game goes on.
#include "app/x_errors.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

namespace lumen {
namespace {

TEST(XErrors, AFailedRequestIsLoggedAndTheGameGoesOn) {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "this test needs an X display";
  SDL_SetHint(SDL_HINT_VIDEO_DRIVER, "x11");
  ASSERT_TRUE(SDL_Init(SDL_INIT_VIDEO)) << SDL_GetError();
  SDL_Window* window = SDL_CreateWindow("x errors", 64, 64, SDL_WINDOW_HIDDEN);
  ASSERT_NE(window, nullptr) << SDL_GetError();
  auto* display = static_cast<Display*>(
      SDL_GetPointerProperty(SDL_GetWindowProperties(window), SDL_PROP_WINDOW_X11_DISPLAY_POINTER, nullptr));
  ASSERT_NE(display, nullptr);
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  ASSERT_NE(xlib, nullptr);
  auto translate = reinterpret_cast<Bool (*)(Display*, Window, Window, int, int, int*, int*, Window*)>(
      dlsym(xlib, "XTranslateCoordinates"));
  auto sync = reinterpret_cast<int (*)(Display*, Bool)>(dlsym(xlib, "XSync"));
  auto root = reinterpret_cast<Window (*)(Display*)>(dlsym(xlib, "XDefaultRootWindow"));
  ASSERT_TRUE(translate && sync && root);

  logXErrorsInsteadOfExiting();
  testing::internal::CaptureStderr();
  int x = 0, y = 0;
  Window child = 0;
  translate(display, 0x1, root(display), 0, 0, &x, &y, &child);  // no such window
  sync(display, False);
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("[warn ] X request 40.0 failed with error 3 on resource 1"), std::string::npos) << log;

  dlclose(xlib);
  SDL_DestroyWindow(window);
  SDL_Quit();
}

}  // namespace
}  // namespace lumen
