#pragma once
// The demo folder's six music modules: short tunes of the project's own, each
// in its own key, tempo and sound, with a melody, chords, bass and drums on
// samples synthesised here.
#include <cstdint>
#include <vector>

namespace lumen::test {

enum class DemoTune { intro, menu, carnival, turboJam, quizNight, graveyard };

// A 31-instrument module: 1 lead, 2 bass, 3 kick drum, 4 snare drum,
// 5 hi-hat, 6 chord pad. Always the same bytes for the same tune.
std::vector<std::uint8_t> demoModule(DemoTune tune);

}  // namespace lumen::test
