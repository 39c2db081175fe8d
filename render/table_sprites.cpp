/*
 * Turns palette-indexed table pictures into RGBA sprites: each index is looked up as three bytes
 * in the palette, and alpha comes from a mask, fully opaque or fully clear.
 */
#include "render/table_sprites.h"

#include "render/table_screen.h"

namespace lumen {

namespace {
void putColour(Bytes& rgba, std::size_t i, std::uint8_t index, bool opaque, const Palette& palette) {
  // The palette holds three bytes per colour index, so index i starts at 3*i.
  for (std::size_t c = 0; c < 3; ++c) rgba[4 * i + c] = palette[3 * std::size_t{index} + c];
  rgba[4 * i + 3] = opaque ? 255 : 0;
}
}  // namespace

Bytes flipperSprite(const FlipperShape& shape, const Palette& palette) {
  const std::size_t size = static_cast<std::size_t>(shape.width) * static_cast<std::size_t>(shape.height);
  Bytes rgba(4 * size, 0);
  // A shape with no frames gives a fully clear sprite of its size.
  if (shape.masks.empty()) return rgba;
  // Every pixel takes the shape's one colour; only alpha varies, from the first frame's mask.
  for (std::size_t i = 0; i < size; ++i) putColour(rgba, i, shape.colour, shape.masks.front()[i] != 0, palette);
  return rgba;
}

Bytes ballSprite(const TableGraphics& graphics, const Palette& palette) {
  Bytes rgba(4 * graphics.ball.size(), 0);
  for (std::size_t i = 0; i < graphics.ball.size(); ++i) {
    // ballMask needs at least as many entries as the ball has pixels.
    putColour(rgba, i, graphics.ball[i], graphics.ballMask[i], palette);
  }
  return rgba;
}

}  // namespace lumen
