// Turbo Jam's share of a frame with its rules busy (a whole frame of the
// demo folder's Turbo Jam is demoTableFrame/2): the per-frame rules
// (timers, blink phase, the flipper rotation), the task table with the
// lamp timers, the bank resets and the release hole's hold running, the
// blinking lamps and the colour queue.
#include <benchmark/benchmark.h>

#include "tests/tables/turbo_jam_under_test.h"

namespace {

void turboJamFrame(benchmark::State& state) {
  lumen::test::TurboJamUnderTest t;
  // A bank half done, a timed target blinking, the ladders under way, the
  // ball in the release hole.
  t->setDataWord(0x107B, 6);
  t->call(0x2231);
  t->call(0x224E);
  t->call(0x11DE);
  t->call(0x1EE3);
  t->setDataWord(0x331C, 0x1EC6);
  t->call(0x1D1F);
  t->call(0x1C04);
  t->call(0x193E);
  std::uint32_t frame = 0;
  for (auto _ : state) {
    t->call(0x241A);
    if (frame % 30 == 0) t->dataByte(0x3353) = 255;  // a flipper press now and then
    t->call(0x109E);
    t->runTasks();
    t->blinkStep();
    t->flushLampQueue();
    t.log.calls.clear();
    // The hole keeps its ball, the timers keep running.
    t->setDataWord(0x367D, 0);
    t->setDataWord(0x106D, 20);
    ++frame;
  }
}
BENCHMARK(turboJamFrame);

}  // namespace
