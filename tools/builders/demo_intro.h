#pragma once
// The demo folder's INTRO.PRG: a menu program of the project's own, as long
// as the game requires, holding its menu pictures where the intro loads them
// and its option labels and high-score titles where the menu reads them.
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

}  // namespace lumen::test
