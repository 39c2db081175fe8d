// A recording from outside, as the score service receives one, replayed on
// the demo table: read, started from its start record (settings, high
// scores, cheats, view) and fed its keys and music states, for at most 600
// frames; the music states taken whole as the game plays them back, or only
// what the module player can change, as the service judges them (one input
// in two). Nothing may crash or step outside the table's memory.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/data_error.h"
#include "replay/headless_table.h"
#include "replay/table_screen_audio.h"
#include "tools/builders/demo_folder.h"

namespace {

const std::vector<std::uint8_t>& program() {
  static const std::vector<std::uint8_t> bytes = lumen::test::demoFile("TABLE1.PRG");
  return bytes;
}

const std::vector<std::uint8_t>& music() {
  static const std::vector<std::uint8_t> bytes = lumen::test::demoFile("TABLE1.MOD");
  return bytes;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::optional<lumen::Recording> recording = lumen::Recording::parse(std::span(data, size));
  if (!recording) return 0;
  recording->table = 0;  // the demo folder's playable table
  recording->frames = std::min<std::uint32_t>(recording->frames, 600);
  try {
    lumen::HeadlessTable table(program(), music(), *recording);
    if (size % 2 != 0) table.runner().audio().takeOnlyPlayerStates();
    table.start();
    table.play(*recording);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
