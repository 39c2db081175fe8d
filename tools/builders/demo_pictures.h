#pragma once
// The demo's picture set, drawn by the project: each demo table's playfield
// unlit and with every lamp lit (the flippers, drawn over it as they move,
// left out), its ball, the plunger and each table's panel in the chooser, at
// twice the table's resolution, all taken from the demo table programs as
// the game opens them; the menu's slides, left panel, high-score title and
// repeating panel middle as plain patterns of light; and the set's own
// prompt letters. The game shows them with --hd-dir FOLDER.
#include <filesystem>

namespace lumen::test {

// Writes playfield1_off.png to playfield4_on.png, ball1.png to ball4.png,
// plunger.png, the menu's pictures (slide1.png to left_repeat.png) and
// font.png into `folder` (made if needed), the same bytes every time. Throws
// std::runtime_error naming a file that could not be written.
void writeDemoPictures(const std::filesystem::path& folder);

}  // namespace lumen::test
