#pragma once
// The demo's replacement pictures, drawn by the project: the first table's
// playfield unlit and with every lamp lit, and its plunger, at twice the
// table's resolution, from the demo table's own picture and colours. The
// game shows them with --hd-dir FOLDER.
#include <filesystem>

namespace lumen::test {

// Writes playfield1_off.png, playfield1_on.png and plunger.png into
// `folder` (made if needed). Throws std::runtime_error naming a file that
// could not be written.
void writeDemoPictures(const std::filesystem::path& folder);

}  // namespace lumen::test
