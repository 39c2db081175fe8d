// The CPU part of a table frame: composing the demo table's palette frame.
#include <benchmark/benchmark.h>

#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "tables/flow.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// The demo table's screen in the screen mode the benchmark's argument names.
TableScreen demoTableScreen(const benchmark::State& state) {
  Recording start = defaultStart(0, 1);
  start.settings[GameSettings::screenMode] = static_cast<std::uint8_t>(state.range(0));
  return TableScreen(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), start);
}

void composeTableFrame(benchmark::State& state) {
  TableScreen screen = demoTableScreen(state);
  for (int i = 0; i < 60; ++i) screen.step();
  PaletteFrame frame(tableFrameWidth, screen.frameHeight());
  Palette palette{};
  for (auto _ : state) {
    screen.render(frame, palette);
    benchmark::DoNotOptimize(frame.pixels().data());
  }
}
BENCHMARK(composeTableFrame)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// The same with what the replacement pictures and sprites need, in a game
// with the ball's trail.
void composeTableFrameWithPictures(benchmark::State& state) {
  TableScreen screen = demoTableScreen(state);
  screen.key(14, true);  // F1: a game
  screen.key(14, false);
  for (int i = 0; i < 60; ++i) screen.step();
  PaletteFrame frame(tableFrameWidth, screen.frameHeight());
  Palette palette{};
  ArtFrame art;
  art.trail = true;
  for (auto _ : state) {
    screen.render(frame, palette, &art);
    benchmark::DoNotOptimize(art.map.data());
  }
}
BENCHMARK(composeTableFrameWithPictures)->Arg(0)->Arg(2)->Unit(benchmark::kMicrosecond);

// A damaged table program: a plunger 65535 pixels wide and tall, and 65535
// colour lists, with the colour overrides of F7 on. Compare with
// composeTableFrameWithPictures: the damage should cost little.
void composeDamagedTableFrame(benchmark::State& state) {
  TableScreen screen = demoTableScreen(state);
  screen.step();
  Flow& flow = screen.table();
  flow.D<0x3713>() = 0;
  flow.D<0x338A>() = 0;
  flow.D<0x33CE>() = 0;
  for (const int code : {45, 20}) {  // P, then F7 while paused
    screen.key(code, true);
    screen.key(code, false);
    screen.step();
  }
  for (const std::uint16_t routine : {flow.R<0x65E9>(), flow.R<0x6660>(), flow.R<0x5912>()}) {
    flow.setCodeWord(static_cast<std::uint16_t>(routine + 1), 0xFFFF);
  }
  PaletteFrame frame(tableFrameWidth, screen.frameHeight());
  Palette palette{};
  ArtFrame art;
  for (auto _ : state) {
    screen.render(frame, palette, &art);
    benchmark::DoNotOptimize(art.map.data());
  }
}
BENCHMARK(composeDamagedTableFrame)->Arg(0)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace lumen
