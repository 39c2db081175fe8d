#pragma once
// The demo folder's INTRO.PRG: a menu program of the project's own, as long
// as the game requires, holding its menu pictures where the intro loads them
// and its option labels and high-score titles where the menu reads them. Its
// table panels show each demo table's name and a miniature of its playfield.
#include <cstdint>
#include <vector>

namespace lumen::test {

// The menu pictures that the intro loads when it starts: the image
// paragraph each stands at and the plane bytes it fills (four pixels each).
struct DemoMenuPicture {
  std::uint16_t paragraph;
  int count;
};
extern const std::vector<DemoMenuPicture> demoMenuPictures;

// The first 1024 bytes are the program's header; the image follows.
constexpr std::size_t introHeaderBytes = 1024;
constexpr std::size_t introShortestFile = 319136;

std::vector<std::uint8_t> demoIntro();

struct DemoTableLook;

// Where each table's panel in the chooser (640 x 95 pixels, 440 of them
// shown) holds the miniature of the table's playfield, in the panel's
// pixels; the panel's own colours are chosen to show it.
inline constexpr int panelMiniatureX = 334, panelMiniatureY = 3, panelMiniatureWidth = 100, panelMiniatureHeight = 89;

// The panel of table 0 to 3 (whose look is given) as its replacement
// picture shows it: the 440 x 95 pixels that show, each `scale` x `scale`
// RGB pixels, the miniature drawn at that scale from the table's picture.
std::vector<std::uint8_t> tablePanelPicture(const DemoTableLook& look, int table, int scale);

}  // namespace lumen::test
