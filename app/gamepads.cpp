#include "app/gamepads.h"

#include <algorithm>
#include <cstdlib>

#include <SDL3/SDL_joystick.h>

#include "base/log.h"

namespace lumen {

namespace {

// A trigger or a stick direction counts as pressed past half way and as let
// go below a quarter, so a value that shakes near one line does not flutter.
constexpr int pressedAt = 16384;
constexpr int releasedBelow = 8192;
// A flick of the stick is a push near its end.
constexpr int flickAt = 26000;

struct ContextCode {
  Action action;
  int code;
};

// What the menu controls mean while paused: scroll, the options (A, S, M),
// resume (P) and leave (Escape, which asks the quit question).
constexpr ContextCode pausedCodes[] = {
    {Action::pause, 45},     {Action::menuChoose, 45}, {Action::menuBack, 13},  {Action::menuUp, 9},
    {Action::menuDown, 8},   {Action::menuLeft, 30},   {Action::menuRight, 48}, {Action::menuPage, 42},
};
// The intro's slides go on with Space, as the menu's own keys have it.
constexpr ContextCode slidesCodes[] = {
    {Action::menuChoose, 7}, {Action::menuPage, 7}, {Action::start, 7}, {Action::menuBack, 13}};
// The answers of a question: Y and N.
constexpr ContextCode questionCodes[] = {{Action::menuChoose, 54}, {Action::menuBack, 43}};

}  // namespace

Gamepads::Gamepads(Controls controls) : controls_(std::move(controls)) {}

Gamepads::~Gamepads() {
  for (Pad& pad : pads_) SDL_CloseGamepad(pad.handle);
}

Gamepads::Pad* Gamepads::find(SDL_JoystickID id) {
  const auto found = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  return found == pads_.end() ? nullptr : &*found;
}

void Gamepads::open(SDL_JoystickID id) {
  if (find(id)) return;
  SDL_Gamepad* handle = SDL_OpenGamepad(id);
  if (!handle) {
    logWarn(std::string("cannot open a gamepad: ") + SDL_GetError());
    return;
  }
  const char* name = SDL_GetGamepadName(handle);
  logInfo(std::string("gamepad plugged in: ") + (name ? name : "unnamed"));
  pads_.push_back({id, handle, {}});
  if (lead_ == 0) lead_ = id;
}

void Gamepads::openConnected() {
  int count = 0;
  SDL_JoystickID* ids = SDL_GetGamepads(&count);
  for (int i = 0; i < count; ++i) open(ids[i]);
  SDL_free(ids);
}

void Gamepads::close(SDL_JoystickID id) {
  const auto found = std::find_if(pads_.begin(), pads_.end(), [id](const Pad& pad) { return pad.id == id; });
  if (found == pads_.end()) return;
  logInfo("gamepad pulled out");
  SDL_CloseGamepad(found->handle);
  pads_.erase(found);
  if (lead_ == id) lead_ = pads_.empty() ? 0 : pads_.back().id;
}

bool Gamepads::handle(const SDL_Event& event, PadContext context, const Press& press) {
  switch (event.type) {
    case SDL_EVENT_GAMEPAD_ADDED:
      open(event.gdevice.which);
      return true;
    case SDL_EVENT_GAMEPAD_REMOVED: {
      // What the pad held is let go, so nothing stays pressed.
      if (Pad* pad = find(event.gdevice.which)) {
        for (const Held& held : pad->held) {
          if (held.code != 0) press(held.code, false);
        }
        pad->held.clear();
      }
      close(event.gdevice.which);
      return true;
    }
    case SDL_EVENT_GAMEPAD_BUTTON_DOWN:
    case SDL_EVENT_GAMEPAD_BUTTON_UP: {
      Pad* pad = find(event.gbutton.which);
      if (!pad) return true;
      lead_ = pad->id;
      set(*pad, {PadControl::button, event.gbutton.button, 0}, event.gbutton.down, context, press);
      return true;
    }
    case SDL_EVENT_GAMEPAD_AXIS_MOTION: {
      Pad* pad = find(event.gaxis.which);
      if (!pad) return true;
      axisMoved(*pad, event.gaxis.axis, context, press);
      return true;
    }
    default:
      return false;
  }
}

void Gamepads::axisMoved(Pad& pad, int axis, PadContext context, const Press& press) {
  const auto value = [&pad](int which) {
    return int(SDL_GetGamepadAxis(pad.handle, static_cast<SDL_GamepadAxis>(which)));
  };
  const auto crossed = [this, &pad](const PadControl& control, int amount, int threshold) {
    // Past the press line it is down, below the release line up, between the
    // two it stays as it was.
    return amount >= threshold || (isHeld(pad, control) && amount >= releasedBelow);
  };
  const int v = value(axis);
  if (std::abs(v) >= releasedBelow) lead_ = pad.id;
  if (axis == SDL_GAMEPAD_AXIS_LEFT_TRIGGER || axis == SDL_GAMEPAD_AXIS_RIGHT_TRIGGER) {
    const PadControl trigger{PadControl::trigger, axis, 0};
    set(pad, trigger, crossed(trigger, v, pressedAt), context, press);
    return;
  }
  for (const int direction : {-1, 1}) {
    const PadControl stick{PadControl::stick, axis, direction};
    set(pad, stick, crossed(stick, v * direction, pressedAt), context, press);
  }
  if (axis == SDL_GAMEPAD_AXIS_LEFTX || axis == SDL_GAMEPAD_AXIS_LEFTY) {
    const PadControl flick{PadControl::flick, SDL_GAMEPAD_AXIS_LEFTX, 0};
    const int reach = std::max(std::abs(value(SDL_GAMEPAD_AXIS_LEFTX)), std::abs(value(SDL_GAMEPAD_AXIS_LEFTY)));
    set(pad, flick, crossed(flick, reach, flickAt), context, press);
  }
}

bool Gamepads::isHeld(const Pad& pad, const PadControl& control) const {
  return std::any_of(pad.held.begin(), pad.held.end(), [&](const Held& held) { return held.control == control; });
}

void Gamepads::set(Pad& pad, const PadControl& control, bool down, PadContext context, const Press& press) {
  const auto found =
      std::find_if(pad.held.begin(), pad.held.end(), [&](const Held& held) { return held.control == control; });
  if (down == (found != pad.held.end())) return;
  if (!down) {
    const int code = found->code;
    pad.held.erase(found);
    if (code != 0) press(code, false);
    return;
  }
  // A control without a meaning here is still held, so that it gives
  // nothing until it is let go and pressed again.
  const int code = codeFor(control, context);
  pad.held.push_back({control, code});
  if (code != 0) press(code, true);
}

int Gamepads::codeFor(const PadControl& control, PadContext context) const {
  const auto bound = [this, &control](Action action) {
    const auto& pad = controls_.binding(action).pad;
    return std::find(pad.begin(), pad.end(), control) != pad.end();
  };
  const auto firstOf = [&bound](auto& codes) {
    for (const ContextCode& entry : codes) {
      if (bound(entry.action)) return entry.code;
    }
    return 0;
  };
  const auto firstAction = [&bound](Action from, Action to) {
    for (int action = static_cast<int>(from); action <= static_cast<int>(to); ++action) {
      if (bound(static_cast<Action>(action))) return gameCode(static_cast<Action>(action));
    }
    return 0;
  };
  switch (context) {
    case PadContext::table:
      return firstAction(Action::leftFlipper, Action::pause);
    case PadContext::menu:
      if (const int code = firstAction(Action::menuUp, Action::menuOptions)) return code;
      return bound(Action::start) ? gameCode(Action::start) : 0;
    case PadContext::slides:
      return firstOf(slidesCodes);
    case PadContext::paused:
      return firstOf(pausedCodes);
    case PadContext::question:
      return firstOf(questionCodes);
  }
  return 0;
}

void Gamepads::rumble(const RumblePulse& pulse, std::uint64_t now) {
  if (pads_.empty()) return;
  mixer_.add(pulse, now, controls_.rumble());
  updateRumble(now);
}

void Gamepads::updateRumble(std::uint64_t now) {
  if (mixer_.idle() && sentLow_ == 0 && sentHigh_ == 0) return;
  const PulseMixer::Mix mix = mixer_.at(now);
  // Each change of the mix is sent once; the pad holds it for the time given.
  const std::uint64_t end = now + mix.milliseconds;
  if (mix.low == sentLow_ && mix.high == sentHigh_ && end == sentEnd_) return;
  sentLow_ = mix.low;
  sentHigh_ = mix.high;
  sentEnd_ = end;
  for (Pad& pad : pads_) {
    if (pad.id == lead_) SDL_RumbleGamepad(pad.handle, mix.low, mix.high, mix.milliseconds);
  }
}

}  // namespace lumen
