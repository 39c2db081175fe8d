// Inflating a few MB of mixed real data: ours against zlib's, same streams.
#include <benchmark/benchmark.h>
#include <zlib.h>

#include "online/deflate.h"
#include "sample_data.h"

namespace {

const std::vector<std::uint8_t>& original() {
  // 4 << 20 is 4 MiB of sample data, built once on first use and shared by every run.
  static const auto data = lumen::test::mixedSample(4 << 20);
  return data;
}

const std::vector<std::uint8_t>& packed(int level) {
  // One cached raw deflate stream per zlib level, indexed by level (so 0 to 9), each compressed on
  // first request.
  static std::vector<std::uint8_t> streams[10];
  if (streams[level].empty()) streams[level] = lumen::test::zlibDeflateRaw(original(), level);
  return streams[level];
}

void ourInflate(benchmark::State& state) {
  const auto& stream = packed(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    lumen::Bytes out;
    // A wrong output size counts as failure just like a false return.
    if (!lumen::inflateRaw(stream, out) || out.size() != original().size()) state.SkipWithError("inflate failed");
    benchmark::DoNotOptimize(out.data());
  }
  // Throughput is counted in uncompressed bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original().size()));
}

void zlibInflate(benchmark::State& state) {
  const auto& stream = packed(static_cast<int>(state.range(0)));
  for (auto _ : state) {
    // The same work as ours: an output array that grows to the result.
    std::vector<std::uint8_t> out;
    z_stream z{};
    // A window size of -15 makes zlib read raw deflate with no zlib header or trailer, matching
    // how the streams were made.
    inflateInit2(&z, -15);
    z.next_in = const_cast<Bytef*>(stream.data());
    z.avail_in = static_cast<uInt>(stream.size());
    int result = Z_OK;
    while (result == Z_OK) {
      const std::size_t done = out.size();
      // The buffer doubles from 64 KiB whenever inflate stops with Z_OK. next_out is recomputed
      // from total_out because resize may move the data.
      out.resize(done == 0 ? 65536 : done * 2);
      z.next_out = out.data() + z.total_out;
      z.avail_out = static_cast<uInt>(out.size() - z.total_out);
      result = inflate(&z, Z_NO_FLUSH);
    }
    // Drops the unused tail left by the last doubling.
    out.resize(z.total_out);
    inflateEnd(&z);
    if (result != Z_STREAM_END || out.size() != original().size()) state.SkipWithError("zlib failed");
    benchmark::DoNotOptimize(out.data());
  }
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * original().size()));
}

}  // namespace

BENCHMARK(ourInflate)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
BENCHMARK(zlibInflate)->Arg(1)->Arg(6)->Arg(9)->Unit(benchmark::kMillisecond);
