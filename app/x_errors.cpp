/*
 * On X11 only, replaces Xlib's error handler with one that logs each failed request, because
 * Xlib's default handler ends the process; on other platforms the call does nothing.
 */
#include "app/x_errors.h"

#if defined(__unix__) && !defined(__ANDROID__)
#include <SDL3/SDL.h>
#include <X11/Xlib.h>
#include <dlfcn.h>

#include <cstring>
#include <string>

#include "base/log.h"
#endif

namespace lumen {

#if defined(__unix__) && !defined(__ANDROID__)
namespace {
using SetErrorHandler = XErrorHandler (*)(XErrorHandler);

int logXError(Display*, XErrorEvent* error) {
  logWarn("X request " + std::to_string(error->request_code) + "." + std::to_string(error->minor_code) +
          " failed with error " + std::to_string(error->error_code) + " on resource " +
          std::to_string(error->resourceid));
  // Xlib ignores the handler's return value.
  return 0;
}
}  // namespace

void logXErrorsInsteadOfExiting() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  // SDL loads Xlib itself; the handler goes into that same library.
  void* xlib = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (xlib == nullptr) return;
  if (auto set = reinterpret_cast<SetErrorHandler>(dlsym(xlib, "XSetErrorHandler"))) set(logXError);
  dlclose(xlib);
}
#else
void logXErrorsInsteadOfExiting() {}
#endif

}  // namespace lumen
