/*
 * Clipped drawing into a PaletteFrame's index buffer, plus widening of 6-bit VGA palette values.
 * fillRect, copyRect and copyRectTransparent each intersect the requested rectangle with the
 * frame. The two copies share forEachClippedRow, which also cuts each row at the end of the source
 * span and hands each surviving run to a per-row callback. Edges are worked out in 64 bits, so x +
 * width cannot overflow.
 */
#include "render/palette_frame.h"

#include <algorithm>
#include <cstring>

namespace lumen {

// Negative sizes are clamped to 0 before the product is formed in size_t, so a zero-area frame
// gets an empty buffer.
PaletteFrame::PaletteFrame(std::int32_t width, std::int32_t height)
    : width_(std::max(width, 0)), height_(std::max(height, 0)),
      pixels_(static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_), 0) {}

void PaletteFrame::fillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                            std::uint8_t index) {
  // Example on a 320-wide frame: x = -5 with width 20 clips to columns 0 to 15, and x = 310 with
  // width 20 clips to 310 to 320. When top >= bottom, the row loop simply does not run.
  std::int64_t left = std::max<std::int64_t>(x, 0);
  std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, width_);
  std::int64_t top = std::max<std::int64_t>(y, 0);
  std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, height_);
  // Only the horizontal case needs this check, because right - left would otherwise give memset a
  // negative count.
  if (left >= right) return;
  for (std::int64_t row = top; row < bottom; ++row) {
    std::memset(&pixels_[static_cast<std::size_t>(row * width_ + left)], index, static_cast<std::size_t>(right - left));
  }
}

// Calls copyRow(frame row start, source row start, count) for every part of
// the block that lies inside both the frame and the source.
template <typename CopyRow>
void PaletteFrame::forEachClippedRow(std::span<const std::uint8_t> source, std::int32_t sourceStride, std::int32_t x,
                                     std::int32_t y, std::int32_t width, std::int32_t height, CopyRow copyRow) {
  // The early stop below relies on each later row starting further into the source, which a
  // negative stride would not keep.
  if (sourceStride < 0) return;
  std::int64_t left = std::max<std::int64_t>(x, 0);
  std::int64_t right = std::min<std::int64_t>(std::int64_t{x} + width, width_);
  std::int64_t top = std::max<std::int64_t>(y, 0);
  std::int64_t bottom = std::min<std::int64_t>(std::int64_t{y} + height, height_);
  if (left >= right) return;
  auto sourceSize = static_cast<std::int64_t>(source.size());
  for (std::int64_t row = top; row < bottom; ++row) {
    // This is the offset of the first visible pixel: rows into the block times the stride, plus
    // the columns clipped off the left. Example: x = -3, y = 0, stride 40, row 2 gives 80 + 3 =
    // 83.
    std::int64_t from = (row - y) * sourceStride + (left - x);
    // A row running past the source's end is shortened. Since later rows start further in, the
    // first row with nothing left ends the whole copy.
    std::int64_t count = std::min(right - left, sourceSize - from);
    if (count <= 0) return;
    copyRow(&pixels_[static_cast<std::size_t>(row * width_ + left)], &source[static_cast<std::size_t>(from)],
            static_cast<std::size_t>(count));
  }
}

void PaletteFrame::copyRect(std::span<const std::uint8_t> source, std::int32_t sourceStride, std::int32_t x,
                            std::int32_t y, std::int32_t width, std::int32_t height) {
  forEachClippedRow(source, sourceStride, x, y, width, height,
                    [](std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
                      std::memcpy(to, from, count);
                    });
}

void PaletteFrame::copyRectTransparent(std::span<const std::uint8_t> source, std::int32_t sourceStride,
                                       std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
                                       std::uint8_t transparent) {
  forEachClippedRow(source, sourceStride, x, y, width, height,
                    [transparent](std::uint8_t* to, const std::uint8_t* from, std::size_t count) {
                      for (std::size_t i = 0; i < count; ++i) {
                        if (from[i] != transparent) to[i] = from[i];
                      }
                    });
}

// The top two bits are dropped and the top bits are repeated at the bottom: 63 gives 252 + 3 =
// 255, 32 gives 128 + 2 = 130, 0 stays 0, and 64 acts as 0.
std::uint8_t widenVgaComponent(std::uint8_t value) {
  unsigned v = value & 0x3Fu;
  return static_cast<std::uint8_t>(v * 4 + v / 16);
}

void widenVgaPalette(std::span<const std::uint8_t, 768> vga, Palette& palette) {
  std::transform(vga.begin(), vga.end(), palette.begin(), widenVgaComponent);
}

}  // namespace lumen
