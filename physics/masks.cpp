/*
 * Reads pixels straight from the program image for two levels of three masks each; a level number
 * is reduced to level & 1, so odd levels read level 1's masks.
 */
#include "physics/masks.h"

#include "engine/program.h"

namespace lumen {

CollisionMasks::CollisionMasks(Program& program)
    : program_(program),
      levels_{Level{program.seg<0x4114>(), program.seg<0x3B74>(), program.seg<0x7194>()},
              Level{program.seg<0x7734>(), program.seg<0x46B4>(), program.seg<0x7CD4>()}} {}

bool CollisionMasks::bit(std::uint16_t segment, std::uint16_t x, std::uint16_t y) const {
  // The index wraps at 16 bits: y = 1700 gives 68000, which reads byte 2464 plus x / 8.
  const auto index = static_cast<std::uint16_t>(y * 40 + x / 8);
  return (program_.farByte(segment, index) & (0x80 >> (x & 7))) != 0;
}

std::uint8_t CollisionMasks::material(int level, std::uint16_t x, std::uint16_t y) const {
  const Level& masks = levels_[level & 1];
  return static_cast<std::uint8_t>(bit(masks.bit0, x, y) | bit(masks.bit1, x, y) << 1 | bit(masks.bit2, x, y) << 2);
}

}  // namespace lumen
