// One frame of a Carnival game with the rules bound: tasks, blinking lamps,
// the rules' per-frame work and the display.
#include <benchmark/benchmark.h>

#include "tests/tables/carnival_under_test.h"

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

}  // namespace
