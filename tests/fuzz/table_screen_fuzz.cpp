// The table screen over the demo table patched with fuzzed bytes: run for
// 60 frames with fuzzed keys, and composed in a screen mode chosen by the
// input's size (bits 0 and 1), with the replacement pictures' map when bit 2
// of it is set; the size also seeds the table's random source.
// Damaged data may end the table with a DataError or freeze the screen;
// nothing may crash or read outside the picture.
//
// One screen per mode is made once (its table picture, lamp map and cover
// shares are the slow part of making it, and come from the program's
// pictures); each input puts it back as it was made and patches the table's
// live segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "base/data_error.h"
#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "tables/flow.h"
#include "tests/fuzz/program_patches.h"
#include "tools/builders/demo_folder.h"

namespace {

constexpr int frames = 60;

struct Screen {
  std::unique_ptr<lumen::TableScreen> screen;
  lumen::TableScreen::Snapshot made;

  explicit Screen(std::uint8_t mode) {
    static const std::vector<std::uint8_t> program = lumen::test::demoTable(1);
    static const std::vector<std::uint8_t> music = lumen::test::demoFile("TABLE1.MOD");
    lumen::Recording start = lumen::defaultStart(0, 0);
    start.settings[lumen::GameSettings::screenMode] = mode;
    screen = std::make_unique<lumen::TableScreen>(program, music, start);
    screen->save(made);
  }
};

Screen& screenIn(std::size_t mode) {
  static std::array<std::unique_ptr<Screen>, 4> screens;
  if (!screens[mode]) screens[mode] = std::make_unique<Screen>(static_cast<std::uint8_t>(mode));
  return *screens[mode];
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Screen& fixture = screenIn(size % 4);
  lumen::TableScreen& screen = *fixture.screen;
  screen.restore(fixture.made);
  screen.table().seedRandom(size);
  // Records as the other table fuzzers take them; flag bit 1 is a key (code
  // from the offset's low byte, going up when bit 7 of it is set).
  std::vector<std::uint8_t> keys;
  lumen::test::applyProgramPatches(data, size, screen.table(), 2,
                                   [&](std::uint8_t, std::uint16_t offset) { keys.push_back(static_cast<std::uint8_t>(offset)); });
  try {
    for (int frame = 0; frame < frames && !screen.ended(); ++frame) {
      if (!keys.empty()) {
        const std::uint8_t key = keys[static_cast<std::size_t>(frame) % keys.size()];
        screen.key(1 + (key & 0x7f) % 55, (key & 0x80) == 0);
      }
      screen.step();
    }
    lumen::PaletteFrame frame(lumen::tableFrameWidth, screen.frameHeight());
    lumen::Palette palette{};
    if ((size & 4) == 0) {
      screen.render(frame, palette);
    } else {
      // Kept from input to input: its map is the size of a frame.
      static lumen::ArtFrame art;
      art.trail = true;
      screen.render(frame, palette, &art);
    }
  } catch (const lumen::DataError&) {
  }
  return 0;
}
