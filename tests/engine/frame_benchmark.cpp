// One table frame (eight ticks, the main step, the second step, a display
// tick with a running sequence) on a synthetic Carnival program, and one on
// the demo table with the ball in play.
#include <benchmark/benchmark.h>

#include "engine/engine.h"
#include "tests/engine/stand_ins.h"
#include "tests/physics/physics_table.h"
#include "tools/builders/demo_carnival.h"
#include "tools/builders/table_builder.h"

namespace {

void frame(benchmark::State& state) {
  auto b = lumen::test::carnivalForFrames();
  // A display sequence that keeps drawing: a text, then jump back.
  b.text(0x7100, "CARNIVAL 1994");
  const std::uint16_t sequence[] = {0x4B53, 0x7100, 200, 0x2CF1, 0x7000};
  for (std::uint16_t i = 0; i < 5; ++i) b.dataWord(static_cast<std::uint16_t>(0x7000 + 2 * i), sequence[i]);
  // A lamp blinking and a task running.
  b.dataWord(0x12BD, 0x6000).dataBytes(0x6000, {2, 3, 10, 20, 30});
  lumen::test::TableUnderTest t(b.build());
  t.start();
  t->dataByte(0x3713) = 0;  // in a game
  t->codeByte(0x3475) = 255;
  t->blinkLamp(1, 0, 5);
  t->bindOwn(0x0100, [] {});
  t->startTask(0x0100);
  t->runSequence(0x7000);
  for (auto _ : state) {
    t->frame();
    t.log.calls.clear();
  }
}
BENCHMARK(frame);

// A frame of the demo table with the real physics: the ball thrown across
// the playfield again every four seconds, both flippers held up.
void ballFrame(benchmark::State& state) {
  lumen::test::PhysicsTable t(lumen::test::demoCarnival());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  t.key(0x2A, true);
  t.key(0x36, true);
  int frames = 0;
  for (auto _ : state) {
    if (frames++ % 240 == 0) t.release(100, 240, 1500, 400);
    t->frame();
    t.log.calls.clear();
  }
}
BENCHMARK(ballFrame);

}  // namespace
