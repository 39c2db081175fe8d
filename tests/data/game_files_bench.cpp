// The start-up check of a game folder of the real files' sizes: ten verified
// files, about 4 MB, read and hashed; beside it coreutils' sha256sum on the
// same files.
#include <benchmark/benchmark.h>

#include "data/game_files.h"
#include "data/sha256.h"
#include "support/test_support.h"

namespace lumen {
namespace {

// Writes one file per entry of knownFiles, named as the table spells it, with random content
// seeded by the entry's index and sized from the array, so every run sees the same bytes.
struct Folder {
  test::TempDir dir;
  Folder() {
    const std::size_t sizes[] = {320000, 540000, 540000, 540000, 540000, 300000, 280000, 290000, 300000, 310000};
    for (std::size_t i = 0; i < knownFiles.size(); ++i) {
      test::writeBytes(dir / std::string(knownFiles[i].name),
                       test::randomBytes(sizes[i], static_cast<std::uint32_t>(i)));
    }
  }
};

// A function-local static is built on first use only, so writing the folder stays outside every
// timed loop and both folder benchmarks read the same files.
Folder& folder() {
  static Folder f;
  return f;
}

void StartUpCheck(benchmark::State& state) {
  // Each iteration runs the whole check over the folder; DoNotOptimize keeps the returned list
  // from being optimised away.
  for (auto _ : state) benchmark::DoNotOptimize(differingFiles(folder().dir.path()));
}
BENCHMARK(StartUpCheck)->Unit(benchmark::kMillisecond);

void CoreutilsSha256sum(benchmark::State& state) {
  // The globs pick the same files by extension; each timed run also pays for starting the shell
  // and the program.
  const std::string command = "cd " + test::shellQuote(folder().dir.path().string()) + " && sha256sum *.PRG *.MOD";
  for (auto _ : state) {
    std::string out;
    test::runCommand(command, &out);
    benchmark::DoNotOptimize(out);
  }
}
BENCHMARK(CoreutilsSha256sum)->Unit(benchmark::kMillisecond);

void HashOnly(benchmark::State& state, Sha256::Method method) {
  // 4 << 20 is 4194304 bytes, seeded with 7 and made once before the loop, so only hashing is
  // timed.
  const std::vector<std::uint8_t> bytes = test::randomBytes(4 << 20, 7);
  for (auto _ : state) {
    Sha256 hash(method);
    hash.update(bytes);
    benchmark::DoNotOptimize(hash.finish());
  }
  // Reports throughput as iterations times 4194304 bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations()) * static_cast<std::int64_t>(bytes.size()));
}
// Both captures run the same body and differ only in the method passed to the constructor.
BENCHMARK_CAPTURE(HashOnly, fastest, Sha256::Method::fastest)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(HashOnly, portable, Sha256::Method::portable)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumen
