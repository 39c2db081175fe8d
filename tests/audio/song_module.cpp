/*
 * Builds the test module from one ramp sample: each of four positions sets one tick a row, then
 * jumps back to itself on row 1.
 */
#include "song_module.h"

#include "tools/builders/module_builder.h"

namespace lumen::test {

std::vector<std::uint8_t> songModule() {
  ModuleBuilder module;
  module.sample(1, rampSample()).order({0, 1, 2, 3});
  for (std::uint8_t p = 0; p < 4; ++p) {
    // The silent position strikes no note, so it stays silent.
    if (p != silence) module.cell(p, 0, 1, periodC2, 1);
    module.cell(p, 0, 4, 0, 0, 0x0F, 1).cell(p, 1, 4, 0, 0, 0x0B, p);
  }
  return module.build();
}

}  // namespace lumen::test
