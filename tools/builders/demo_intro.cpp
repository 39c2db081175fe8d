#include "tools/builders/demo_intro.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string>
#include <string_view>

#include "data/bytes.h"
#include "tools/builders/iff_builder.h"

namespace lumen::test {

const std::vector<DemoMenuPicture> demoMenuPictures{
    {15169, 12096}, {17029, 12096}, {19818, 16000}, {18003, 12096}, {4546, 16000}, {6066, 12096}};

namespace {

constexpr int pictureWidth = 320;
// The menu program's data segment starts 2048 bytes into the image.
constexpr std::size_t dataSegmentStart = 2048;

// A picture of `count` plane bytes holds count x 4 pixels: whole rows of 320.
int rowsFor(int count) { return (4 * count + pictureWidth - 1) / pictureWidth; }

// Colours 0-31 a sky from dark to light, 64-95 a shaded ball, 96 a floor;
// each picture has its own hue. The menu halves colours 0-31 into 32-63
// itself, so those stay unused.
Bytes colourMap(int hue) {
  Bytes map(768, 0);
  const double tint[3] = {0.5 + 0.5 * std::cos(hue * 1.1), 0.5 + 0.5 * std::cos(hue * 1.1 + 2.1),
                          0.5 + 0.5 * std::cos(hue * 1.1 + 4.2)};
  for (int i = 0; i < 32; ++i) {
    for (int c = 0; c < 3; ++c) map[3 * i + c] = static_cast<std::uint8_t>(std::lround((40 + 6 * i) * tint[c]));
  }
  for (int i = 0; i < 32; ++i) {
    for (int c = 0; c < 3; ++c) map[3 * (64 + i) + c] = static_cast<std::uint8_t>(60 + 6 * i);
  }
  for (int c = 0; c < 3; ++c) map[3 * 96 + c] = static_cast<std::uint8_t>(std::lround(30 + 50 * tint[(c + 1) % 3]));
  return map;
}

// A sky, a floor and a pinball lit from the upper left.
Bytes pixels(int rows, int hue) {
  Bytes out(static_cast<std::size_t>(pictureWidth * rows));
  const int floor = rows * 4 / 5;
  const double radius = rows / 4.0;
  const double cx = 60 + 40 * hue, cy = floor - radius;
  for (int y = 0; y < rows; ++y) {
    for (int x = 0; x < pictureWidth; ++x) {
      std::uint8_t index = y >= floor ? 96 : static_cast<std::uint8_t>(31 - 31 * y / floor);
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy < radius * radius) {
        const double light = std::hypot(dx + radius / 3, dy + radius / 3) / (1.4 * radius);
        index = static_cast<std::uint8_t>(64 + 31 - std::min(31, static_cast<int>(31 * light)));
      }
      out[static_cast<std::size_t>(y * pictureWidth + x)] = index;
    }
  }
  return out;
}

// File position of data-segment offset x.
std::size_t dataAt(std::uint16_t x) { return introHeaderBytes + dataSegmentStart + x; }

void putText(Bytes& file, std::uint16_t offset, std::string_view text, bool zeroEnded = true) {
  const std::size_t at = dataAt(offset);
  std::copy(text.begin(), text.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
  if (zeroEnded) file[at + text.size()] = 0;
}

// The option values the menu shows, each where the menu looks for it.
void putOptionLabels(Bytes& file) {
  putText(file, 0x4DF6, "3");
  putText(file, 0x4DF8, "5");
  putText(file, 0x4DFA, "NORMAL");
  putText(file, 0x4E01, "HIGH");
  putText(file, 0x4E08, "LOW");
  putText(file, 0x4E0C, "QUICK");
  putText(file, 0x4E12, "MEDIUM");
  putText(file, 0x4E19, "GENTLE");
  putLe16(&file[dataAt(0x4E24)], 0x4E0C);
  putLe16(&file[dataAt(0x4E26)], 0x4E12);
  putLe16(&file[dataAt(0x4E28)], 0x4E19);
  putText(file, 0x4E2A, "ON");
  putText(file, 0x4E2E, "OFF");
  putText(file, 0x4E32, "COLOR");
  putText(file, 0x4E38, "GREY");
}

// The titles of the four high-score pages, 24 characters each.
void putHighScoreTitles(Bytes& file) {
  constexpr std::array<std::string_view, 4> titles{"CARNIVAL", "TURBO JAM", "QUIZ NIGHT", "GRAVEYARD"};
  for (std::size_t t = 0; t < titles.size(); ++t) {
    std::string line(titles[t]);
    line.resize(24, ' ');
    putText(file, static_cast<std::uint16_t>(0x4F14 + 144 * t), line, false);
  }
}

}  // namespace

std::vector<std::uint8_t> demoIntro() {
  Bytes file(introShortestFile, 0);
  int hue = 0;
  for (const DemoMenuPicture& picture : demoMenuPictures) {
    const int rows = rowsFor(picture.count);
    const Bytes packed = chunkyPicture(pictureWidth, rows, pixels(rows, hue), colourMap(hue));
    const std::size_t at = introHeaderBytes + std::size_t{picture.paragraph} * 16;
    if (file.size() < at + packed.size()) file.resize(at + packed.size(), 0);
    std::copy(packed.begin(), packed.end(), file.begin() + static_cast<std::ptrdiff_t>(at));
    ++hue;
  }
  putOptionLabels(file);
  putHighScoreTitles(file);

  // An MZ header of 64 paragraphs, no relocations, the whole file loaded.
  file[0] = 'M';
  file[1] = 'Z';
  putLe16(&file[2], static_cast<std::uint16_t>(file.size() % 512));
  putLe16(&file[4], static_cast<std::uint16_t>((file.size() + 511) / 512));
  putLe16(&file[8], static_cast<std::uint16_t>(introHeaderBytes / 16));
  putLe16(&file[24], 28);
  return file;
}

}  // namespace lumen::test
