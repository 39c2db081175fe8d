// The CPU part of a table frame: composing the demo table's palette frame.
#include <benchmark/benchmark.h>

#include "render/table_screen.h"
#include "replay/headless_table.h"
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

}  // namespace
}  // namespace lumen
