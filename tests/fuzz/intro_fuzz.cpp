// The menu played from the demo menu program with fuzzed bytes written over
// its image and fuzzed keys pressed: it either plays or ends with a DataError,
// and its last frame is painted in the size the input chooses.
//
// Input: the start value (first byte: modulo 5, -1 to 3; bit 7 paints the
// tall 640 x 960 frame instead of 640 x 480), then records {kind, three
// offset bytes, length, bytes}. A record of odd kind presses key code
// `offset byte 0` at step `offset bytes 1-2` modulo 1200 (no bytes follow);
// otherwise its bytes patch the image from the 24-bit offset on, wrapping
// round the image. The menu runs for at most 1200 steps (20 s): the intro's
// slides end by the music's clock unless a key skips them, so a key is the
// short way on.
#include <cstddef>
#include <cstdint>
#include <map>
#include <vector>

#include "base/data_error.h"
#include "menu/intro_screen.h"
#include "tools/builders/demo_folder.h"

namespace {

constexpr int maxSteps = 1200;

// What every input starts from, made once.
struct Fixture {
  std::vector<std::uint8_t> demo = lumen::test::demoFile("INTRO.PRG");
  std::vector<std::uint8_t> music = lumen::test::demoFile("MOD2.MOD");
  lumen::HighScores scores = lumen::defaultHighScores();
  std::vector<std::uint8_t> program;
  lumen::PaletteFrame small{640, 480};
  lumen::PaletteFrame tall{640, 960};
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  if (size < 1) return 0;
  std::vector<std::uint8_t>& program = fixture.program;
  program = fixture.demo;
  const std::size_t image = program.size() - 1024;
  std::multimap<int, int> keys;
  std::size_t i = 1;
  while (i + 5 <= size) {
    const std::uint8_t kind = data[i];
    const std::size_t offset = data[i + 1] | data[i + 2] << 8 | data[i + 3] << 16;
    const std::size_t length = data[i + 4];
    i += 5;
    if (kind & 1) {
      keys.emplace(static_cast<int>(offset >> 8) % maxSteps, static_cast<int>(offset & 0xFF));
      continue;
    }
    for (std::size_t k = 0; k < length && i < size; ++k, ++i) program[1024 + (offset + k) % image] = data[i];
  }
  try {
    lumen::IntroScreen screen(program, fixture.music, lumen::GameSettings{}, fixture.scores, (data[0] & 0x7F) % 5 - 1);
    for (int step = 0; step < maxSteps && !screen.finished(); ++step) {
      const auto [first, last] = keys.equal_range(step);
      for (auto key = first; key != last; ++key) screen.key(key->second, true);
      screen.step();
      screen.music().renderFor(1.0 / 60.0);
    }
    lumen::Palette palette{};
    screen.paint((data[0] & 0x80) != 0 ? fixture.tall : fixture.small, palette);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
