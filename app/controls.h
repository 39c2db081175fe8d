#pragma once
// The player's controls: which keys and gamepad controls give each game
// action, read from and written to `controls.txt` in the per-user folder.
// Every action ends as one of the App's key codes, so a table (and a
// recording) sees the same key whatever device pressed it.
#include <array>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_keycode.h>

namespace lumen {

enum class Action {
  leftFlipper,
  rightFlipper,
  plunger,
  nudge,
  start,
  pause,
  // The menus', the pause's and the questions' actions.
  menuUp,
  menuDown,
  menuLeft,
  menuRight,
  menuChoose,
  menuBack,
  menuPage,
  table1,
  table2,
  table3,
  table4,
  menuOptions,
};
inline constexpr int actionCount = static_cast<int>(Action::menuOptions) + 1;

// One control of a gamepad: a button, a trigger pulled past half way, a
// stick pushed past half way in one direction, or the left stick flicked
// (pushed far in any direction).
struct PadControl {
  enum Kind { button, trigger, stick, flick } kind = button;
  // The button or the axis.
  int index = 0;
  // For a stick: +1 or -1, the direction along the axis.
  int direction = 0;
  friend bool operator==(const PadControl&, const PadControl&) = default;
};

struct Binding {
  std::vector<SDL_Keycode> keys;
  std::vector<PadControl> pad;
};

class Controls {
 public:
  // The defaults.
  Controls();

  // Reads `text` (the file's lines) over the defaults: an action named on a
  // line takes exactly the controls that line names. A line that cannot be
  // read is logged with its number and left out; the others still apply.
  void read(std::string_view text);
  // The defaults as the file is first written, with its comments.
  static std::string defaultText();
  // Reads `controls.txt` from the folder, writing the defaults there first
  // when it is missing.
  static Controls load(const std::filesystem::path& perUserFolder);

  const Binding& binding(Action action) const { return bindings_[static_cast<std::size_t>(action)]; }
  // The key code a keyboard key gives: a key named for an action gives that
  // action's code, any other key its own (keyCode).
  int keyboardCode(SDL_Keycode key) const;
  // Rumble strength, 0 (off) to 100 percent.
  int rumble() const { return rumble_; }
  // Whether a recording being watched shakes the pad as the game did.
  bool rumbleDuringPlayback() const { return rumbleDuringPlayback_; }

 private:
  // False when the line is not understood (nothing of it is applied).
  bool readLine(std::string_view line);

  std::array<Binding, actionCount> bindings_{};
  int rumble_ = 100;
  bool rumbleDuringPlayback_ = false;
};

// The key code an action gives to a table in play.
int gameCode(Action action);

}  // namespace lumen
