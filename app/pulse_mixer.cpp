/*
 * Keeps the running rumble pulses and reduces them to one motor mix: add stores a pulse with
 * scaled strengths and an end time, and at drops the ended pulses and takes each motor's maximum.
 */
#include "app/pulse_mixer.h"

#include <algorithm>
#include <limits>

namespace lumen {

void PulseMixer::add(const RumblePulse& pulse, std::uint64_t now, int percent) {
  percent = std::clamp(percent, 0, 100);
  if (percent == 0 || pulse.milliseconds == 0) return;
  const auto scaled = [percent](std::uint16_t strength) {
    // At 50 percent, 0x6000 becomes 0x3000; the 32-bit product keeps 0xFFFF × 100 from
    // overflowing.
    return static_cast<std::uint16_t>(std::uint32_t(strength) * std::uint32_t(percent) / 100);
  };
  running_.push_back({scaled(pulse.low), scaled(pulse.high), now + pulse.milliseconds});
}

PulseMixer::Mix PulseMixer::at(std::uint64_t now) {
  std::erase_if(running_, [now](const Running& pulse) { return pulse.end <= now; });
  Mix mix;
  std::uint64_t nextEnd = std::numeric_limits<std::uint64_t>::max();
  for (const Running& pulse : running_) {
    mix.low = std::max(mix.low, pulse.low);
    mix.high = std::max(mix.high, pulse.high);
    nextEnd = std::min(nextEnd, pulse.end);
  }
  if (!running_.empty()) mix.milliseconds = static_cast<std::uint32_t>(nextEnd - now);
  return mix;
}

}  // namespace lumen
