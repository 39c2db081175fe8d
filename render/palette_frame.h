#pragma once
// The picture every screen paints: one palette index per pixel, top row first,
// as the game drew into VGA memory. All drawing clips against the frame.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace lumen {

// 256 entries of red, green, blue bytes, entry 0 first.
using Palette = std::array<std::uint8_t, 768>;

class PaletteFrame {
 public:
  PaletteFrame() = default;
  // All zeros; a negative size counts as 0.
  PaletteFrame(std::int32_t width, std::int32_t height);

  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  std::span<std::uint8_t> pixels() { return pixels_; }
  std::span<const std::uint8_t> pixels() const { return pixels_; }

  void fillRect(std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t index);
  // Copies a width by height block whose rows start `sourceStride` bytes
  // apart in `source`; rows (or their ends) that the source does not hold are
  // left out.
  void copyRect(std::span<const std::uint8_t> source, std::int32_t sourceStride, std::int32_t x, std::int32_t y,
                std::int32_t width, std::int32_t height);
  // The same, but source bytes equal to `transparent` leave the frame as it is.
  void copyRectTransparent(std::span<const std::uint8_t> source, std::int32_t sourceStride, std::int32_t x,
                           std::int32_t y, std::int32_t width, std::int32_t height, std::uint8_t transparent);

 private:
  template <typename CopyRow>
  void forEachClippedRow(std::span<const std::uint8_t> source, std::int32_t sourceStride, std::int32_t x,
                         std::int32_t y, std::int32_t width, std::int32_t height, CopyRow copyRow);

  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint8_t> pixels_;
};

// The VGA's 6-bit colour components widened to 8 bits, so that 63 becomes
// 255. Like the VGA's colour registers, only the low 6 bits count.
std::uint8_t widenVgaComponent(std::uint8_t value);
void widenVgaPalette(std::span<const std::uint8_t, 768> vga, Palette& palette);

}  // namespace lumen
