#pragma once
// What a table in play asks of the pads' motors: a pulse for each key that
// moves something on it and for what its frames did.
#include <optional>
#include <vector>

#include "app/pulse_mixer.h"
#include "engine/engine.h"

namespace lumen {

// The pulse of a key code reaching a table in play: a flipper's stroke, a
// nudge, the plunger let go; none for the other keys.
std::optional<RumblePulse> keyPulse(int code, bool down);
// The pulses of what the table did since last asked: one kicker pulse for
// the hits of a step however many there were, and the tilt's.
std::vector<RumblePulse> happeningPulses(const Engine::Happenings& happenings);

}  // namespace lumen
