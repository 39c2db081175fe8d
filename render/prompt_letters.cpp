/*
 * Turns the font picture into 4-bit colour indices and draws text from it into a palette frame.
 * The constructor builds the index map and the colour list in one pass, and readPromptLetters adds
 * reading the file and logging an error. drawText maps each character through glyphNumber to a
 * cell of the picture and writes every glyph row twice.
 */
#include "render/prompt_letters.h"

#include <algorithm>

#include "base/log.h"

namespace lumen {

PromptLetters::PromptLetters(const PngImage& image) {
  if (!image.valid || image.width <= 0 || image.height <= 0) return;
  width_ = image.width;
  height_ = image.height;
  const std::size_t count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
  // A pixel buffer too short for the size resets the whole object, so width and height read 0 and
  // empty() holds, as for an invalid image.
  if (image.pixels.size() < count * 4) {
    *this = PromptLetters();
    return;
  }
  indices_.resize(count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<std::uint8_t, 3> rgb = {image.pixels[i * 4], image.pixels[i * 4 + 1], image.pixels[i * 4 + 2]};
    // This is a linear search over at most 16 colours. Example: pixels red, blue, red give the
    // colours red, blue and the indices 0, 1, 0.
    auto known = std::find(colours_.begin(), colours_.end(), rgb);
    if (known == colours_.end() && colours_.size() < maxLetterColours) {
      colours_.push_back(rgb);
      known = colours_.end() - 1;
    }
    indices_[i] = known == colours_.end() ? 0 : static_cast<std::uint8_t>(known - colours_.begin());
  }
}

PromptLetters readPromptLetters(const std::filesystem::path& path) {
  PromptLetters letters(readPng(path));
  if (letters.empty()) logError("cannot read the letters in " + pathText(path));
  return letters;
}

int glyphNumber(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return 10 + (c - 'A');
  // A sign's position in this string gives its glyph, from '.' as 36 to '?' as 40.
  constexpr std::string_view signs = ".:->?";
  const std::size_t sign = signs.find(c);
  return sign == std::string_view::npos ? -1 : 36 + static_cast<int>(sign);
}

void drawText(PaletteFrame& frame, const PromptLetters& letters, std::string_view text, std::int32_t x,
              std::int32_t y, std::uint8_t colourBase) {
  std::span<std::uint8_t> pixels = frame.pixels();
  for (std::size_t k = 0; k < text.size(); ++k) {
    const int glyph = glyphNumber(text[k]);
    if (glyph < 0) continue;
    const std::int64_t cellX = std::int64_t{x} + static_cast<std::int64_t>(k) * glyphWidth;
    // Example: 'Z' (glyph 35) is at column 32 * 15 = 480, row 14, and '?' (glyph 40) is at column
    // 0, row 28.
    const std::int32_t sourceX = glyphColumnStep * (glyph % glyphsPerRow);
    const std::int32_t sourceY = glyphHeight * (glyph / glyphsPerRow);
    for (std::int32_t row = 0; row < glyphHeight && sourceY + row < letters.height(); ++row) {
      for (std::int32_t column = 0; column < glyphWidth && sourceX + column < letters.width(); ++column) {
        const std::int64_t frameX = cellX + column;
        if (frameX < 0 || frameX >= frame.width()) continue;
        // The OR equals base + index only when the base's low four bits are clear. Index 0 pixels
        // are written as well, so the whole cell is replaced.
        const auto value = static_cast<std::uint8_t>(letters.index(sourceX + column, sourceY + row) | colourBase);
        // Glyph row r lands on frame rows y + 2r and y + 2r + 1.
        for (std::int64_t frameY = std::int64_t{y} + 2 * row; frameY < std::int64_t{y} + 2 * row + 2; ++frameY) {
          if (frameY < 0 || frameY >= frame.height()) continue;
          pixels[static_cast<std::size_t>(frameY * frame.width() + frameX)] = value;
        }
      }
    }
  }
}

std::int32_t centredTextX(std::int32_t frameWidth, std::size_t length) {
  // Example: width 320 and 3 characters give (320 - 54) / 2 = 133. Text wider than the frame gives
  // a negative start, which drawText clips.
  return static_cast<std::int32_t>((std::int64_t{frameWidth} - glyphWidth * static_cast<std::int64_t>(length)) / 2);
}

}  // namespace lumen
