#pragma once
// The demo folder's TABLE3.PRG: the demo playfield in Quiz Night's layout,
// the shared flow's data where the layout places Carnival's, and Quiz
// Night's own records, wheel, prizes, amounts, songs, sequences and mask
// pictures at its own offsets, with the playfield's zones and contacts
// naming its rules' wheel hole, passes, question shots and targets.
#include <cstdint>
#include <vector>

namespace lumen::test {

std::vector<std::uint8_t> demoQuizNight();

}  // namespace lumen::test
