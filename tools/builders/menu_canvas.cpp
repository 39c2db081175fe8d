/*
 * Draws the menu art onto a `width` × `height` buffer of colour indices. `rect`, `disc` and `text`
 * draw only through `set`, which drops any pixel outside the canvas, so shapes may hang off the
 * edges. `menuLetter` supplies letter shapes, taking one from the extras table when it has the
 * character and from the box font otherwise.
 */
#include "tools/builders/menu_canvas.h"

namespace lumen::test {

namespace {

struct Extra {
  char character;
  const char* rows[7];
};

// Searched before the box font, so an entry here wins over the font's shape for the same
// character. Each shape has seven rows of five characters, which `glyphFromPattern` turns into a
// glyph.
constexpr Extra extras[] = {
    {'0', {".###.", "#...#", "#..##", "#.#.#", "##..#", "#...#", ".###."}},
    {'6', {"..##.", ".#...", "#....", "####.", "#...#", "#...#", ".###."}},
    {'7', {"#####", "....#", "...#.", "..#..", ".#...", ".#...", ".#..."}},
    {'8', {".###.", "#...#", "#...#", ".###.", "#...#", "#...#", ".###."}},
    {'9', {".###.", "#...#", "#...#", ".####", "....#", "...#.", ".##.."}},
    {'.', {".....", ".....", ".....", ".....", ".....", ".##..", ".##.."}},
    {':', {".....", ".##..", ".##..", ".....", ".##..", ".##..", "....."}},
    {'!', {"..#..", "..#..", "..#..", "..#..", "..#..", ".....", "..#.."}},
    {'?', {".###.", "#...#", "....#", "...#.", "..#..", ".....", "..#.."}},
    {'>', {".#...", "..#..", "...#.", "....#", "...#.", "..#..", ".#..."}},
    {',', {".....", ".....", ".....", ".....", ".##..", "..#..", ".#..."}},
};

}  // namespace

BoxGlyph menuLetter(char character) {
  for (const Extra& extra : extras) {
    if (extra.character == character) return glyphFromPattern(extra.rows);
  }
  return boxGlyph(static_cast<std::uint8_t>(character));
}

MenuCanvas::MenuCanvas(int width, int height, std::uint8_t background)
    : width_(width), height_(height), pixels_(static_cast<std::size_t>(width * height), background) {}

void MenuCanvas::set(int x, int y, std::uint8_t colour) {
  // Coordinates outside 0 ≤ x < width and 0 ≤ y < height are ignored without error.
  if (x >= 0 && y >= 0 && x < width_ && y < height_) pixels_[static_cast<std::size_t>(y * width_ + x)] = colour;
}

void MenuCanvas::rect(int x, int y, int width, int height, std::uint8_t colour) {
  for (int j = y; j < y + height; ++j) {
    // A zero or negative width or height draws nothing.
    for (int i = x; i < x + width; ++i) set(i, j, colour);
  }
}

void MenuCanvas::disc(int cx, int cy, int radius, std::uint8_t colour) {
  for (int j = -radius; j <= radius; ++j) {
    for (int i = -radius; i <= radius; ++i) {
      // Keeps the points with i² + j² ≤ r². Radius 0 sets only the centre; radius 2 sets 1 + 3 + 5
      // + 3 + 1 = 13 pixels.
      if (i * i + j * j <= radius * radius) set(cx + i, cy + j, colour);
    }
  }
}

void MenuCanvas::text(int x, int y, std::string_view text, int sx, int sy, std::uint8_t colour) {
  for (std::size_t n = 0; n < text.size(); ++n) {
    const BoxGlyph shape = menuLetter(text[n]);
    for (int row = 0; row < 7; ++row) {
      for (int column = 0; column < 6; ++column) {
        // Column c of a row is drawn when bit c + 1 is set, so bit 0 is never drawn. Character n
        // starts at x + 6·n·sx, and each set bit becomes an sx × sy block.
        if (shape[static_cast<std::size_t>(row)] >> (column + 1) & 1) {
          rect(x + (static_cast<int>(n) * 6 + column) * sx, y + row * sy, sx, sy, colour);
        }
      }
    }
  }
}

}  // namespace lumen::test
