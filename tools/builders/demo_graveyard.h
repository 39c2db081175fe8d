#pragma once
// The demo folder's TABLE4.PRG: the demo playfield in Graveyard's layout,
// the shared flow's data where the layout places Carnival's, and
// Graveyard's own records, amounts, songs, sequences, texts and match
// delays at its own offsets, with the playfield's zones and contacts naming
// its rules' skill lanes, ramp, targets and right hole.
#include <cstdint>
#include <vector>

namespace lumen::test {

std::vector<std::uint8_t> demoGraveyard();

}  // namespace lumen::test
