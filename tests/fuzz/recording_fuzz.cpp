// Every recording that parses must write back to bytes that parse to the
// same recording (not always the same bytes: a flag byte may hold any
// non-zero value, and a frame delta may be written with more bytes than it
// needs).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "replay/recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto recording = lumen::Recording::parse(std::span(data, size));
  if (!recording) return 0;
  const lumen::Bytes again = recording->serialize();
  if (lumen::Recording::parse(again) != recording) std::abort();
  recording->fileName("20260101-0000");
  return 0;
}
