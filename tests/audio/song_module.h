#pragma once
// A table module in miniature: four song positions of two rows each at one
// tick a row, every one ending with a position jump back to its own start,
// as the game's songs loop. Positions 0 and 1 are jingles, 2 the endless
// background song, 3 the silent song. Every pass strikes a note on channel 1.
#include <cstdint>
#include <vector>

namespace lumen::test {

constexpr std::uint8_t jingleA = 0;
constexpr std::uint8_t jingleB = 1;
constexpr std::uint8_t background = 2;
constexpr std::uint8_t silence = 3;

std::vector<std::uint8_t> songModule();

}  // namespace lumen::test
