#pragma once
// The demo folder's TABLE2.PRG: Turbo Jam's own playfield in its layout,
// the shared flow's data where the layout places Carnival's, and Turbo
// Jam's own records, amounts, songs, sequences and texts at its own
// offsets, with the playfield's zones and contacts naming its rules' lap
// pair, holes and targets.
#include <cstdint>
#include <vector>

namespace lumen::test {

std::vector<std::uint8_t> demoTurboJam();

}  // namespace lumen::test
