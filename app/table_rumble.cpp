/*
 * Turns key codes and engine happenings into rumble pulses: a flipper pulse on codes 1 to 6 going
 * down, a nudge on 7, and the plunger on 8 coming up.
 */
#include "app/table_rumble.h"

namespace lumen {

std::optional<RumblePulse> keyPulse(int code, bool down) {
  if (down && code >= 1 && code <= 6) return pulses::flipper;
  if (down && code == 7) return pulses::nudge;
  if (!down && code == 8) return pulses::plunger;
  return std::nullopt;
}

std::vector<RumblePulse> happeningPulses(const Engine::Happenings& happenings) {
  std::vector<RumblePulse> out;
  if (happenings.kicks != 0) out.push_back(pulses::kicker);
  if (happenings.tilts != 0) out.push_back(pulses::tilt);
  return out;
}

}  // namespace lumen
