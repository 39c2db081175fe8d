#pragma once
// A picture of colour indices to draw the demo menu's art on: rectangles,
// discs and letters from the menu's 5 x 7 shapes, scaled.
#include <cstdint>
#include <string_view>

#include "base/files.h"
#include "menu/box_font.h"

namespace lumen::test {

// The letter shapes of the demo menu: the box font's, and the digits and
// marks that it lacks. Blank for a character without a shape.
BoxGlyph menuLetter(char character);

class MenuCanvas {
 public:
  MenuCanvas(int width, int height, std::uint8_t background = 0);
  int width() const { return width_; }
  int height() const { return height_; }
  const Bytes& pixels() const { return pixels_; }

  void set(int x, int y, std::uint8_t colour);
  void rect(int x, int y, int width, int height, std::uint8_t colour);
  void disc(int cx, int cy, int radius, std::uint8_t colour);
  // Letters 6 x `sx` pixels apart, each pixel of a shape sx by sy.
  void text(int x, int y, std::string_view text, int sx, int sy, std::uint8_t colour);
  // The width that `text` takes.
  static int textWidth(std::string_view text, int sx) { return static_cast<int>(text.size()) * 6 * sx; }

 private:
  int width_;
  int height_;
  Bytes pixels_;
};

}  // namespace lumen::test
