// Time to derive the maps of tables 2 to 4 from the demo folder's four table
// programs, as the game does at the first start of each table.
#include <benchmark/benchmark.h>

#include <array>

#include "engine/derived_offset_maps.h"
#include "tools/builders/demo_folder.h"

namespace {

void deriveDemoMaps(benchmark::State& state) {
  std::array<lumen::Bytes, 4> programs;
  for (int t = 0; t < 4; ++t) programs[static_cast<std::size_t>(t)] = lumen::test::demoTable(t + 1);
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto tables = lumen::deriveTables(programs);
    rows = tables[0].entries.size() + tables[1].entries.size() + tables[2].entries.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows of tables 2 to 4"] = static_cast<double>(rows);
}
BENCHMARK(deriveDemoMaps)->Unit(benchmark::kMillisecond);

}  // namespace
