#pragma once
// A demo table as the game shows it when it opens: its picture with the
// flippers drawn in, the same picture with the flippers taken out, its
// colours with every lamp unlit and with every lamp lit, its ball and its
// plunger. The
// demo picture set and the chooser's table panels are drawn from this, so
// they follow the table programs wherever those change.
#include <cstdint>

#include "base/files.h"
#include "render/palette_frame.h"

namespace lumen::test {

struct DemoTableLook {
  static constexpr int width = 320, height = 576;
  Bytes picture;      // width x height colour indices, top row first
  Bytes floor;        // the same with each flipper's box showing the floor
  Palette unlit{}, lit{};
  int ballSide = 0;
  Bytes ball;         // ballSide x ballSide colour indices; 0 is not ball
  int plungerWidth = 0, plungerHeight = 0;
  Bytes plunger;      // plungerWidth x plungerHeight colour indices
};

// Table 1 to 4 of the demo folder, opened as a table screen opens it (the
// four once a process).
const DemoTableLook& demoTableLook(int table);

// One RGB pixel of `palette`.
inline const std::uint8_t* paletteColour(const Palette& palette, std::uint8_t index) { return &palette[3 * std::size_t{index}]; }

}  // namespace lumen::test
