// Raw DEFLATE, zlib streams, and the stream inside a gzip file (so that
// gzipped files seed it).
#include <cstddef>
#include <cstdint>
#include <span>

#include "online/deflate.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> input(data, size);
  constexpr std::size_t limit = 64u << 20;
  lumen::Bytes out;
  lumen::inflateRaw(input, out, limit);
  out.clear();
  lumen::zlibInflate(input, out, limit);
  if (size > 10 && data[0] == 0x1f && data[1] == 0x8b) {
    out.clear();
    lumen::inflateRaw(input.subspan(10), out, limit);
  }
  return 0;
}
