#pragma once
// The App's own letters for its prompt and busy screens (`font.png`): a
// picture of at most 16 colours holding 41 glyphs of 18 by 14 pixels, drawn
// twice as high into a palette frame.
#include <array>
#include <cstdint>
#include <filesystem>
#include <span>
#include <string_view>
#include <vector>

#include "render/palette_frame.h"
#include "render/png.h"

namespace lumen {

inline constexpr std::int32_t glyphWidth = 18;
inline constexpr std::int32_t glyphHeight = 14;
// Glyph g sits at column 32 * (g mod 20), row 14 * (g div 20) of the picture.
inline constexpr std::int32_t glyphColumnStep = 32;
inline constexpr std::int32_t glyphsPerRow = 20;
inline constexpr std::size_t maxLetterColours = 16;

class PromptLetters {
 public:
  PromptLetters() = default;
  // Each new RGB colour met in reading order gets the next index; a pixel of
  // a colour beyond the 16th gets index 0. Alpha does not count.
  explicit PromptLetters(const PngImage& image);

  bool empty() const { return indices_.empty(); }
  std::int32_t width() const { return width_; }
  std::int32_t height() const { return height_; }
  // 0 to 15; x and y inside the picture.
  std::uint8_t index(std::int32_t x, std::int32_t y) const {
    return indices_[static_cast<std::size_t>(y) * static_cast<std::size_t>(width_) + static_cast<std::size_t>(x)];
  }
  // The colours in index order, red, green, blue.
  const std::vector<std::array<std::uint8_t, 3>>& colours() const { return colours_; }

 private:
  std::int32_t width_ = 0;
  std::int32_t height_ = 0;
  std::vector<std::uint8_t> indices_;
  std::vector<std::array<std::uint8_t, 3>> colours_;
};

// Empty letters, and the error line, when the file does not read as a PNG.
PromptLetters readPromptLetters(const std::filesystem::path& path);

// 0-9 for the digits, 10-35 for A-Z, then . : - > ? as 36 to 40; -1 for a
// character without a glyph.
int glyphNumber(char c);

// Each character takes an 18-pixel cell from x on; every glyph pixel, OR-ed
// with `colourBase`, fills two frame rows. Clipped to the frame and to the
// letters' picture; characters without a glyph leave their cell as it is.
void drawText(PaletteFrame& frame, const PromptLetters& letters, std::string_view text, std::int32_t x,
              std::int32_t y, std::uint8_t colourBase);

// Where a line of `length` characters starts to stand in the middle.
std::int32_t centredTextX(std::int32_t frameWidth, std::size_t length);

}  // namespace lumen
