#include "tools/builders/demo_intro.h"

#include <algorithm>
#include <array>
#include <stdexcept>
#include <cmath>
#include <limits>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "tools/builders/demo_table_look.h"
#include "tools/builders/iff_builder.h"
#include "tools/builders/menu_canvas.h"

namespace lumen::test {

const std::vector<DemoMenuPicture> demoMenuPictures{
    {15169, 12096}, {17029, 12096}, {19818, 16000}, {18003, 12096}, {4546, 16000}, {6066, 12096}};

namespace {

constexpr int pictureWidth = 320;
// The menu program's data segment starts 2048 bytes into the image.
constexpr std::size_t dataSegmentStart = 2048;

// A picture of `count` plane bytes holds count x 4 pixels: whole rows of 320.
int rowsFor(int count) { return (4 * count + pictureWidth - 1) / pictureWidth; }

// Colours 0-31 a sky from dark to light, 32-63 a shaded ball; each picture
// has its own hue. The slides fade only their first 64 colours, and the
// menu overwrites 32-63 of some pictures with 0-31 halved: the ball then
// shows as the sky's darker shades.
Bytes colourMap(int hue) {
  Bytes map(768, 0);
  const double tint[3] = {0.5 + 0.5 * std::cos(hue * 1.1), 0.5 + 0.5 * std::cos(hue * 1.1 + 2.1),
                          0.5 + 0.5 * std::cos(hue * 1.1 + 4.2)};
  for (int i = 0; i < 32; ++i) {
    for (int c = 0; c < 3; ++c) map[3 * i + c] = static_cast<std::uint8_t>(std::lround((40 + 6 * i) * tint[c]));
  }
  for (int i = 0; i < 32; ++i) {
    for (int c = 0; c < 3; ++c) map[3 * (32 + i) + c] = static_cast<std::uint8_t>(60 + 6 * i);
  }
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
      std::uint8_t index = y >= floor ? 0 : static_cast<std::uint8_t>(31 - 31 * y / floor);
      const double dx = x - cx, dy = y - cy;
      if (dx * dx + dy * dy < radius * radius) {
        const double light = std::hypot(dx + radius / 3, dy + radius / 3) / (1.4 * radius);
        index = static_cast<std::uint8_t>(32 + 31 - std::min(31, static_cast<int>(31 * light)));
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

// Everything placed in the image, so that nothing is written over another.
class ImageLayout {
 public:
  explicit ImageLayout(Bytes& file) : file_(file) {}

  void reserve(std::size_t at, std::size_t size, const std::string& what) {
    for (const auto& [start, end, name] : used_) {
      if (at < end && start < at + size) throw std::logic_error(what + " overlaps " + name);
    }
    used_.push_back({at, at + size, what});
  }
  void place(std::size_t at, const Bytes& bytes, const std::string& what) {
    reserve(at, bytes.size(), what);
    const std::size_t in = introHeaderBytes + at;
    if (file_.size() < in + bytes.size()) file_.resize(in + bytes.size(), 0);
    std::copy(bytes.begin(), bytes.end(), file_.begin() + static_cast<std::ptrdiff_t>(in));
  }
  // The next free paragraph from `from` on (the image offset of a paragraph).
  std::uint16_t placeFrom(std::size_t& from, const Bytes& bytes, const std::string& what) {
    from = (from + 15) / 16 * 16;
    place(from, bytes, what);
    const auto paragraph = static_cast<std::uint16_t>(from / 16);
    from += bytes.size();
    return paragraph;
  }

 private:
  struct Range {
    std::size_t start, end;
    std::string name;
  };
  Bytes& file_;
  std::vector<Range> used_;
};

void putWord(Bytes& file, std::uint16_t offset, std::uint16_t value) { putLe16(&file[dataAt(offset)], value); }

using Rgb = std::array<std::uint8_t, 3>;
// The indices a chooser picture gives colours of its own.
constexpr std::array<std::uint8_t, 6> ownIndices{8, 9, 10, 11, 13, 15};
using OwnColours = std::array<Rgb, ownIndices.size()>;

// Colours 0-7 are the chooser's own in every table picture (0 black, 1, 12
// and 14 the letters, 2 the text box's paper, 3-5 the panel, 6 gold, 7
// white); 8-11, 13 and 15 are the picture's own.
Bytes chooserColours(const OwnColours& own) {
  Bytes map{0,   0,   0,   208, 208, 248, 240, 232, 180, 30,  40,  90,  60,  80, 150, 120, 150, 220,
            232, 184, 60,  224, 224, 232};
  map.resize(48, 0);
  const auto put = [&map](std::size_t index, const Rgb& rgb) {
    std::copy(rgb.begin(), rgb.end(), map.begin() + static_cast<std::ptrdiff_t>(3 * index));
  };
  put(12, {148, 148, 180});
  put(14, {68, 68, 100});
  for (std::size_t k = 0; k < own.size(); ++k) put(ownIndices[k], own[k]);
  return map;
}

// The left panel's, the page letters' and the titles' own colours: four
// shades of one hue, its full colour and a light one.
Bytes chooserColours() {
  const double tint[3] = {1.0, 0.5 + 0.5 * std::cos(2.1), 0.5 + 0.5 * std::cos(4.2)};
  OwnColours own{};
  const auto shade = [&](double base, double scale) {
    Rgb rgb{};
    for (std::size_t c = 0; c < 3; ++c) rgb[c] = static_cast<std::uint8_t>(std::lround(base + scale * tint[c]));
    return rgb;
  };
  own = {shade(40, 50), shade(40, 90), shade(40, 140), shade(40, 190), shade(0, 255), shade(120, 120)};
  return chooserColours(own);
}

void shadowedText(MenuCanvas& canvas, int x, int y, std::string_view text, int sx, int sy, std::uint8_t colour,
                  std::uint8_t shadow, int offset) {
  canvas.text(x + offset, y + offset, text, sx, sy, shadow);
  canvas.text(x, y, text, sx, sy, colour);
}

// The chooser's screen: the left panel with its text box, black beyond.
Bytes leftPanel() {
  MenuCanvas canvas(640, 240);
  canvas.rect(0, 0, 152, 240, 3);
  canvas.rect(4, 4, 144, 232, 4);
  canvas.rect(7, 7, 138, 226, 3);
  shadowedText(canvas, 16, 18, "LUMEN", 4, 4, 6, 0, 2);
  canvas.text(34, 54, "PINBALL", 2, 2, 7);
  canvas.rect(8, 95, 120, 90, 5);
  for (int d = 0; d < 210; d += 12) {
    for (int i = 0; i < 90; ++i) {
      if (d - i >= 0 && d - i < 120) canvas.set(8 + d - i, 95 + i, 4);
    }
  }
  canvas.text(16, 192, "1-4 PLAY", 2, 2, 7);
  canvas.text(16, 206, "5 OPTIONS", 2, 2, 7);
  canvas.text(16, 220, "ESC QUIT", 2, 2, 7);
  return planarPicture(640, 240, canvas.pixels(), chooserColours());
}

// The page letters, 24 pixels a cell, in two bands of 14 rows.
constexpr std::string_view letterBands[2] = {"ABCDEFGHIJKLMNOPQRSTUVWXYZ", "0123456789.:-'!?>,"};

Bytes pageLetters(std::uint8_t body, std::uint8_t shadow) {
  MenuCanvas canvas(640, 28);
  for (int band = 0; band < 2; ++band) {
    const std::string_view letters = letterBands[band];
    for (std::size_t i = 0; i < letters.size(); ++i) {
      canvas.text(24 * static_cast<int>(i) + 2, 14 * band, letters.substr(i, 1), 3, 2, shadow);
      canvas.text(24 * static_cast<int>(i), 14 * band, letters.substr(i, 1), 3, 2, body);
    }
  }
  return planarPicture(640, 28, canvas.pixels(), chooserColours());
}

// The glyph table: the plane offset of each letter's cell (first set).
void putGlyphTable(Bytes& file) {
  for (int c = 0; c < 256; ++c) putWord(file, static_cast<std::uint16_t>(0x61ED + 2 * c), 0xFFFF);
  for (int band = 0; band < 2; ++band) {
    const std::string_view letters = letterBands[band];
    for (std::size_t i = 0; i < letters.size(); ++i) {
      putWord(file, static_cast<std::uint16_t>(0x61ED + 2 * static_cast<unsigned char>(letters[i])),
              static_cast<std::uint16_t>(19200 + 1120 * band + 3 * static_cast<int>(i)));
    }
  }
}

constexpr std::array<std::string_view, 4> tableNames{"CARNIVAL", "TURBO JAM", "QUIZ NIGHT", "GRAVEYARD"};

// A table's lane panel: 440 of its 640 pixels show, 95 rows; its name on
// the left, a miniature of its playfield on the right.
struct TablePanel {
  MenuCanvas canvas{640, 95};
  Bytes colours;
  std::vector<Rgb> miniature;  // panelMiniatureWidth x panelMiniatureHeight
};

// The table's picture shrunk to width x height: each pixel the mean colour
// of the table pixels it covers.
std::vector<Rgb> shrink(const DemoTableLook& look, int width, int height) {
  std::vector<Rgb> out;
  out.reserve(static_cast<std::size_t>(width * height));
  for (int y = 0; y < height; ++y) {
    const int top = y * DemoTableLook::height / height, bottom = (y + 1) * DemoTableLook::height / height;
    for (int x = 0; x < width; ++x) {
      const int left = x * DemoTableLook::width / width, right = (x + 1) * DemoTableLook::width / width;
      std::array<int, 3> sum{};
      for (int ty = top; ty < bottom; ++ty) {
        for (int tx = left; tx < right; ++tx) {
          const std::uint8_t* rgb = paletteColour(look.unlit, look.picture[static_cast<std::size_t>(ty * DemoTableLook::width + tx)]);
          for (std::size_t c = 0; c < 3; ++c) sum[c] += rgb[c];
        }
      }
      const int count = (bottom - top) * (right - left);
      out.push_back({static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
                     static_cast<std::uint8_t>(sum[2] / count)});
    }
  }
  return out;
}

// The colours that stand for `pixels` best: the pixels split at the median
// of their widest component, the widest group first, until there are as
// many groups as colours; each group's mean, darkest first.
OwnColours commonColours(std::vector<Rgb> pixels) {
  using Group = std::pair<std::size_t, std::size_t>;  // a range of `pixels`
  const auto widest = [&](const Group& g) {
    std::pair<int, std::size_t> best{-1, 0};
    for (std::size_t c = 0; c < 3; ++c) {
      const auto [low, high] = std::minmax_element(pixels.begin() + static_cast<std::ptrdiff_t>(g.first),
                                                   pixels.begin() + static_cast<std::ptrdiff_t>(g.second),
                                                   [c](const Rgb& a, const Rgb& b) { return a[c] < b[c]; });
      best = std::max(best, {(*high)[c] - (*low)[c], c});
    }
    return best;
  };
  std::vector<Group> groups{{0, pixels.size()}};
  while (groups.size() < ownIndices.size()) {
    const auto split = std::max_element(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
      return widest(a).first < widest(b).first;
    });
    const std::pair<int, std::size_t> spread = widest(*split);
    if (spread.first <= 0) break;
    const std::size_t c = spread.second;
    const Group g = *split;
    const auto first = pixels.begin() + static_cast<std::ptrdiff_t>(g.first);
    const auto middle = first + static_cast<std::ptrdiff_t>((g.second - g.first) / 2);
    std::nth_element(first, middle, pixels.begin() + static_cast<std::ptrdiff_t>(g.second),
                     [c](const Rgb& a, const Rgb& b) { return a[c] < b[c]; });
    *split = {g.first, static_cast<std::size_t>(middle - pixels.begin())};
    groups.push_back({static_cast<std::size_t>(middle - pixels.begin()), g.second});
  }
  std::vector<Rgb> means;
  for (const Group& g : groups) {
    std::array<std::size_t, 3> sum{};
    for (std::size_t i = g.first; i < g.second; ++i) {
      for (std::size_t c = 0; c < 3; ++c) sum[c] += pixels[i][c];
    }
    const std::size_t count = std::max<std::size_t>(1, g.second - g.first);
    means.push_back({static_cast<std::uint8_t>(sum[0] / count), static_cast<std::uint8_t>(sum[1] / count),
                     static_cast<std::uint8_t>(sum[2] / count)});
  }
  std::sort(means.begin(), means.end(), [](const Rgb& a, const Rgb& b) { return a[0] + a[1] + a[2] < b[0] + b[1] + b[2]; });
  OwnColours own{};
  for (std::size_t k = 0; k < own.size(); ++k) own[k] = means[std::min(k, means.size() - 1)];
  return own;
}

// The index of `colours` (16 entries) nearest to `rgb`, among those the
// chooser does not change while it shows the tables.
std::uint8_t nearestColour(const Bytes& colours, const Rgb& rgb) {
  constexpr std::uint8_t usable[] = {0, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 15};
  std::uint8_t best = 0;
  int bestDistance = std::numeric_limits<int>::max();
  for (const std::uint8_t index : usable) {
    int distance = 0;
    for (std::size_t c = 0; c < 3; ++c) {
      const int d = colours[3 * index + c] - rgb[c];
      distance += d * d;
    }
    if (distance < bestDistance) {
      best = index;
      bestDistance = distance;
    }
  }
  return best;
}

TablePanel tablePanel(const DemoTableLook& look, int table) {
  TablePanel panel;
  panel.miniature = shrink(look, panelMiniatureWidth, panelMiniatureHeight);
  panel.colours = chooserColours(commonColours(panel.miniature));
  MenuCanvas& canvas = panel.canvas;
  canvas.rect(0, 0, 440, 95, 6);
  canvas.rect(3, 3, 434, 89, ownIndices[0]);
  canvas.rect(panelMiniatureX - 3, 3, 1, 89, 6);
  shadowedText(canvas, 20, 14, tableNames[static_cast<std::size_t>(table)], 4, 5, 7, 0, 3);
  canvas.text(20, 66, "TABLE " + std::to_string(table + 1), 2, 2, 6);
  for (int y = 0; y < panelMiniatureHeight; ++y) {
    for (int x = 0; x < panelMiniatureWidth; ++x) {
      canvas.set(panelMiniatureX + x, panelMiniatureY + y,
                 nearestColour(panel.colours, panel.miniature[static_cast<std::size_t>(y * panelMiniatureWidth + x)]));
    }
  }
  return panel;
}

Bytes highScoreTitle() {
  MenuCanvas canvas(400, 40);
  shadowedText(canvas, 101, 6, "HIGH SCORES", 3, 4, 6, 3, 2);
  return planarPicture(400, 40, canvas.pixels(), chooserColours());
}

// The last slide, shown 640 x 480 in 16 colours from row 150.
Bytes lastSlide() {
  MenuCanvas canvas(640, 180, 1);
  for (int band = 0; band < 6; ++band) canvas.rect(0, 30 * band, 640, 30, static_cast<std::uint8_t>(1 + band % 3));
  shadowedText(canvas, 80, 16, "LUMEN", 16, 12, 8, 0, 6);
  canvas.text(152, 130, "A PINBALL DEMO", 4, 3, 9);
  Bytes map{0, 0, 0, 20, 30, 90, 30, 44, 120, 40, 60, 150, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 240, 200, 80, 250, 250, 250};
  map.resize(48, 0);
  return planarPicture(640, 180, canvas.pixels(), map);
}

// The fourth slide: bands of sky over a dark floor with a plain ball.
Bytes fourthSlide() {
  constexpr int rows = 152;
  MenuCanvas canvas(pictureWidth, rows);
  for (int y = 0; y < rows * 4 / 5; ++y) canvas.rect(0, y, pictureWidth, 1, static_cast<std::uint8_t>(31 - y / 4));
  canvas.rect(0, rows * 4 / 5, pictureWidth, rows / 5 + 1, 0);
  canvas.disc(200, rows * 4 / 5 - 30, 30, 48);
  return chunkyPicture(pictureWidth, rows, canvas.pixels(), colourMap(6));
}

// Zero-ended lines as the menu draws a page: up to 23 characters centred.
Bytes pageLines(const std::vector<std::string_view>& lines) {
  Bytes out;
  for (std::string_view line : lines) {
    out.insert(out.end(), line.begin(), line.end());
    out.push_back(0);
  }
  return out;
}

void putBytes(Bytes& file, std::uint16_t offset, const Bytes& bytes) {
  std::copy(bytes.begin(), bytes.end(), file.begin() + static_cast<std::ptrdiff_t>(dataAt(offset)));
}

// The pages the chooser turns to, between the high scores.
void putPages(Bytes& file) {
  const Bytes tables = pageLines({"THE LUMEN DEMO", "", "FOUR TABLES OF PINBALL", "DRAWN FOR THIS DEMO:", "", "1 CARNIVAL",
                                  "2 TURBO JAM", "3 QUIZ NIGHT", "4 GRAVEYARD", "", "ALL FOUR ARE READY",
                                  "TO PLAY."});
  const Bytes keys = pageLines({"KEYS", "", "F1 TO F4: PLAY A TABLE", "F5: OPTIONS", "ENTER: THE OTHER PAIR",
                                "SPACE: THE NEXT PAGE", "ESC: LEAVE", "", "IN A TABLE, ESC ASKS", "WHETHER TO LEAVE IT.",
                                "", ""});
  constexpr std::uint16_t first = 0x5A00;
  putBytes(file, first, tables);
  const auto second = static_cast<std::uint16_t>(first + tables.size());
  putBytes(file, second, keys);
  putWord(file, 0x4C01, 0x4EFC);
  const std::uint16_t list[] = {first, 0xFFFF, second, 0xFFFF, 0};
  for (std::uint16_t i = 0; i < 5; ++i) putWord(file, static_cast<std::uint16_t>(0x4C03 + 2 * i), list[i]);
}

// The options page: a title, then the six option lines of 24 characters
// (their labels from the 17th character on), then the way back.
void putOptionsPage(Bytes& file) {
  constexpr std::string_view names[6] = {"BALLS", "ANGLE", "SCROLLING", "MUSIC", "SCREEN", "COLOURS"};
  putText(file, 0x4E3E, ">");
  putBytes(file, 0x4E40, pageLines({"GAME OPTIONS", ""}));
  for (std::size_t k = 0; k < 6; ++k) {
    std::string line = "  " + std::string(names[k]);
    line.resize(24, ' ');
    putText(file, static_cast<std::uint16_t>(0x4E4E + 24 * k), line, false);
  }
  putBytes(file, 0x4EDE, pageLines({"", "DONE", "", ""}));
}

// The high-score pages: a blank line, each table's title and its four
// entries, a spacer, the next table's.
void putHighScoreLines(Bytes& file) {
  for (std::uint16_t list : {0x4EFC, 0x501C}) {
    for (std::uint16_t line = 0; line < 12; ++line) putText(file, static_cast<std::uint16_t>(list + 24 * line), std::string(24, ' '), false);
    for (std::uint16_t t = 0; t < 2; ++t) {
      for (std::uint16_t i = 0; i < 4; ++i) {
        putText(file, static_cast<std::uint16_t>(list + 48 + 144 * t + 24 * i), "  " + std::to_string(i + 1) + ".", false);
      }
    }
  }
}

// The texts that the box on the left panel types, 10 lines of 12.
void putBoxTexts(Bytes& file) {
  const auto put = [&](std::size_t at, const std::vector<std::string_view>& lines) {
    std::size_t k = 0;
    for (std::string_view line : lines) {
      std::string padded(line);
      padded.resize(12, ' ');
      std::copy(padded.begin(), padded.end(), file.begin() + static_cast<std::ptrdiff_t>(introHeaderBytes + at + 12 * k++));
    }
  };
  put(222400 + 10382, {"WELCOME TO", "THE LUMEN", "PINBALL DEMO", "", "PRESS 1-4 TO", "PLAY A TABLE", "", "PRESS 5 FOR",
                       "THE OPTIONS", "ESC QUITS"});
  put(222400 + 10502, {"UP AND DOWN", "CHOOSE A", "LINE", "", "ENTER OR", "SPACE", "CHANGES IT", "", "ESC OR DONE",
                       "GOES BACK"});
}

// The rows the lanes are revealed and wiped in: five a step, as blinds.
void putLaneRows(Bytes& file) {
  Bytes list;
  for (int g = 0; g < 19; ++g) {
    for (int k = 0; k < 5; ++k) list.push_back(static_cast<std::uint8_t>(g + 19 * k));
    list.push_back(255);
  }
  list.push_back(255);
  putBytes(file, 0x597A, list);
}

}  // namespace

Bytes tablePanelPicture(const DemoTableLook& look, int table, int scale) {
  const TablePanel panel = tablePanel(look, table);
  const std::vector<Rgb> fine = shrink(look, panelMiniatureWidth * scale, panelMiniatureHeight * scale);
  const int width = 440 * scale, height = 95 * scale;
  Bytes rgb(static_cast<std::size_t>(width * height * 3));
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int px = x / scale, py = y / scale;
      const bool inMiniature = px >= panelMiniatureX && px < panelMiniatureX + panelMiniatureWidth && py >= panelMiniatureY &&
                               py < panelMiniatureY + panelMiniatureHeight;
      const std::uint8_t* colour =
          inMiniature ? fine[static_cast<std::size_t>((y - panelMiniatureY * scale) * panelMiniatureWidth * scale + x -
                                                      panelMiniatureX * scale)]
                            .data()
                      : &panel.colours[3 * std::size_t{panel.canvas.pixels()[static_cast<std::size_t>(py * 640 + px)]}];
      std::copy(colour, colour + 3, rgb.begin() + 3 * (static_cast<std::ptrdiff_t>(y) * width + x));
    }
  }
  return rgb;
}

std::vector<std::uint8_t> demoIntro() {
  Bytes file(introShortestFile, 0);
  ImageLayout layout(file);
  // The data segment's texts, tables and palettes (up to its glyph table).
  layout.reserve(dataSegmentStart, 0x63ED, "the data segment");
  int hue = 0;
  std::size_t free = 0;
  for (const DemoMenuPicture& picture : demoMenuPictures) {
    const int rows = rowsFor(picture.count);
    const std::size_t at = std::size_t{picture.paragraph} * 16;
    const Bytes packed = chunkyPicture(pictureWidth, rows, pixels(rows, hue), colourMap(hue));
    layout.place(at, packed, "slide picture " + std::to_string(picture.paragraph));
    if (picture.paragraph == 6066) free = at + packed.size();
    ++hue;
  }
  layout.place(std::size_t{4262} * 16, fourthSlide(), "the fourth slide");
  layout.place(std::size_t{2565} * 16, lastSlide(), "the last slide");
  layout.place(std::size_t{13057} * 16, highScoreTitle(), "the first high-score title");
  layout.place(std::size_t{13465} * 16, highScoreTitle(), "the second high-score title");
  layout.reserve(222400 + 10382, 240, "the box texts");
  putBoxTexts(file);

  // The chooser's seven pictures: the panel, two sets of page letters and
  // the four tables, each from its first row of the planes.
  Bytes chooser[7] = {leftPanel(), pageLetters(1, 14), pageLetters(12, 14)};
  for (int table = 0; table < 4; ++table) {
    const TablePanel panel = tablePanel(demoTableLook(table + 1), table);
    chooser[3 + table] = planarPicture(640, 95, panel.canvas.pixels(), panel.colours);
  }
  constexpr std::uint16_t firstRows[7] = {0, 240, 268, 297, 391, 486, 581};
  for (std::uint16_t i = 0; i < 7; ++i) {
    putWord(file, static_cast<std::uint16_t>(0x589E + 2 * i), layout.placeFrom(free, chooser[i], "chooser picture " + std::to_string(i)));
    putWord(file, static_cast<std::uint16_t>(0x5890 + 2 * i), firstRows[i]);
  }

  // The slides' palettes (copied to 0 and 768 when the menu starts), the
  // plain white palette (black is all zeros).
  putWord(file, 0x060B, 0);
  putWord(file, 0x060D, 768);
  std::fill_n(file.begin() + static_cast<std::ptrdiff_t>(dataAt(21885)), 768, 63);
  putOptionLabels(file);
  putHighScoreLines(file);
  putHighScoreTitles(file);
  putOptionsPage(file);
  putPages(file);
  putLaneRows(file);
  putGlyphTable(file);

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
