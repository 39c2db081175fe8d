#include "physics/slope_zones.h"

#include <array>

#include "engine/program.h"

namespace lumen {

std::vector<std::uint8_t> buildSlopeZoneMap(Program& program, std::uint16_t bit0, std::uint16_t bit1,
                                            std::uint16_t bit2) {
  // The three masks up to the cell after the last one: the byte that follows
  // a mask in the image, as the game read it.
  const std::array<std::uint16_t, 3> segments{bit0, bit1, bit2};
  std::array<std::vector<std::uint8_t>, 3> masks;
  for (std::size_t m = 0; m < masks.size(); ++m) {
    masks[m].resize(maskBytes + 1);
    program.readFar(segments[m], 0, masks[m]);
  }
  // The zone of each cell that holds no wall, 255 for one with walls.
  std::vector<std::uint8_t> zones(maskBytes + 1);
  for (std::size_t cell = 0; cell <= maskBytes; ++cell) {
    zones[cell] = (masks[0][cell] | masks[1][cell]) == 0 ? static_cast<std::uint8_t>(masks[2][cell] & 0x0F) : 255;
  }
  std::vector<std::uint8_t> map(maskBytes);
  map[0] = zones[0] != 255 ? zones[0] : zones[1];
  for (std::size_t i = 1; i < maskBytes; ++i) {
    map[i] = zones[i - 1] != 255 ? zones[i - 1] : zones[i] != 255 ? zones[i] : zones[i + 1];
  }
  return map;
}

}  // namespace lumen
