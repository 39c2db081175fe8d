// Time to derive the maps of tables 2 to 4 from four table programs: the
// test layouts with a run of generated routines added, up to the size of a
// table program's code segment.
#include <benchmark/benchmark.h>

#include "engine/derived_offset_maps.h"
#include "synthetic_tables.h"

namespace {

void deriveMaps(benchmark::State& state) {
  std::array<lumen::Bytes, 4> programs;
  for (int t = 0; t < 4; ++t) programs[static_cast<std::size_t>(t)] = lumen::test::syntheticTable(t + 1, static_cast<int>(state.range(0))).program;
  std::size_t rows = 0;
  for (auto _ : state) {
    const auto tables = lumen::deriveTables(programs);
    rows = tables[0].entries.size();
    benchmark::DoNotOptimize(rows);
  }
  state.counters["rows of table 2"] = static_cast<double>(rows);
}
BENCHMARK(deriveMaps)->Arg(40)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
