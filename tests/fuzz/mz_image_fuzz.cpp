// MZ programs from outside: the viewer must refuse or read them without
// touching bytes outside the file.
#include <cstddef>
#include <cstdint>

#include "base/data_error.h"
#include "data/mz_image.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    lumen::MzImage mz(lumen::Bytes(data, data + size), "fuzz");
    std::uint64_t sum = 0;
    for (const lumen::MzSegment& segment : mz.segments()) {
      for (std::uint8_t b : mz.segmentBytes(segment.value)) sum += b;
      sum += mz.farPointer(segment.value, 0xFFFF).size() == 0 ? 0 : 1;
    }
    (void)sum;
  } catch (const lumen::DataError&) {
  }
  return 0;
}
