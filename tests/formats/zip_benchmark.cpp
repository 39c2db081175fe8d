// Reading archives that name one deflated stream many times, against reading
// it once: the records past the first must cost next to nothing. Their error
// lines go to standard error (run with 2>/dev/null).
#include <benchmark/benchmark.h>

#include "online/zip.h"
#include "sample_data.h"
#include "zip_builder.h"

namespace {

const std::vector<std::uint8_t>& stream() {
  static const auto packed = lumen::test::zlibDeflateRaw(std::vector<std::uint8_t>(16 << 20, 0), 9);
  return packed;
}

void oneStreamRecords(benchmark::State& state) {
  const lumen::test::HandEntry entry{"TILTMANIA/TABLE1.PRG", stream(), 8, 16 << 20};
  const auto archive = lumen::test::oneStreamArchive(entry, static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    const auto entries = lumen::readZip(archive);
    if (entries.size() != 1) state.SkipWithError("not one entry");
    benchmark::DoNotOptimize(entries.data());
  }
  state.counters["archive MB"] = static_cast<double>(archive.size()) / (1 << 20);
}

}  // namespace

BENCHMARK(oneStreamRecords)->Arg(1)->Arg(20)->Arg(65535)->Unit(benchmark::kMillisecond);
