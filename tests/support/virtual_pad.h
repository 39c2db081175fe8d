#pragma once
// A gamepad attached inside the process, as SDL offers for tests: it looks
// plugged in to the game, its buttons and axes are set by the test, and the
// rumble the game asks of it is noted.
#include <cstdint>
#include <mutex>
#include <vector>

#include <SDL3/SDL_gamepad.h>
#include <SDL3/SDL_joystick.h>

namespace lumen::test {

class VirtualPad {
 public:
  struct Rumble {
    std::uint16_t low;
    std::uint16_t high;
    bool operator==(const Rumble&) const = default;
  };

  // Attaches the pad (SDL's joystick part must be running).
  VirtualPad();
  ~VirtualPad();
  VirtualPad(const VirtualPad&) = delete;
  VirtualPad& operator=(const VirtualPad&) = delete;

  SDL_JoystickID id() const { return id_; }
  void button(SDL_GamepadButton button, bool down);
  void axis(SDL_GamepadAxis axis, std::int16_t value);
  // Pulls the pad out; the destructor then does nothing.
  void detach();
  std::vector<Rumble> rumbles() const;

 private:
  static bool rumble(void* self, std::uint16_t low, std::uint16_t high);

  SDL_JoystickID id_ = 0;
  // Open while attached, so that values set are kept between updates.
  SDL_Joystick* joystick_ = nullptr;
  mutable std::mutex lock_;
  std::vector<Rumble> rumbles_;
};

}  // namespace lumen::test
