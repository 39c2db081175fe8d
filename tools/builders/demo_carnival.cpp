#include "tools/builders/demo_carnival.h"

#include <array>
#include <cmath>
#include <cstring>
#include <numbers>

#include "tools/builders/demo_carnival_rules.h"
#include "tools/builders/iff_builder.h"
#include "tools/builders/table_builder.h"
#include "tools/builders/table_code.h"

namespace lumen::test {

namespace {

constexpr int width = 320, height = 576, stripRows = 144;

// Materials: walls, the flippers and the bumpers (kickers).
constexpr std::uint8_t open = 0, flipperSurface = 2, wall = 6, bumper = 7;

// Colours of the picture.
enum Colour : std::uint8_t { background = 1, wallColour, wallEdge, bumperCore, bumperRing, flipperColour, laneColour,
                             letterColour, plungerColour, stripeColour, ballLight, ballBright, ballMid, ballDark,
                             plungerTip, plungerRod, dotLit, dotUnlit };

struct Point {
  double x, y;
};

// The distance from p to the segment a-b, and where along it (0 at a, 1 at
// b) the nearest point lies.
struct Nearest {
  double distance;
  double along;
};
Nearest nearestOnSegment(Point p, Point a, Point b) {
  const double dx = b.x - a.x, dy = b.y - a.y;
  double t = ((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy);
  t = t < 0 ? 0 : t > 1 ? 1 : t;
  const double ex = a.x + t * dx - p.x, ey = a.y + t * dy - p.y;
  return {std::sqrt(ex * ex + ey * ey), t};
}

double distanceToSegment(Point p, Point a, Point b) { return nearestOnSegment(p, a, b).distance; }

bool insideCircle(Point p, Point c, double r) { return (p.x - c.x) * (p.x - c.x) + (p.y - c.y) * (p.y - c.y) <= r * r; }

Point centre(int x, int y) { return {x + 0.5, y + 0.5}; }

// --- The table's geometry -------------------------------------------------

constexpr std::array<Point, 3> bumpers{{{110, 210}, {182, 210}, {146, 270}}};
constexpr double bumperRadius = 12;
constexpr Point leftPivot{96, 502}, rightPivot{196, 502};
constexpr int laneWallX = 286, laneX = 292, plungerStopY = 560;

// The guides that lead from the side walls to the flippers' pivots; below
// them the aprons are solid.
constexpr Point leftGuideTop{6, 420}, rightGuideTop{laneWallX, 420};

bool belowGuide(Point p, Point top, Point pivot) {
  const bool between = top.x < pivot.x ? (p.x >= top.x && p.x <= pivot.x) : (p.x <= top.x && p.x >= pivot.x);
  if (!between) return false;
  const double y = top.y + (pivot.y - top.y) * (p.x - top.x) / (pivot.x - top.x);
  return p.y >= y;
}

// The material of the fixed parts of the table at a pixel.
std::uint8_t fixedMaterial(int x, int y) {
  const Point p = centre(x, y);
  if (x < 6 || x >= 314 || y < 6) return wall;
  if (x < 56 && y < 56 && !insideCircle(p, {56, 56}, 50)) return wall;
  if (x > 258 && y < 62 && !insideCircle(p, {258, 62}, 56)) return wall;
  if (x >= laneWallX && x < laneX && y >= 120) return wall;
  if (insideCircle(p, {laneWallX + 3, 120}, 3)) return wall;
  if (x >= laneX && y >= plungerStopY) return wall;
  for (const Point b : bumpers) {
    if (insideCircle(p, b, bumperRadius)) return bumper;
  }
  if (distanceToSegment(p, leftGuideTop, leftPivot) <= 6 || belowGuide(p, leftGuideTop, leftPivot)) return wall;
  if (distanceToSegment(p, rightGuideTop, rightPivot) <= 6 || belowGuide(p, rightGuideTop, rightPivot)) return wall;
  // Two lanes at the top.
  if (distanceToSegment(p, {120, 70}, {120, 110}) <= 2 || distanceToSegment(p, {172, 70}, {172, 110}) <= 2) return wall;
  return open;
}

// The slope: everywhere straight down, and above the guides a little toward
// the middle.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 3> slopeZones{{{0, 16}, {3, 15}, {-3, 15}}};
std::uint8_t zoneAt(int cellX, int y) {
  if (y < 340 || y >= 440 || cellX >= laneWallX) return 0;
  return cellX < 146 ? 1 : 2;
}

// --- The flippers ----------------------------------------------------------

constexpr int flipperFrames = 12;  // frames 0 (rest) to 11 (up), 55 positions each
constexpr int flipperWords = 4, flipperRows = 54, flipperTop = 476;
constexpr int frameBytes = 2 * flipperWords * flipperRows;
constexpr double flipperLength = 40;

struct Flipper {
  std::uint8_t type;  // 1 right keys, 2 left keys
  Point pivot;
  int rectX;
  std::uint16_t paragraph;  // where the start finds the pictures of record n
  int restAngle, upAngle;   // in 2048 steps a turn
};
// Records 0 and 1 (the start gives them the picture paragraphs 4C54, 4FC2).
constexpr std::array<Flipper, 2> flippers{{{2, leftPivot, 88, 0x4C54, 171, -159},
                                           {1, rightPivot, 152, 0x4FC2, 1024 - 171, 1024 + 159}}};

bool flipperPixel(const Flipper& f, int frame, int x, int y) {
  const int angle = f.restAngle + (f.upAngle - f.restAngle) * frame / (flipperFrames - 1);
  const double turn = angle * std::numbers::pi / 1024;
  const Point tip{f.pivot.x + flipperLength * std::lround(16384 * std::cos(turn)) / 16384.0,
                  f.pivot.y + flipperLength * std::lround(16384 * std::sin(turn)) / 16384.0};
  // Round at both ends, 6 pixels thick at the pivot and 3 at the tip.
  const Nearest n = nearestOnSegment(centre(x, y), f.pivot, tip);
  return n.distance <= 6 - 3 * n.along;
}

bool inRect(const Flipper& f, int x, int y) {
  return x >= f.rectX && x < f.rectX + 16 * flipperWords && y >= flipperTop && y < flipperTop + flipperRows;
}

// One frame's picture for the wall mask: the flipper and the fixed walls of
// its rectangle (the copy replaces the mask's bytes there).
std::vector<std::uint8_t> flipperPicture(const Flipper& f, int frame) {
  std::vector<std::uint8_t> bytes(frameBytes, 0);
  for (int row = 0; row < flipperRows; ++row) {
    for (int column = 0; column < 16 * flipperWords; ++column) {
      const int x = f.rectX + column, y = flipperTop + row;
      if (flipperPixel(f, frame, x, y) || (fixedMaterial(x, y) & 2) != 0) {
        bytes[static_cast<std::size_t>(row * 2 * flipperWords + column / 8)] |= static_cast<std::uint8_t>(0x80 >> (column & 7));
      }
    }
  }
  return bytes;
}

// --- The picture -------------------------------------------------------------

// A 5 x 7 font for the lettering.
const char* glyph(char c) {
  switch (c) {
    case '0': return "01110100011001110101110011000101110";
    case '1': return "00100011000010000100001000010001110";
    case '2': return "01110100010000100010001000100011111";
    case '3': return "11111000100010000010000011000101110";
    case '4': return "00010001100101010010111110001000010";
    case '5': return "11111100001111000001000011000101110";
    case '6': return "00110010001000011110100011000101110";
    case '7': return "11111000010001000100010000100001000";
    case '8': return "01110100011000101110100011000101110";
    case '9': return "01110100011000101111000010001001100";
    case 'A': return "01110100011000111111100011000110001";
    case 'B': return "11110100011000111110100011000111110";
    case 'C': return "01110100011000010000100001000101110";
    case 'F': return "11111100001000011110100001000010000";
    case 'G': return "01110100011000010111100011000101111";
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "01110001000010000100001000010001110";
    case 'J': return "00111000100001000010000101001001100";
    case 'K': return "10001100101010011000101001001010001";
    case 'P': return "11110100011000111110100001000010000";
    case 'Q': return "01110100011000110001101011001001101";
    case 'R': return "11110100011000111110101001001010001";
    case 'S': return "01111100001000001110000010000111110";
    case 'T': return "11111001000010000100001000010000100";
    case 'V': return "10001100011000110001100010101000100";
    case 'W': return "10001100011000110101101011010101010";
    case 'X': return "10001100010101000100010101000110001";
    case 'Y': return "10001100010101000100001000010000100";
    case 'Z': return "11111000010001000100010001000011111";
    case 'L': return "10000100001000010000100001000011111";
    case 'U': return "10001100011000110001100011000101110";
    case 'M': return "10001110111010110101100011000110001";
    case 'E': return "11111100001000011110100001000011111";
    case 'N': return "10001110011010110011100011000110001";
    case 'D': return "11110100011000110001100011000111110";
    case 'O': return "01110100011000110001100011000101110";
    default: return "00000000000000000000000000000000000";
  }
}

void letter(std::vector<std::uint8_t>& picture, const char* text, int x, int y, int scale) {
  for (; *text != 0; ++text, x += 6 * scale) {
    const char* bits = glyph(*text);
    for (int row = 0; row < 7 * scale; ++row) {
      for (int column = 0; column < 5 * scale; ++column) {
        if (bits[(row / scale) * 5 + column / scale] == '1') {
          picture[static_cast<std::size_t>((y + row) * width + x + column)] = letterColour;
        }
      }
    }
  }
}

std::vector<std::uint8_t> drawPicture(const DemoLook& look) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(width * height), background);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t& pixel = picture[static_cast<std::size_t>(y * width + x)];
      const std::uint8_t material = fixedMaterial(x, y);
      if (material == bumper) {
        pixel = bumperRing;
        for (const Point b : bumpers) {
          if (insideCircle(centre(x, y), b, bumperRadius - 4)) pixel = bumperCore;
        }
      } else if (material != open) {
        const bool edge = fixedMaterial(x - 1, y) == open || fixedMaterial(x + 1, y) == open ||
                          (y > 0 && fixedMaterial(x, y - 1) == open) || (y + 1 < height && fixedMaterial(x, y + 1) == open);
        pixel = edge ? wallEdge : wallColour;
        if (x >= laneX && y >= plungerStopY) pixel = plungerColour;
      } else if (x >= laneX) {
        pixel = laneColour;
      } else if (y % 48 < 2) {
        pixel = stripeColour;
      }
      for (const Flipper& f : flippers) {
        if (inRect(f, x, y) && flipperPixel(f, 0, x, y)) pixel = flipperColour;
      }
    }
  }
  // The lamps of the rules, colours 101 on (each lamp sets its own colour
  // when lit), in rows across the open playfield.
  for (int n = 0; n < look.lamps; ++n) {
    const Point lamp{double(52 + 28 * (n % 8)), double(128 + 16 * (n / 8))};
    for (int y = int(lamp.y) - 4; y <= int(lamp.y) + 4; ++y) {
      for (int x = int(lamp.x) - 4; x <= int(lamp.x) + 4; ++x) {
        if (insideCircle(centre(x, y), lamp, 3.5) && fixedMaterial(x, y) == open) {
          picture[static_cast<std::size_t>(y * width + x)] = static_cast<std::uint8_t>(101 + n);
        }
      }
    }
  }
  letter(picture, look.title, 103, 318, 3);
  letter(picture, look.subtitle, 123, 346, 2);
  return picture;
}

std::vector<std::uint8_t> colourMap(const DemoLook& look) {
  std::vector<std::uint8_t> colours(768, 0);
  const std::array<std::array<std::uint8_t, 3>, 19> named{{{0, 0, 0},
                                                           {24, 16, 72},
                                                           {196, 196, 220},
                                                           {112, 112, 156},
                                                           {220, 40, 64},
                                                           {252, 200, 60},
                                                           {244, 236, 52},
                                                           {52, 36, 112},
                                                           {252, 120, 200},
                                                           {176, 176, 176},
                                                           {40, 28, 100},
                                                           {252, 252, 252},
                                                           {204, 208, 220},
                                                           {150, 154, 172},
                                                           {88, 92, 112},
                                                           {232, 56, 48},
                                                           {184, 184, 196},
                                                           {252, 168, 24},
                                                           {64, 36, 8}}};
  for (std::size_t i = 0; i < named.size(); ++i) std::memcpy(&colours[3 * i], named[i].data(), 3);
  std::memcpy(&colours[3 * background], look.background.data(), 3);
  return colours;
}

// --- The ball and the plunger ------------------------------------------------

// The ball's picture: 15 x 15 colour indices (0 is not ball), lit from the
// upper left; the program keeps it in a 230-byte block of its own.
constexpr int ballSide = 15;
constexpr std::uint16_t ballParagraph = 0x8460;  // after the large digits' block

std::vector<std::uint8_t> ballPicture() {
  std::vector<std::uint8_t> pixels(230, 0);
  const Point middle{7.5, 7.5}, light{5.0, 5.0};
  for (int y = 0; y < ballSide; ++y) {
    for (int x = 0; x < ballSide; ++x) {
      const Point p = centre(x, y);
      if (!insideCircle(p, middle, 7.3)) continue;
      const double shine = std::hypot(p.x - light.x, p.y - light.y);
      pixels[static_cast<std::size_t>(y * ballSide + x)] =
          shine < 2 ? ballLight : shine < 5 ? ballBright : shine < 8.5 ? ballMid : ballDark;
    }
  }
  return pixels;
}

// The plunger's picture: rows of plungerWidth colour indices at the start of
// paragraph 82E2, its home at row plungerHome of the shooter lane. At rest
// its first three rows are cut off; a full pull moves it 13 rows down.
constexpr int plungerWidth = demoPlungerWidth, plungerRows = demoPlungerRows, plungerX = 296, plungerHome = 553;

std::vector<std::uint8_t> plungerPicture() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(plungerWidth * plungerRows), laneColour);
  for (int y = 3; y < plungerRows; ++y) {
    for (int x = 0; x < plungerWidth; ++x) {
      const bool tip = y < 7 && x >= 2 && x < plungerWidth - 2;
      const bool rod = x >= 7 && x < plungerWidth - 7;
      if (tip || rod) pixels[static_cast<std::size_t>(y * plungerWidth + x)] = tip ? plungerTip : plungerRod;
    }
  }
  return pixels;
}

// --- The score display ------------------------------------------------------

// The large digits the display shows the score in: for each digit and each
// of planes 0 and 2, a run of byte stores (as the game's own pictures are)
// that redraws the digit's cell of 4 byte columns by 14 dot rows, every dot
// lit or unlit, the 5 x 7 glyph two dot rows a glyph row. The block sits at
// image paragraph 8300 (named by the word before routine 531C); its header
// is the stand-in's, the pictures follow its empty one at 1000.
constexpr std::uint16_t digitBlock = 0x8300;
constexpr std::uint16_t digitPictures = 1004, planeTwoTable = 0x7E00;

std::vector<std::uint8_t> digitPicture(char digit, int plane) {
  std::vector<std::uint8_t> stores;
  const char* bits = glyph(digit);
  for (int dotRow = 0; dotRow < 14; ++dotRow) {
    for (int column = 0; column < 4; ++column) {
      // Dot k of the cell's 8: plane 0 holds the even ones, plane 2 the odd.
      const int k = 2 * column + (plane == 2 ? 1 : 0);
      const int x = k - 1;  // glyph column, one dot in from the left
      const bool lit = x >= 0 && x < 5 && bits[(dotRow / 2) * 5 + x] == '1';
      const auto displacement = static_cast<std::uint16_t>(dotRow * 168 + column);
      stores.insert(stores.end(), {0x88, static_cast<std::uint8_t>(lit ? 0xA7 : 0x87),
                                   static_cast<std::uint8_t>(displacement), static_cast<std::uint8_t>(displacement >> 8)});
    }
  }
  stores.push_back(0xC3);
  return stores;
}

void addScoreDisplay(TableBuilder& b) {
  // Font 0 (13 dot rows a glyph) for the messages: digits, then A to Z, each
  // glyph row two dot rows, the glyph one dot in from the cell's left.
  constexpr std::uint16_t font = 0x6200, fontRows = 13;
  const char* const characters = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
  for (std::uint16_t g = 0; characters[g] != 0; ++g) {
    const char* bits = glyph(characters[g]);
    for (std::uint16_t r = 0; r < fontRows; ++r) {
      std::uint8_t row = 0;
      for (int x = 0; x < 5; ++x) {
        if (bits[(r / 2) * 5 + x] == '1') row = static_cast<std::uint8_t>(row | (0x40 >> x));
      }
      b.dataAt(font, static_cast<std::uint16_t>(fontRows * g + r), row);
    }
  }
  b.immb(0x4AFA, 1, dotLit).immb(0x4B01, 1, dotUnlit);
  b.farByte(digitBlock, 140, dotUnlit).farByte(digitBlock, 141, dotLit);
  // Plane 2 has its own table of picture offsets.
  b.farWord(digitBlock, 281, dataRef(planeTwoTable));
  std::uint32_t at = digitPictures;
  for (const int plane : {0, 2}) {
    for (char digit = '0'; digit <= '9'; ++digit) {
      const auto stores = digitPicture(digit, plane);
      const std::uint16_t table = plane == 0 ? 0x7A00 : planeTwoTable;
      b.dataWordAt(table, static_cast<std::uint16_t>(2 * digit), static_cast<std::uint16_t>(at));
      for (const std::uint8_t byte : stores) b.farByte(digitBlock, at++, byte);
    }
  }
}

}  // namespace

// The playfield: masks, slopes, surfaces, bumpers, flippers, the ball's
// place, the picture.
void addDemoPlayfield(TableBuilder& b, const DemoLook& look) {
  // The masks: the three bits of each pixel's material on the playfield;
  // the ramps are empty.
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      std::uint8_t material = fixedMaterial(x, y);
      for (const Flipper& f : flippers) {
        if (inRect(f, x, y) && flipperPixel(f, 0, x, y)) material = flipperSurface;
      }
      if (material != open) b.materialPixel(0, x, y, material);
    }
  }
  // The slope zones, in the bit-2 bytes of the cells without walls.
  const auto [bit0, bit1, bit2] = TableBuilder::levelMasks[0];
  for (std::uint16_t cell = 0; cell < width / 8 * height; ++cell) {
    const std::size_t at = static_cast<std::size_t>(cell);
    if (b.image(bit0 * 16u + at) == 0 && b.image(bit1 * 16u + at) == 0) {
      b.slopeZone(0, cell, zoneAt(cell % 40 * 8, cell / 40));
    }
  }
  b.slopes(0x6A80, {slopeZones.begin(), slopeZones.end()});

  // Surfaces: lively bumpers, firm flippers, dull walls.
  b.surface(2, {.restitution = 640}).surface(6, {.restitution = 448}).surface(7, {.restitution = 320});
  // The bumpers are kickers (material 7), sorted by their boxes' tops; each
  // scores 100 with a sound.
  std::vector<TableBox> kickers;
  for (const Point p : bumpers) {
    kickers.push_back({static_cast<std::uint16_t>(p.x - 16), static_cast<std::uint16_t>(p.y - 16),
                       static_cast<std::uint16_t>(p.x + 16), static_cast<std::uint16_t>(p.y + 16), dataRef(0x7C40)});
  }
  b.boxList(0x0CF3, kickers, 0xFFFF);
  b.dataWord(0x7C40, dataRef(0x7C60)).dataBytes(0x7C42, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  b.dataBytes(0x7C60, {5, 24, 0, 1});

  // The flippers: records 0 (left keys) and 1 (right keys); their pictures
  // at the paragraphs the start gives them.
  for (std::size_t n = 0; n < flippers.size(); ++n) {
    const Flipper& f = flippers[n];
    const auto x0 = static_cast<std::uint16_t>(f.rectX), y0 = static_cast<std::uint16_t>(flipperTop);
    b.flipper(static_cast<int>(n),
              {.type = f.type, .x = x0, .y = y0, .widthWords = flipperWords, .height = flipperRows, .boxX0 = x0,
               .boxX1 = static_cast<std::uint16_t>(x0 + 16 * flipperWords - 1), .boxY0 = y0,
               .boxY1 = static_cast<std::uint16_t>(y0 + flipperRows - 1),
               .referenceX = static_cast<std::uint16_t>(f.pivot.x), .referenceY = static_cast<std::uint16_t>(f.pivot.y),
               .bytesPerFrame = 3 * frameBytes, .heldAcceleration = -24, .releasedAcceleration = 12, .heldLimit = -90,
               .lastFrame = flipperFrames - 1, .lastPosition = 55 * (flipperFrames - 1)});
    for (int frame = 0; frame < flipperFrames; ++frame) {
      const auto picture = flipperPicture(f, frame);
      for (std::size_t i = 0; i < picture.size(); ++i) {
        b.farByte(f.paragraph, static_cast<std::uint32_t>(frame * frameBytes) + static_cast<std::uint32_t>(i), picture[i]);
      }
    }
  }
  b.endFlippers(static_cast<int>(flippers.size()));

  // Sounds: the flipper, the plunger.
  b.dataBytes(0x0C2D, {7, 30, 0, 1}).dataBytes(0x0C3D, {6, 20, 0, 2});
  // The new ball waits and is served at the foot of the plunger lane.
  b.immw(0x0BF7, 4, 295).immw(0x0BFD, 4, 540).immw(0x0CFF, 4, 295).immw(0x0D05, 4, 540).immw(0x0D33, 4, 0);
  b.data(0x2F2A, 255).dataWord(0x2EE0, 295).dataWord(0x2EE2, 540);
  b.dataWord(0x2EE4, static_cast<std::uint16_t>(295 * 1024)).dataWord(0x2EE6, 295 * 1024 >> 16);
  b.dataWord(0x2EE8, static_cast<std::uint16_t>(540 * 1024)).dataWord(0x2EEA, 540 * 1024 >> 16);

  // The ball's and the plunger's pictures, the score display's digits.
  b.extendImage(std::size_t{ballParagraph} * 16 + 230);
  addScoreDisplay(b);
  const auto ball = ballPicture();
  for (std::size_t i = 0; i < ball.size(); ++i) b.farByte(ballParagraph, static_cast<std::uint32_t>(i), ball[i]);
  const auto plunger = plungerPicture();
  for (std::size_t i = 0; i < plunger.size(); ++i) b.farByte(0x82E2, static_cast<std::uint32_t>(i), plunger[i]);
  b.immw(0x65E9, 1, plungerWidth).immw(0x6660, 1, plungerRows);
  b.immw(0x662A, 1, static_cast<std::uint16_t>(2772 + 84 * plungerHome + plungerX / 4));

  // The picture in four strips of 144 rows.
  const auto picture = drawPicture(look);
  const auto colours = colourMap(look);
  constexpr std::array<std::uint16_t, 4> strips{0x5224, 0x5947, 0x617B, 0x6A9C};
  for (std::size_t s = 0; s < strips.size(); ++s) {
    const std::vector<std::uint8_t> rows(picture.begin() + static_cast<std::ptrdiff_t>(s * stripRows * width),
                                         picture.begin() + static_cast<std::ptrdiff_t>((s + 1) * stripRows * width));
    const auto strip = chunkyPicture(width, stripRows, rows, colours);
    for (std::size_t i = 0; i < strip.size(); ++i) b.farByte(strips[s], static_cast<std::uint32_t>(i), strip[i]);
  }

  // The segments of the program as its relocations name them (the layout
  // reader splits the program by them).
  const std::array<std::uint16_t, 22> segments{0x0010, static_cast<std::uint16_t>(b.dataStart() / 16), 0x29B5, 0x2B00, 0x2F94, 0x358C, 0x3B74,
                                                   0x4114, 0x46B4, 0x4C54, 0x4EB6, 0x4FC2, 0x5224, 0x5947,
                                                   0x617B, 0x6A9C, 0x7194, 0x7734, 0x7CD4, 0x8274, 0x82E2,
                                                   ballParagraph};
  // (Carnival keeps the list at F000, the other layouts past their routines.)
  const std::uint16_t list = b.translation().identity() ? 0xF000 : 0xFF00;
  for (std::size_t i = 0; i < segments.size(); ++i) {
    const auto offset = static_cast<std::uint16_t>(list + 2 * i);
    b.ownCodeWord(offset, b.translation().segment(segments[i])).relocation(offset, 0x0010);
  }
}

std::vector<std::uint8_t> demoCarnival() {
  TableBuilder b = carnivalForPhysics();
  addDemoPlayfield(b, {});
  return b.build();
}

std::vector<std::uint8_t> demoCarnivalGame() {
  TableBuilder b = carnivalForPhysics(TableBuilder(TableTranslation::carnival()));
  // The rules' data first: the playfield's own kickers, sounds and ball
  // places replace the rules' stand-in ones.
  addCarnivalRules(b);
  addDemoPlayfield(b, {});
  // Where the rules meet this playfield (the ball's centre). The shooter
  // lane above the resting ball ends the plunger's launches; the lanes lie
  // between the top walls; the holes and gates where the ball passes. The
  // demo table has no ramps: no level switches, and no centre hole, which
  // would lift the ball onto them.
  b.boxList(0x0D9B,
            {{292, 130, 319, 420, routineRef(0x25C2)}, {250, 6, 319, 60, routineRef(0x2264)}, {60, 70, 100, 110, routineRef(0x26CE)},
             {104, 70, 117, 110, routineRef(0x272B)}, {124, 70, 168, 110, routineRef(0x2788)}, {176, 70, 220, 110, routineRef(0x27E5)},
             {14, 200, 40, 230, routineRef(0x16B6)}, {250, 200, 285, 230, routineRef(0x18AF)}, {120, 150, 172, 165, routineRef(0x26CA)},
             {14, 300, 80, 320, routineRef(0x1B29)}, {14, 110, 45, 135, routineRef(0x1CDA)}, {230, 300, 270, 325, routineRef(0x2299)}},
            0);
  // The bank's three targets on the upper walls and the spinner on the
  // lowest bumper's top.
  b.boxList(0x0D71,
            {{1, 1, 60, 60, routineRef(0x13AE)}, {240, 1, 319, 60, routineRef(0x142E)}, {1, 100, 12, 300, routineRef(0x14AE)}, {130, 250, 162, 262, routineRef(0x134C)}},
            0);
  b.boxList(0x0F17, {}, 0xFFFF, false).boxList(0x0EC5, {}, 0xFFFF, false);
  addTableCode(b);
  return b.build();
}

}  // namespace lumen::test
