#pragma once
// Rumble pulses mixed for a pad's two motors: while pulses overlap, each motor
// runs at the strongest of the pulses still running, so a weak pulse that
// starts during a strong one does not cut it short, and when the strong one
// ends the weaker ones still running take over.
#include <cstdint>
#include <vector>

namespace lumen {

struct RumblePulse {
  std::uint16_t low = 0;   // the low-frequency (left) motor
  std::uint16_t high = 0;  // the high-frequency (right) motor
  std::uint32_t milliseconds = 0;
};

// The short pulses of the game's events, at full strength, and the long
// strong one of a tilt.
namespace pulses {
inline constexpr RumblePulse flipper{0x3000, 0x6000, 60};
inline constexpr RumblePulse nudge{0x9000, 0x4000, 140};
inline constexpr RumblePulse plunger{0x7000, 0x7000, 120};
inline constexpr RumblePulse kicker{0x5000, 0x8000, 80};
inline constexpr RumblePulse tilt{0xE000, 0xC000, 700};
}  // namespace pulses

class PulseMixer {
 public:
  // What the motors do from a moment on: their strengths and how long these
  // hold before the mix changes (0 with both strengths 0: still).
  struct Mix {
    std::uint16_t low = 0;
    std::uint16_t high = 0;
    std::uint32_t milliseconds = 0;
    friend bool operator==(const Mix&, const Mix&) = default;
  };

  // A pulse starting at `now` (milliseconds on any steady clock), its
  // strengths scaled by `percent` (0 to 100; 0 adds nothing).
  void add(const RumblePulse& pulse, std::uint64_t now, int percent = 100);
  // The mix at `now`; pulses that have ended are forgotten.
  Mix at(std::uint64_t now);
  bool idle() const { return running_.empty(); }

 private:
  struct Running {
    std::uint16_t low;
    std::uint16_t high;
    std::uint64_t end;
  };
  std::vector<Running> running_;
};

}  // namespace lumen
