#pragma once
// Writes IFF pictures chunk by chunk, as Deluxe Paint wrote them: FORM
// containers, BMHD headers and ByteRun1-packed bodies.
#include <cstddef>
#include <utility>
#include <vector>

#include "base/files.h"

namespace lumen::test {

// A FORM of the given type holding the chunks in order (odd chunks padded).
Bytes form(const char* type, const std::vector<std::pair<const char*, Bytes>>& chunks);

Bytes bmhd(int width, int height, int planes, int masking, int compression, int transparent = 0);

// ByteRun1 as Deluxe Paint packs: runs of three or more equal bytes become
// repeats, the rest literal runs of at most 128.
Bytes packByteRun1(const Bytes& raw);

// Deluxe Paint packs each row by itself.
Bytes packRows(const Bytes& rows, std::size_t stride);

// A packed 8-bit chunky picture ("PBM ") with its colour map: `pixels`
// holds width x height indices (width even), `colourMap` 3 bytes a colour.
Bytes chunkyPicture(int width, int height, const Bytes& pixels, const Bytes& colourMap);

// A packed 16-colour planar picture ("ILBM", four planes, no mask) with its
// colour map: `pixels` holds width x height indices 0-15 (width a multiple
// of 8); each plane row is packed by itself.
Bytes planarPicture(int width, int height, const Bytes& pixels, const Bytes& colourMap);

}  // namespace lumen::test
