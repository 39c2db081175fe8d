/*
 * Renders the 41 dot glyphs into one 640 × 42 RGB picture and can save it as a PNG. `FontPicture`
 * owns the pixel buffer, starts it at the background colour, and clips each block to its glyph's
 * cell. `drawInstalled` and `drawDemo` each draw one glyph in their own style. `promptFontPixels`
 * runs one of them for every glyph, and `writePromptFont` writes the result to disk.
 */
#include "tools/builders/prompt_font.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <string>
#include <system_error>

#include "render/png.h"
#include "render/prompt_letters.h"

namespace lumen::test {

namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Seven rows of five dots per glyph, the leftmost dot in bit 4, in glyph
// order: 0-9, A-Z, then . : - > ?.
constexpr std::array<std::array<std::uint8_t, 7>, 41> glyphDots = {{
    {{0x0e, 0x11, 0x13, 0x15, 0x19, 0x11, 0x0e}},  // 0
    {{0x04, 0x0c, 0x04, 0x04, 0x04, 0x04, 0x0e}},  // 1
    {{0x0e, 0x11, 0x01, 0x02, 0x04, 0x08, 0x1f}},  // 2
    {{0x1f, 0x02, 0x04, 0x02, 0x01, 0x11, 0x0e}},  // 3
    {{0x02, 0x06, 0x0a, 0x12, 0x1f, 0x02, 0x02}},  // 4
    {{0x1f, 0x10, 0x1e, 0x01, 0x01, 0x11, 0x0e}},  // 5
    {{0x06, 0x08, 0x10, 0x1e, 0x11, 0x11, 0x0e}},  // 6
    {{0x1f, 0x01, 0x02, 0x04, 0x08, 0x08, 0x08}},  // 7
    {{0x0e, 0x11, 0x11, 0x0e, 0x11, 0x11, 0x0e}},  // 8
    {{0x0e, 0x11, 0x11, 0x0f, 0x01, 0x02, 0x0c}},  // 9
    {{0x0e, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},  // A
    {{0x1e, 0x11, 0x11, 0x1e, 0x11, 0x11, 0x1e}},  // B
    {{0x0e, 0x11, 0x10, 0x10, 0x10, 0x11, 0x0e}},  // C
    {{0x1c, 0x12, 0x11, 0x11, 0x11, 0x12, 0x1c}},  // D
    {{0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x1f}},  // E
    {{0x1f, 0x10, 0x10, 0x1e, 0x10, 0x10, 0x10}},  // F
    {{0x0e, 0x11, 0x10, 0x17, 0x11, 0x11, 0x0f}},  // G
    {{0x11, 0x11, 0x11, 0x1f, 0x11, 0x11, 0x11}},  // H
    {{0x0e, 0x04, 0x04, 0x04, 0x04, 0x04, 0x0e}},  // I
    {{0x07, 0x02, 0x02, 0x02, 0x02, 0x12, 0x0c}},  // J
    {{0x11, 0x12, 0x14, 0x18, 0x14, 0x12, 0x11}},  // K
    {{0x10, 0x10, 0x10, 0x10, 0x10, 0x10, 0x1f}},  // L
    {{0x11, 0x1b, 0x15, 0x15, 0x11, 0x11, 0x11}},  // M
    {{0x11, 0x11, 0x19, 0x15, 0x13, 0x11, 0x11}},  // N
    {{0x0e, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},  // O
    {{0x1e, 0x11, 0x11, 0x1e, 0x10, 0x10, 0x10}},  // P
    {{0x0e, 0x11, 0x11, 0x11, 0x15, 0x12, 0x0d}},  // Q
    {{0x1e, 0x11, 0x11, 0x1e, 0x14, 0x12, 0x11}},  // R
    {{0x0f, 0x10, 0x10, 0x0e, 0x01, 0x01, 0x1e}},  // S
    {{0x1f, 0x04, 0x04, 0x04, 0x04, 0x04, 0x04}},  // T
    {{0x11, 0x11, 0x11, 0x11, 0x11, 0x11, 0x0e}},  // U
    {{0x11, 0x11, 0x11, 0x11, 0x11, 0x0a, 0x04}},  // V
    {{0x11, 0x11, 0x11, 0x15, 0x15, 0x15, 0x0a}},  // W
    {{0x11, 0x11, 0x0a, 0x04, 0x0a, 0x11, 0x11}},  // X
    {{0x11, 0x11, 0x0a, 0x04, 0x04, 0x04, 0x04}},  // Y
    {{0x1f, 0x01, 0x02, 0x04, 0x08, 0x10, 0x1f}},  // Z
    {{0x00, 0x00, 0x00, 0x00, 0x00, 0x0c, 0x0c}},  // .
    {{0x00, 0x0c, 0x0c, 0x00, 0x0c, 0x0c, 0x00}},  // :
    {{0x00, 0x00, 0x00, 0x0e, 0x00, 0x00, 0x00}},  // -
    {{0x08, 0x04, 0x02, 0x01, 0x02, 0x04, 0x08}},  // >
    {{0x0e, 0x11, 0x01, 0x02, 0x04, 0x00, 0x04}},  // ?
}};

// A glyph's dots cover 1 + 5·3 = 16 pixels across and 7·2 = 14 rows down inside its cell.
constexpr std::int32_t dotWidth = 3;
constexpr std::int32_t dotHeight = 2;
constexpr std::int32_t dotRows = 7;
constexpr std::int32_t dotColumns = 5;
constexpr std::int32_t glyphIndent = 1;
// Every pixel starts as this colour, so it is the first colour the picture holds.
constexpr Rgb background = {16, 16, 24};

// One colour per row of dots, from the top colour down to the bottom one.
Rgb rowColour(const Rgb& top, const Rgb& bottom, std::int32_t row) {
  Rgb colour{};
  for (std::size_t c = 0; c < 3; ++c) {
    // Linear per channel, with the sum done in int and divided with truncation toward zero. Row 0
    // gives the top colour and row 6 the bottom. The installed red at row 3 is 255 + (−15·3)/6 =
    // 255 − 7 = 248.
    colour[c] = static_cast<std::uint8_t>(top[c] + (bottom[c] - top[c]) * row / (dotRows - 1));
  }
  return colour;
}

// A row or column outside the 7 × 5 grid counts as empty, which lets `drawDemo` ask about the row
// above row 0. Column 0 reads bit 4 of the row.
bool dotAt(std::size_t glyph, std::int32_t row, std::int32_t column) {
  if (row < 0 || row >= dotRows || column < 0 || column >= dotColumns) return false;
  return (glyphDots[glyph][static_cast<std::size_t>(row)] >> (dotColumns - 1 - column)) & 1;
}

class FontPicture {
 public:
  // 640 · 42 · 3 = 80640 bytes, filled a pixel at a time.
  FontPicture() : rgb_(static_cast<std::size_t>(promptFontWidth) * promptFontHeight * 3) {
    for (std::size_t i = 0; i < rgb_.size(); i += 3) set(i, background);
  }

  // A block inside one glyph's cell; what falls outside the cell is left out.
  void block(std::size_t glyph, std::int32_t x, std::int32_t y, std::int32_t width, std::int32_t height,
             const Rgb& colour) {
    // Glyph g's cell begins at column `glyphColumnStep · (g mod glyphsPerRow)` and row
    // `glyphHeight · (g / glyphsPerRow)`. The loops keep x and y within [0, glyphWidth) and [0,
    // glyphHeight), so an offset block never spills into a neighbouring cell.
    const auto g = static_cast<std::int32_t>(glyph);
    const std::int32_t cellX = glyphColumnStep * (g % glyphsPerRow);
    const std::int32_t cellY = glyphHeight * (g / glyphsPerRow);
    for (std::int32_t row = std::max(y, 0); row < std::min(y + height, glyphHeight); ++row) {
      for (std::int32_t column = std::max(x, 0); column < std::min(x + width, glyphWidth); ++column) {
        set((static_cast<std::size_t>(cellY + row) * promptFontWidth + static_cast<std::size_t>(cellX + column)) * 3,
            colour);
      }
    }
  }

  // Moves the buffer out, so the picture holds no pixels afterwards and should be taken once.
  std::vector<std::uint8_t> take() { return std::move(rgb_); }

 private:
  void set(std::size_t at, const Rgb& colour) {
    rgb_[at] = colour[0];
    rgb_[at + 1] = colour[1];
    rgb_[at + 2] = colour[2];
  }

  std::vector<std::uint8_t> rgb_;
};

// Warm letters with a dark shadow down and to the right.
void drawInstalled(FontPicture& picture, std::size_t glyph) {
  constexpr Rgb shadow = {0, 0, 0};
  for (std::int32_t row = 0; row < dotRows; ++row) {
    for (std::int32_t column = 0; column < dotColumns; ++column) {
      if (dotAt(glyph, row, column)) {
        // The shadow is each dot moved 2 pixels right and 1 down. It is drawn for all dots before
        // any body, so bodies cover the shadow wherever they overlap it.
        picture.block(glyph, glyphIndent + column * dotWidth + 2, row * dotHeight + 1, dotWidth, dotHeight, shadow);
      }
    }
  }
  for (std::int32_t row = 0; row < dotRows; ++row) {
    // Graded from pale at the top to deep orange at the bottom, one shade per dot row.
    const Rgb body = rowColour({255, 244, 170}, {240, 120, 40}, row);
    for (std::int32_t column = 0; column < dotColumns; ++column) {
      if (dotAt(glyph, row, column)) {
        picture.block(glyph, glyphIndent + column * dotWidth, row * dotHeight, dotWidth, dotHeight, body);
      }
    }
  }
}

// Cool letters whose dots have a white rim wherever no dot lies above them.
void drawDemo(FontPicture& picture, std::size_t glyph) {
  constexpr Rgb rim = {235, 255, 255};
  for (std::int32_t row = 0; row < dotRows; ++row) {
    const Rgb body = rowColour({150, 255, 200}, {40, 110, 255}, row);
    for (std::int32_t column = 0; column < dotColumns; ++column) {
      if (!dotAt(glyph, row, column)) continue;
      const std::int32_t x = glyphIndent + column * dotWidth;
      picture.block(glyph, x, row * dotHeight, dotWidth, dotHeight, body);
      // Only the dot's top pixel row is rimmed. Every dot in row 0 gets a rim because row −1 is
      // empty.
      if (!dotAt(glyph, row - 1, column)) picture.block(glyph, x, row * dotHeight, dotWidth, 1, rim);
    }
  }
}

}  // namespace

std::vector<std::uint8_t> promptFontPixels(PromptFontStyle style) {
  FontPicture picture;
  // Each glyph is drawn once into its own cell; the cells never overlap.
  for (std::size_t glyph = 0; glyph < glyphDots.size(); ++glyph) {
    if (style == PromptFontStyle::installed) {
      drawInstalled(picture, glyph);
    } else {
      drawDemo(picture, glyph);
    }
  }
  return picture.take();
}

void writePromptFont(const std::filesystem::path& path, PromptFontStyle style) {
  std::error_code ignored;
  // A failure to make folders is ignored here and shows up as the PNG write failing.
  if (path.has_parent_path()) std::filesystem::create_directories(path.parent_path(), ignored);
  std::string reason;
  // On failure `reason` holds the writer's explanation, which goes into the exception with the
  // path.
  if (!writePng(path, promptFontPixels(style), promptFontWidth, promptFontHeight, false, &reason)) {
    throw std::runtime_error("cannot write " + pathText(path) + ": " + reason);
  }
}

}  // namespace lumen::test
