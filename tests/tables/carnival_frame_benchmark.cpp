// One frame of a Carnival game with the rules bound: tasks, blinking lamps,
// the rules' per-frame work and the display.
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "audio/table_songs.h"
#include "tables/tables.h"
#include "tests/tables/carnival_under_test.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_translation.h"

namespace {

void carnivalFrame(benchmark::State& state) {
  lumen::test::CarnivalUnderTest t;
  t.startGame(1);
  t.frames(100);
  // Awards waiting, lamps blinking, a loop and the lanes passed.
  t.passZone(0x18AF);
  t.passZone(0x16B6);
  t.passZone(0x26CE);
  t.passZone(0x1B29);
  for (auto _ : state) {
    t->frame();
    t.log.calls.clear();
    t->setDataWord(0x00A8, 1440);  // the lamp ladder keeps running
  }
}
BENCHMARK(carnivalFrame);

// One frame of a demo folder's table (the argument: 1 to 4, each in its own
// table's layout with that table's rules), rules, flow and ball physics all
// its own, with a ball in play: a game started, the ball launched, the
// flippers worked; a drained ball is launched again, and a new game
// started when one ends.
void demoTableFrame(benchmark::State& state) {
  lumen::test::CallLog log;
  lumen::test::SoundDouble sound{log};
  const int index = static_cast<int>(state.range(0)) - 1;
  const std::unique_ptr<lumen::Flow> table =
      lumen::makeTable(index, lumen::test::demoFile("TABLE" + std::to_string(index + 1) + ".PRG"),
                       index == 0 ? nullptr : lumen::test::TableTranslation::forTable(index).maps());
  table->attachSongs(std::make_unique<lumen::TableSongs>(*table));
  table->setSoundDriver(&sound);
  table->seedRandom(1994);
  table->start(lumen::Engine::startBytesFromSettings({5, 1, 1, 0, 0, 0}), nullptr);
  const auto key = [&](std::uint8_t code, bool extended) {
    if (extended) table->keyboard(0xE0);
    table->keyboard(code);
  };
  std::uint32_t frame = 0;
  for (auto _ : state) {
    if (!table->inGame() && frame % 20 == 0) {
      key(0x3B, false);  // F1: a game of one player, again when one ends
      key(0xBB, false);
    }
    // The plunger pulled for a second and let go every 400 frames, the
    // flippers flicked in turn.
    const std::uint32_t phase = frame % 400;
    if (phase == 100) key(0x50, true);
    if (phase == 160) key(0xD0, true);
    if (frame % 97 == 0) key(frame / 97 % 2 != 0 ? 0x2A : 0x36, false);
    if (frame % 97 == 12) key(frame / 97 % 2 != 0 ? 0xAA : 0xB6, false);
    table->frame();
    log.calls.clear();
    ++frame;
  }
}
BENCHMARK(demoTableFrame)->DenseRange(1, 4);

}  // namespace
