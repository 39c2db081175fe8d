// One frame of a Graveyard game with the rules bound: tasks, blinking lamps,
// the rules' per-frame work and timers, and the display.
#include <benchmark/benchmark.h>

#include "tests/tables/graveyard_under_test.h"

namespace {

void graveyardFrame(benchmark::State& state) {
  lumen::test::GraveyardInPlay t;
  t.press(0x3B);  // F1: one player
  t.frames(100);
  // The lane and target banks lit, the timed shots and the ramp running.
  for (const std::uint16_t routine : {0x1738, 0x103E, 0x10BA, 0x17CD, 0x2B5A, 0x2FF7, 0x2D9E}) t->call(routine);
  std::uint32_t frame = 0;
  for (auto _ : state) {
    t->frame();
    t.log.calls.clear();
    if (++frame % 600 == 0) t->call(0x2FF7);  // the timed lamps lit again
  }
}
BENCHMARK(graveyardFrame);

}  // namespace
