#pragma once
// Key scripts: the keys of a game written by hand, one event a line,
// "FRAME down|up KEY", where KEY is a key code 1 to 55 or one of the names
// left, right, plunger, nudge, return, escape, f1 to f8; "#" starts a
// comment. They become the key events of a recording.
#include <stdexcept>
#include <string_view>
#include <vector>

#include "replay/recording.h"

namespace lumen {

class KeyScriptError : public std::runtime_error {
 public:
  KeyScriptError(int line, const std::string& what);
  int line() const { return line_; }

 private:
  int line_;
};

// The key code of a name of the script ("plunger") or 0 for none.
int scriptKeyCode(std::string_view name);

// Events in the order of the lines, which must not go back in frames.
// Throws KeyScriptError ("line N: ...") for the first malformed line.
std::vector<RecordingEvent> parseKeyScript(std::string_view text);

}  // namespace lumen
