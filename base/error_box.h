#pragma once
// The player's one way to see an error: a message box with an OK button.
#include <SDL3/SDL_video.h>

#include <string>

namespace lumen {

// Shows the box and waits until the player closes it. The box runs a loop of
// its own that never sees the quit event SDL makes of SIGTERM and SIGINT, so
// while it is open those signals end the program at once with `stopExitCode`:
// a desktop logging out must not wait on a box nobody will answer.
void showErrorBox(const char* title, const std::string& text, SDL_Window* parent, int stopExitCode);

}  // namespace lumen
