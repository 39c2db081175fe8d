#include "physics/slope_zones.h"

#include "engine/program.h"

namespace lumen {

std::vector<std::uint8_t> buildSlopeZoneMap(Program& program, std::uint16_t bit0, std::uint16_t bit1,
                                            std::uint16_t bit2) {
  // Which cells hold no wall, up to the cell after the last one: the byte
  // that follows the mask in the image, as the game read it.
  std::vector<bool> open(maskBytes + 1);
  for (std::size_t cell = 0; cell <= maskBytes; ++cell) {
    const auto offset = static_cast<std::uint16_t>(cell);
    open[cell] = program.farByte(bit0, offset) == 0 && program.farByte(bit1, offset) == 0;
  }
  std::vector<std::uint8_t> map(maskBytes, 255);
  for (std::size_t i = 0; i < maskBytes; ++i) {
    for (std::size_t cell : {i - 1, i, i + 1}) {
      if (cell == i - 1 && i == 0) continue;
      if (open[cell]) {
        map[i] = program.farByte(bit2, static_cast<std::uint16_t>(cell)) & 0x0F;
        break;
      }
    }
  }
  return map;
}

}  // namespace lumen
