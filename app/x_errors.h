#pragma once

namespace lumen {

// Under X11 a failed request ends the program through Xlib's own handler, and
// a window manager that takes its frame away while the game is still asking
// about it makes such failures out of nothing the game did wrong. From here
// on they are logged and the game goes on. Does nothing on other systems and
// other video drivers; call after SDL has started its video.
void logXErrorsInsteadOfExiting();

}  // namespace lumen
