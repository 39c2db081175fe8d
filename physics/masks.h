#pragma once
// The one-bit masks of a table (320 x 576 pixels, 40 bytes a row, the most
// significant bit leftmost) as the physics reads them: straight from the
// program image, each at the start of a paragraph, through the image's
// wrapping addressing so that a probe past the table's edge reads the bytes
// that follow the mask rather than leaving the image.
#include <array>
#include <cstdint>

namespace lumen {

class Program;

class CollisionMasks {
 public:
  // The relocated segment values of one level's three masks.
  struct Level {
    std::uint16_t bit0;
    std::uint16_t bit1;  // walls: the only mask the probes test
    std::uint16_t bit2;  // also the slope zones
  };

  explicit CollisionMasks(Program& program);

  // One pixel of the mask at a segment value; the byte index is computed in
  // 16 bits.
  bool bit(std::uint16_t segment, std::uint16_t x, std::uint16_t y) const;
  bool wall(int level, std::uint16_t x, std::uint16_t y) const { return bit(levels_[level & 1].bit1, x, y); }
  // The three bits of a level at a pixel: bit 0 + 2 x bit 1 + 4 x bit 2.
  std::uint8_t material(int level, std::uint16_t x, std::uint16_t y) const;
  const Level& level(int level) const { return levels_[level & 1]; }

 private:
  Program& program_;
  std::array<Level, 2> levels_;
};

}  // namespace lumen
