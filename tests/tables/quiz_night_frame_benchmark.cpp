// One frame of a Quiz Night game with the rules bound: the wheel spinning,
// a mode running, lamps blinking, tasks holding the ball, and the rules'
// per-frame work as the physics calls it each frame.
#include <benchmark/benchmark.h>

#include "tests/tables/quiz_night_under_test.h"

namespace {

void quizNightFrame(benchmark::State& state) {
  const auto t = lumen::test::QuizNightUnderTest::started();
  lumen::QuizNight& table = *t->table;
  table.keyboard(0x3B);  // F1: one player
  table.keyboard(0xBB);
  for (int i = 0; i < 100; ++i) table.frame();
  // A mode, the first set's questions lit, the pair completed.
  table.setDataWord(0x03A3, 5);
  t->passZones(0x1A66, 0x1A67);
  table.call(0x1713);
  t->passZones(0x1A66, 0x1A67);
  table.call(0x0F57);
  table.call(0x0F95);
  std::uint32_t frame = 0;
  for (auto _ : state) {
    // The wheel set spinning again once it has stopped, the hole's timer
    // and the multiplier's window kept open.
    if (table.dataWord(0x0122) == 0 && frame % 50 == 0) {
      table.dataByte(0x2C74) = 0;
      table.call(0x1219);
    }
    table.setDataWord(0x0076, 600);
    table.call(0x1D9D);
    table.frame();
    t->log.calls.clear();
    ++frame;
  }
}
BENCHMARK(quizNightFrame);

}  // namespace
