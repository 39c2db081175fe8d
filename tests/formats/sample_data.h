#pragma once
// Real bytes of many kinds (modules, sounds, pictures, texts, programs) from
// the reference material, for the compression tests and benchmarks.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumen::test {

// The first `count` bytes of the reference files (compressed ones left out),
// taken in the order of their paths.
std::vector<std::uint8_t> mixedSample(std::size_t count);

// A raw DEFLATE stream of `data` made by zlib.
std::vector<std::uint8_t> zlibDeflateRaw(const std::vector<std::uint8_t>& data, int level,
                                         int windowBits = 15, int strategy = 0);

}  // namespace lumen::test
