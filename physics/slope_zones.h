#pragma once
// The slope-zone map of one level: for each 8-pixel cell of the table (row x
// 40 + x / 8), the zone whose gravity acts on the ball there, or 255.
#include <cstdint>
#include <vector>

namespace lumen {

class Program;

constexpr std::size_t maskBytes = 23040;  // 320 x 576 pixels, one bit each

// Built from the level's three masks (relocated segment values): where a
// cell's bit-0 and bit-1 bytes hold no wall, the bit-2 byte's low four bits
// are its zone; a cell with walls takes the zone of the cell before it, or
// else of the cell after it.
std::vector<std::uint8_t> buildSlopeZoneMap(Program& program, std::uint16_t bit0, std::uint16_t bit1,
                                            std::uint16_t bit2);

}  // namespace lumen
