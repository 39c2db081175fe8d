// Pictures found in a block of bytes, each decoded; the block itself as a
// picture; and the run-length unpacker on its own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "data/iff.h"

namespace {
void check(const lumen::IffPicture& picture) {
  if (picture.valid &&
      picture.pixels.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height)) {
    std::abort();
  }
}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);
  check(lumen::decodeIff(bytes));
  for (const auto& place : lumen::findIffPictures(bytes)) {
    if (place.offset + place.length > size) std::abort();
    check(lumen::decodeIff(bytes.subspan(place.offset, place.length)));
  }
  if (size >= 2) {
    const std::size_t wanted = static_cast<std::size_t>(data[0]) << 8 | data[1];
    if (lumen::unpackByteRun1(bytes.subspan(2), wanted).size() != wanted) std::abort();
  }
  return 0;
}
