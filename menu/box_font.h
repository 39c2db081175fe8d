#pragma once
// The 8 x 8 letters that the chooser types into the box on its left panel:
// the apostrophe, the hyphen, the digits 1 to 5 and the capitals A to Z.
#include <array>
#include <cstdint>

namespace lumen {

// One byte a row, top row first, the leftmost pixel in bit 0; all zero for a
// character the font lacks.
using BoxGlyph = std::array<std::uint8_t, 8>;
BoxGlyph boxGlyph(std::uint8_t character);

// The same shapes drawn from 5 x 7 patterns ('#' set, anything else clear);
// shared with the tools that draw the demo menu's own letters.
BoxGlyph glyphFromPattern(const char* const (&rows)[7]);

}  // namespace lumen
