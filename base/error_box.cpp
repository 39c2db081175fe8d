/*
 * Shows an SDL error box. On POSIX, a scoped StopEndsProgram object makes SIGTERM and SIGINT end
 * the process with the given code while the box is open, and its destructor puts the saved
 * handlers back.
 */
#include "base/error_box.h"

#include <SDL3/SDL_messagebox.h>

#ifndef _WIN32
#include <signal.h>
#include <unistd.h>
#endif

namespace lumen {

#ifndef _WIN32
namespace {
volatile sig_atomic_t exitCodeOnStop = 1;

extern "C" void endAtOnce(int) { _exit(exitCodeOnStop); }

// Polite stops end the program while it lives; the handlers before it come back after.
class StopEndsProgram {
 public:
  explicit StopEndsProgram(int exitCode) {
    // The code is set before the handlers go in, so a signal never exits with an older code.
    exitCodeOnStop = exitCode;
    struct sigaction action {};
    action.sa_handler = endAtOnce;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, &term_);
    sigaction(SIGINT, &action, &interrupt_);
  }
  ~StopEndsProgram() {
    sigaction(SIGTERM, &term_, nullptr);
    sigaction(SIGINT, &interrupt_, nullptr);
  }
  StopEndsProgram(const StopEndsProgram&) = delete;
  StopEndsProgram& operator=(const StopEndsProgram&) = delete;

 private:
  struct sigaction term_ {};
  struct sigaction interrupt_ {};
};
}  // namespace
#endif

void showErrorBox(const char* title, const std::string& text, SDL_Window* parent, int stopExitCode) {
#ifndef _WIN32
  // The object is named so that the handlers stay in place until the box has closed.
  const StopEndsProgram stops(stopExitCode);
#else
  (void)stopExitCode;
#endif
  SDL_ShowSimpleMessageBox(SDL_MESSAGEBOX_ERROR, title, text.c_str(), parent);
}

}  // namespace lumen
