// PINBALL.CFG and TABLEn.HI from outside: decoded or refused, and what is
// decoded writes back into a file the reader takes again unchanged.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "data/settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> bytes(data, size);
  if (auto settings = lumen::decodeSettingsFile(bytes)) {
    if (lumen::decodeSettingsFile(lumen::encodeSettingsFile(*settings)) != settings) std::abort();
  }
  if (auto scores = lumen::decodeHighScoreFile(bytes)) {
    if (lumen::decodeHighScoreFile(lumen::encodeHighScoreFile(*scores)) != scores) std::abort();
  }
  return 0;
}
