// The table screen over the demo table patched with fuzzed bytes: built,
// run for 120 frames with fuzzed keys, and composed in a screen mode chosen
// by the input's size.
// Damaged data may end the table with a DataError (at its building) or
// freeze the screen; nothing may crash or read outside the picture.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data_error.h"
#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "tests/fuzz/program_patches.h"
#include "tools/builders/demo_folder.h"

namespace {

const std::vector<std::uint8_t>& baseProgram() {
  static const std::vector<std::uint8_t> program = lumen::test::demoTable(1);
  return program;
}

const std::vector<std::uint8_t>& music() {
  static const std::vector<std::uint8_t> module = lumen::test::demoFile("TABLE1.MOD");
  return module;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Records as the other table fuzzers take them; flag bit 1 is a key (code
  // from the offset's low byte, going up when bit 7 of it is set).
  std::vector<std::uint8_t>& program = lumen::test::programBuffer(baseProgram());
  std::vector<std::uint8_t> keys;
  lumen::test::applyProgramPatches(data, size, program, 2,
                                   [&](std::uint8_t, std::uint16_t offset) { keys.push_back(static_cast<std::uint8_t>(offset)); });
  lumen::Recording start = lumen::defaultStart(0, size);
  start.settings[lumen::GameSettings::screenMode] = static_cast<std::uint8_t>(size % 4);
  try {
    lumen::TableScreen screen(program, music(), start);
    for (int frame = 0; frame < 120 && !screen.ended(); ++frame) {
      if (!keys.empty()) {
        const std::uint8_t key = keys[static_cast<std::size_t>(frame) % keys.size()];
        screen.key(1 + (key & 0x7f) % 55, (key & 0x80) == 0);
      }
      screen.step();
    }
    lumen::PaletteFrame frame(lumen::tableFrameWidth, screen.frameHeight());
    lumen::Palette palette{};
    screen.render(frame, palette);
    lumen::ArtFrame art;
    art.trail = true;
    screen.render(frame, palette, &art);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
