#pragma once
// The gamepads plugged in, before or during play, several at once: their
// buttons, triggers and sticks become the App's key codes through the
// player's controls, so the screens (and recordings) see the same keys as
// from the keyboard. The pad used last leads: it gets the rumble.
#include <cstdint>
#include <functional>
#include <vector>

#include <SDL3/SDL_events.h>
#include <SDL3/SDL_gamepad.h>

#include "app/controls.h"
#include "app/pulse_mixer.h"

namespace lumen {

// Where the pad's presses go, which decides what the menu controls mean.
enum class PadContext {
  slides,    // the intro's slides: menu-choose and menu-page are Space (skip)
  menu,      // the chooser and the options page
  table,     // a table in play
  paused,    // the pause: scroll, options, resume, leave
  question,  // a yes/no question: menu-choose is Y, menu-back is N
};

class Gamepads {
 public:
  using Press = std::function<void(int code, bool down)>;

  explicit Gamepads(Controls controls = Controls());
  ~Gamepads();
  Gamepads(const Gamepads&) = delete;
  Gamepads& operator=(const Gamepads&) = delete;

  void setControls(Controls controls) { controls_ = std::move(controls); }
  const Controls& controls() const { return controls_; }

  // A gamepad's event (plugged in, pulled out, button, axis): true when it
  // was one; each key code going down or up is handed to `press`.
  bool handle(const SDL_Event& event, PadContext context, const Press& press);
  // Opens the pads plugged in that are not open yet.
  void openConnected();
  // Starts a rumble pulse on the leading pad (scaled by the controls'
  // strength) and updates the motors; `now` in milliseconds.
  void rumble(const RumblePulse& pulse, std::uint64_t now);
  // Sets the motors to the mix of the pulses running at `now`.
  void updateRumble(std::uint64_t now);
  std::size_t count() const { return pads_.size(); }

 private:
  struct Held {
    PadControl control;
    int code;
  };
  struct Pad {
    SDL_JoystickID id;
    SDL_Gamepad* handle;
    std::vector<Held> held;
  };

  Pad* find(SDL_JoystickID id);
  void open(SDL_JoystickID id);
  void close(SDL_JoystickID id);
  // The control's new state: it goes down with the code of the first action
  // the context gives it, and up with the code it went down with.
  void set(Pad& pad, const PadControl& control, bool down, PadContext context, const Press& press);
  void axisMoved(Pad& pad, int axis, PadContext context, const Press& press);
  bool isHeld(const Pad& pad, const PadControl& control) const;
  int codeFor(const PadControl& control, PadContext context) const;

  Controls controls_;
  std::vector<Pad> pads_;
  SDL_JoystickID lead_ = 0;
  PulseMixer mixer_;
  // What the motors were last told: strengths and until when.
  std::uint16_t sentLow_ = 0;
  std::uint16_t sentHigh_ = 0;
  std::uint64_t sentEnd_ = 0;
};

}  // namespace lumen
