/*
 * Decodes arbitrary bytes as a PNG and aborts when a picture marked valid lacks four bytes per
 * pixel.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "render/png.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const lumen::PngImage image = lumen::decodePng(std::span(data, size));
  // Invalid results are never checked, so their pixel buffers may be any size.
  if (image.valid &&
      image.pixels.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
    std::abort();
  }
  return 0;
}
