#pragma once
// The demo's replacement pictures, drawn by the project: the first table's
// playfield unlit and with every lamp lit, and its plunger, at twice the
// table's resolution, from the demo table's own picture and colours; and
// the menu's slides, panels, high-score title and repeating panel middle as
// plain patterns of light. The game shows them with --hd-dir FOLDER.
#include <filesystem>

namespace lumen::test {

// Writes playfield1_off.png, playfield1_on.png, plunger.png and the menu's
// pictures (slide1.png to left_repeat.png) into `folder` (made if needed). Throws std::runtime_error naming a file that
// could not be written.
void writeDemoPictures(const std::filesystem::path& folder);

}  // namespace lumen::test
