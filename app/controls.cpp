/*
 * Turns the text of controls.txt into a binding for each action and maps keyboard keys to the
 * codes a table sees. Controls starts from the built-in default text, and load reads the per-user
 * file over it, writing that default text there first when the file is missing. read splits the
 * text into lines. readLine parses one rumble or action line and applies it only when every item
 * on it is understood, using padControl to turn each pad: name into a PadControl. keyboardCode and
 * gameCode then give the code for a pressed key or a bound action.
 */
#include "app/controls.h"

#include <algorithm>
#include <charconv>

#include <SDL3/SDL_keyboard.h>

#include "app/key_codes.h"
#include "base/files.h"
#include "base/log.h"

namespace lumen {

namespace {

// Kept in the same order as the Action enum: readLine uses a name's position here as the action's
// index, so an action added to the enum needs its name at the same place here.
constexpr std::array<const char*, actionCount> actionNames = {
    "left-flipper", "right-flipper", "plunger",    "nudge",       "start",     "pause",
    "menu-up",      "menu-down",     "menu-left",  "menu-right",  "menu-choose", "menu-back",
    "menu-page",    "table-1",       "table-2",    "table-3",     "table-4",   "menu-options",
};

constexpr const char* fileName = "controls.txt";

// Strips spaces, tabs and carriage returns from both ends, so a file saved with CRLF line endings
// reads the same; a line holding only those characters gives an empty view.
std::string_view trimmed(std::string_view text) {
  const auto first = text.find_first_not_of(" \t\r");
  if (first == std::string_view::npos) return {};
  const auto last = text.find_last_not_of(" \t\r");
  return text.substr(first, last - first + 1);
}

// The stick directions: the axis and its sign.
struct StickName {
  const char* name;
  SDL_GamepadAxis axis;
  int direction;
};
// Left and up pair with -1, right and down with +1, the sign the gamepad code multiplies into the
// axis value before comparing it.
constexpr StickName stickNames[] = {
    {"leftstick-left", SDL_GAMEPAD_AXIS_LEFTX, -1},   {"leftstick-right", SDL_GAMEPAD_AXIS_LEFTX, 1},
    {"leftstick-up", SDL_GAMEPAD_AXIS_LEFTY, -1},     {"leftstick-down", SDL_GAMEPAD_AXIS_LEFTY, 1},
    {"rightstick-left", SDL_GAMEPAD_AXIS_RIGHTX, -1}, {"rightstick-right", SDL_GAMEPAD_AXIS_RIGHTX, 1},
    {"rightstick-up", SDL_GAMEPAD_AXIS_RIGHTY, -1},   {"rightstick-down", SDL_GAMEPAD_AXIS_RIGHTY, 1},
};

// Tries the names in a fixed order: the flick, the stick directions, the two triggers, the four
// face positions, then any button name SDL knows. Anything else, including an axis that is not a
// trigger, gives nothing.
std::optional<PadControl> padControl(std::string_view name) {
  const std::string text(name);
  // The flick always carries the left X axis and no direction, the same fields the gamepad code
  // builds for it, so the two compare equal whichever way the stick was pushed.
  if (text == "leftstick-flick") return PadControl{PadControl::flick, SDL_GAMEPAD_AXIS_LEFTX, 0};
  for (const StickName& stick : stickNames) {
    if (text == stick.name) return PadControl{PadControl::stick, stick.axis, stick.direction};
  }
  const SDL_GamepadAxis axis = SDL_GetGamepadAxisFromString(text.c_str());
  if (axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) {
    return PadControl{PadControl::trigger, axis, 0};
  }
  // The face buttons go by where they sit, whatever their letters.
  constexpr std::pair<const char*, SDL_GamepadButton> faces[] = {{"south", SDL_GAMEPAD_BUTTON_SOUTH},
                                                                 {"east", SDL_GAMEPAD_BUTTON_EAST},
                                                                 {"west", SDL_GAMEPAD_BUTTON_WEST},
                                                                 {"north", SDL_GAMEPAD_BUTTON_NORTH}};
  for (const auto& [faceName, face] : faces) {
    if (text == faceName) return PadControl{PadControl::button, face, 0};
  }
  const SDL_GamepadButton button = SDL_GetGamepadButtonFromString(text.c_str());
  if (button != SDL_GAMEPAD_BUTTON_INVALID) return PadControl{PadControl::button, button, 0};
  return std::nullopt;
}

}  // namespace

// Indexed by the Action's position, with one entry for each of the 18 actions. Some actions share
// a code: plunger and menu-down both give 8.
int gameCode(Action action) {
  constexpr std::array<int, actionCount> codes = {1, 2, 8, 7, 12, 45, 9, 8, 10, 11, 12, 13, 7, 14, 15, 16, 17, 18};
  return codes[static_cast<std::size_t>(action)];
}

// The defaults come from parsing the same text that load writes out for the player, so the written
// file and the built-in bindings agree.
Controls::Controls() { read(defaultText()); }

std::string Controls::defaultText() {
  return "# Tiltmania: Lumen! controls.\n"
         "#\n"
         "# One line each: an action, \"=\", then the keys and gamepad controls that\n"
         "# give it, separated by commas. Keys go by their names (Left Shift, Space,\n"
         "# Z, Right Ctrl, ...); gamepad controls start with \"pad:\" and are buttons\n"
         "# (south, east, west, north, leftshoulder, rightshoulder, back, start,\n"
         "# dpup, dpdown, dpleft, dpright, leftstick, rightstick), triggers\n"
         "# (lefttrigger, righttrigger), stick directions (leftstick-up,\n"
         "# rightstick-down, ...) or a flick of the left stick (leftstick-flick).\n"
         "# A line names all the controls of its action; an action without a line\n"
         "# keeps these defaults. Keys not named here keep their own meaning.\n"
         "# The menu actions (menu-..., table-...) are the pad's in the menus, the\n"
         "# pause and the questions: in the intro menu-choose and menu-page go on as\n"
         "# Space does; in the chooser the arrows (menu-up, menu-down, menu-left,\n"
         "# menu-right) move the cursor over the tables, as the cursor keys do,\n"
         "# table-1 to table-4 open a table, menu-options the options page,\n"
         "# menu-choose is Enter (it plays the table under the cursor), menu-page\n"
         "# Space and menu-back Escape; while paused menu-choose resumes, menu-back\n"
         "# asks to leave, menu-left, menu-right and menu-page change the angle, the\n"
         "# scrolling and the music; a question is answered yes by menu-choose, no by\n"
         "# menu-back.\n"
         "# rumble = 0 to 100 (percent); 0 switches the rumble off. The pad shakes for\n"
         "# the flippers, the plunger's release, a nudge, kicker and bumper hits, and\n"
         "# harder for a tilt; rumble-during-playback = yes shakes it for a recording\n"
         "# being watched too.\n"
         "\n"
         "left-flipper = Left Shift, pad:leftshoulder, pad:lefttrigger\n"
         "right-flipper = Right Shift, pad:rightshoulder, pad:righttrigger\n"
         "plunger = Down, pad:rightstick-down, pad:south\n"
         "nudge = Space, pad:west, pad:leftstick-flick\n"
         "start = Return, pad:start\n"
         "pause = P, pad:back\n"
         "menu-up = pad:dpup\n"
         "menu-down = pad:dpdown\n"
         "menu-left = pad:dpleft\n"
         "menu-right = pad:dpright\n"
         "menu-choose = pad:south\n"
         "menu-back = pad:east\n"
         "menu-page = pad:north\n"
         "table-1 = pad:leftshoulder\n"
         "table-2 = pad:rightshoulder\n"
         "table-3 = pad:lefttrigger\n"
         "table-4 = pad:righttrigger\n"
         "menu-options = pad:back\n"
         "rumble = 100\n"
         "rumble-during-playback = no\n";
}

// An empty folder gives the defaults without touching the disk. A missing file is written with the
// default text, and the defaults are used as they are; a failed write or read is only logged.
Controls Controls::load(const std::filesystem::path& perUserFolder) {
  Controls controls;
  if (perUserFolder.empty()) return controls;
  const std::filesystem::path path = perUserFolder / fileName;
  std::error_code error;
  if (!std::filesystem::exists(path, error)) {
    const std::string text = defaultText();
    std::string reason;
    if (!writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()),
                             &reason)) {
      logWarn("cannot write " + pathText(path) + ": " + reason);
    }
    return controls;
  }
  std::string reason;
  const std::optional<Bytes> bytes = readFile(path, &reason);
  if (!bytes) {
    logWarn("cannot read " + pathText(path) + " (" + reason + "); the default controls apply");
    return controls;
  }
  controls.read(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
  return controls;
}

// The counter goes up for every line, blank and comment lines included, so the logged number is
// the line's place in the file. A last line without a newline is still read, and a trailing
// newline adds no empty pass.
void Controls::read(std::string_view text) {
  int number = 0;
  while (!text.empty()) {
    const auto end = text.find('\n');
    const std::string_view line = text.substr(0, end);
    text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
    ++number;
    const std::string_view content = trimmed(line);
    if (content.empty() || content.front() == '#') continue;
    if (!readLine(content)) {
      logWarn(std::string(fileName) + " line " + std::to_string(number) + " cannot be read: " + std::string(content));
    }
  }
}

// The binding is built aside and stored only after every item has parsed, so one bad item leaves
// that action as it was. A line such as "nudge =" has no items and leaves the action with no
// controls, and a later line for an action replaces an earlier one.
bool Controls::readLine(std::string_view line) {
  const auto equals = line.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view name = trimmed(line.substr(0, equals));
  const std::string_view value = trimmed(line.substr(equals + 1));
  if (name == "rumble") {
    int strength = -1;
    // The whole value must be the number: "50%" stops early and is refused, as are -1 and 101.
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), strength);
    if (error != std::errc{} || end != value.data() + value.size() || strength < 0 || strength > 100) return false;
    rumble_ = strength;
    return true;
  }
  if (name == "rumble-during-playback") {
    if (value != "yes" && value != "no") return false;
    rumbleDuringPlayback_ = value == "yes";
    return true;
  }
  const auto found = std::find_if(actionNames.begin(), actionNames.end(),
                                  [name](const char* action) { return name == action; });
  if (found == actionNames.end()) return false;
  Binding binding;
  std::string_view rest = value;
  while (!rest.empty()) {
    const auto comma = rest.find(',');
    const std::string_view item = trimmed(rest.substr(0, comma));
    rest = comma == std::string_view::npos ? std::string_view{} : rest.substr(comma + 1);
    // An empty item, as in "Z,,X" or after a trailing comma, fails the whole line.
    if (item.empty()) return false;
    if (item.starts_with("pad:")) {
      const std::optional<PadControl> control = padControl(item.substr(4));
      if (!control) return false;
      binding.pad.push_back(*control);
      continue;
    }
    const SDL_Keycode key = SDL_GetKeyFromName(std::string(item).c_str());
    if (key == SDLK_UNKNOWN) return false;
    binding.keys.push_back(key);
  }
  bindings_[static_cast<std::size_t>(found - actionNames.begin())] = std::move(binding);
  return true;
}

// Actions are tried in enum order, and the first whose keys include the key wins. A key in no
// binding falls back to keyCode, so keys not named in the file keep their own meaning.
int Controls::keyboardCode(SDL_Keycode key) const {
  for (int action = 0; action < actionCount; ++action) {
    const auto& keys = bindings_[static_cast<std::size_t>(action)].keys;
    if (std::find(keys.begin(), keys.end(), key) != keys.end()) return gameCode(static_cast<Action>(action));
  }
  return keyCode(key);
}

}  // namespace lumen
