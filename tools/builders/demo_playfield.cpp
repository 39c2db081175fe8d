#include "tools/builders/demo_playfield.h"

#include <array>
#include <cmath>
#include <numbers>
#include <stdexcept>

#include "tools/builders/iff_builder.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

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

void setColour(std::vector<std::uint8_t>& colours, std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  colours.at(3u * index) = r;
  colours.at(3u * index + 1) = g;
  colours.at(3u * index + 2) = b;
}

void setColours(std::vector<std::uint8_t>& colours, std::initializer_list<NamedColour> named) {
  for (const NamedColour& c : named) setColour(colours, c.index, c.r, c.g, c.b);
}

std::vector<std::uint8_t> sharedColourMap() {
  std::vector<std::uint8_t> colours(768, 0);
  setColour(colours, ballLight, 252, 252, 252);
  setColour(colours, ballBright, 204, 208, 220);
  setColour(colours, ballMid, 150, 154, 172);
  setColour(colours, ballDark, 88, 92, 112);
  setColour(colours, plungerTip, 232, 56, 48);
  setColour(colours, plungerRod, 184, 184, 196);
  setColour(colours, dotLit, 252, 168, 24);
  setColour(colours, dotUnlit, 64, 36, 8);
  return colours;
}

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
    case 'D': return "11110100011000110001100011000111110";
    case 'E': return "11111100001000011110100001000011111";
    case 'F': return "11111100001000011110100001000010000";
    case 'G': return "01110100011000010111100011000101111";
    case 'H': return "10001100011000111111100011000110001";
    case 'I': return "01110001000010000100001000010001110";
    case 'J': return "00111000100001000010000101001001100";
    case 'K': return "10001100101010011000101001001010001";
    case 'L': return "10000100001000010000100001000011111";
    case 'M': return "10001110111010110101100011000110001";
    case 'N': return "10001110011010110011100011000110001";
    case 'O': return "01110100011000110001100011000101110";
    case 'P': return "11110100011000111110100001000010000";
    case 'Q': return "01110100011000110001101011001001101";
    case 'R': return "11110100011000111110101001001010001";
    case 'S': return "01111100001000001110000010000111110";
    case 'T': return "11111001000010000100001000010000100";
    case 'U': return "10001100011000110001100011000101110";
    case 'V': return "10001100011000110001100010101000100";
    case 'W': return "10001100011000110101101011010101010";
    case 'X': return "10001100010101000100010101000110001";
    case 'Y': return "10001100010101000100001000010000100";
    case 'Z': return "11111000010001000100010001000011111";
    default: return "00000000000000000000000000000000000";
  }
}

void letter(std::vector<std::uint8_t>& picture, const char* text, int x, int y, int scale, std::uint8_t colour) {
  for (; *text != 0; ++text, x += 6 * scale) {
    const char* bits = glyph(*text);
    for (int row = 0; row < 7 * scale; ++row) {
      for (int column = 0; column < 5 * scale; ++column) {
        if (bits[(row / scale) * 5 + column / scale] == '1') {
          picture.at(static_cast<std::size_t>((y + row) * playfieldWidth + x + column)) = colour;
        }
      }
    }
  }
}

// --- Masks, slopes and covers -------------------------------------------------------

void addLevelMasks(TableBuilder& b, int level, const MaterialAt& material) {
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int x = 0; x < playfieldWidth; ++x) {
      if (const std::uint8_t m = material(x, y); m != openSurface) b.materialPixel(level, x, y, m);
    }
  }
}

void addSlopeZones(TableBuilder& b, int level, const ZoneAt& zone) {
  const auto [bit0, bit1, bit2] = TableBuilder::levelMasks.at(static_cast<std::size_t>(level));
  static_cast<void>(bit2);
  const std::size_t first0 = std::size_t{b.translation().segment(bit0)} * 16;
  const std::size_t first1 = std::size_t{b.translation().segment(bit1)} * 16;
  for (std::uint16_t cell = 0; cell < playfieldWidth / 8 * playfieldHeight; ++cell) {
    if (b.image(first0 + cell) == 0 && b.image(first1 + cell) == 0) {
      b.slopeZone(level, cell, zone(cell % 40 * 8, cell / 40));
    }
  }
}

void addCover(TableBuilder& b, int level, const CoveredAt& covered) {
  // Level 0's mask lies at 0x0580 in the segment named 2F94, level 1's at
  // 0x0480 in the one named 358C; the start moves each to rows of 42 bytes.
  const std::uint16_t paragraph = level == 0 ? 0x2F94 : 0x358C;
  const std::uint32_t start = level == 0 ? 0x0580 : 0x0480;
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int column = 0; column < playfieldWidth / 8; ++column) {
      std::uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        if (covered(8 * column + bit, y)) byte = static_cast<std::uint8_t>(byte | (0x80 >> bit));
      }
      if (byte != 0) b.farByte(paragraph, start + static_cast<std::uint32_t>(40 * y + column), byte);
    }
  }
}

// --- Flippers -----------------------------------------------------------------------------

bool flipperPixel(const FlipperShape& f, int frame, int x, int y) {
  const int angle = f.restAngle + (f.upAngle - f.restAngle) * frame / (f.frames - 1);
  const double turn = angle * std::numbers::pi / 1024;
  const Point tip{f.pivot.x + f.length * std::lround(16384 * std::cos(turn)) / 16384.0,
                  f.pivot.y + f.length * std::lround(16384 * std::sin(turn)) / 16384.0};
  const Nearest n = nearestOnSegment(centre(x, y), f.pivot, tip);
  return n.distance <= f.radius - f.radius / 2 * n.along;
}

bool inFlipperRect(const FlipperShape& f, int x, int y) {
  return x >= f.rectX && x < f.rectX + 16 * f.widthWords && y >= f.rectY && y < f.rectY + f.rows;
}

namespace {

// One frame's picture for the wall mask: the flipper and the fixed walls of
// its rectangle (the copy replaces the mask's bytes there).
std::vector<std::uint8_t> flipperPicture(const FlipperShape& f, int frame, const MaterialAt& material) {
  const int rowBytes = 2 * f.widthWords;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(rowBytes * f.rows), 0);
  for (int row = 0; row < f.rows; ++row) {
    for (int column = 0; column < 16 * f.widthWords; ++column) {
      const int x = f.rectX + column, y = f.rectY + row;
      if (flipperPixel(f, frame, x, y) || (material(x, y) & 2) != 0) {
        bytes[static_cast<std::size_t>(row * rowBytes + column / 8)] |= static_cast<std::uint8_t>(0x80 >> (column & 7));
      }
    }
  }
  return bytes;
}

}  // namespace

void addFlippers(TableBuilder& b, std::span<const FlipperShape> flippers, const MaterialAt& material) {
  // Where the start moves the pictures of records 0, 1 and 2, and how much
  // room each has before the next picture block.
  constexpr std::array<std::uint16_t, 3> paragraphs{0x4C54, 0x4FC2, 0x4EB6};
  constexpr std::array<std::size_t, 3> room{0x4EB6 - 0x4C54, 0x5224 - 0x4FC2, 0x4FC2 - 0x4EB6};
  if (flippers.size() > paragraphs.size()) throw std::logic_error("the start moves the pictures of three flippers only");
  for (std::size_t n = 0; n < flippers.size(); ++n) {
    const FlipperShape& f = flippers[n];
    const int frameBytes = 2 * f.widthWords * f.rows;
    if (static_cast<std::size_t>(frameBytes * f.frames) > 16 * room[n]) throw std::logic_error("flipper pictures too large");
    for (int y = f.rectY; y < f.rectY + f.rows; ++y) {
      for (int x = f.rectX; x < f.rectX + 16 * f.widthWords; ++x) {
        if (flipperPixel(f, 0, x, y)) b.materialPixel(0, x, y, flipperSurface);
      }
    }
    const auto x0 = static_cast<std::uint16_t>(f.rectX), y0 = static_cast<std::uint16_t>(f.rectY);
    b.flipper(static_cast<int>(n),
              {.type = f.type, .x = x0, .y = y0, .widthWords = static_cast<std::uint16_t>(f.widthWords),
               .height = static_cast<std::uint16_t>(f.rows), .boxX0 = x0,
               .boxX1 = static_cast<std::uint16_t>(x0 + 16 * f.widthWords - 1), .boxY0 = y0,
               .boxY1 = static_cast<std::uint16_t>(y0 + f.rows - 1),
               .referenceX = static_cast<std::uint16_t>(f.pivot.x), .referenceY = static_cast<std::uint16_t>(f.pivot.y),
               .bytesPerFrame = static_cast<std::uint16_t>(3 * frameBytes), .heldAcceleration = f.heldAcceleration,
               .releasedAcceleration = f.releasedAcceleration, .heldLimit = f.heldLimit,
               .lastFrame = static_cast<std::int16_t>(f.frames - 1),
               .lastPosition = static_cast<std::int16_t>(55 * (f.frames - 1))});
    for (int frame = 0; frame < f.frames; ++frame) {
      const auto picture = flipperPicture(f, frame, material);
      for (std::size_t i = 0; i < picture.size(); ++i) {
        b.farByte(paragraphs[n], static_cast<std::uint32_t>(frame * frameBytes) + static_cast<std::uint32_t>(i), picture[i]);
      }
    }
  }
  b.endFlippers(static_cast<int>(flippers.size()));
}

// --- The picture and the shared parts ----------------------------------------------------

void addPicture(TableBuilder& b, const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& colours) {
  constexpr int stripRows = 144;
  // Each strip ends where the next begins (the fourth where the playfield's
  // bit-2 mask does); a picture that packs badly would run into it.
  constexpr std::array<std::uint16_t, 5> strips{0x5224, 0x5947, 0x617B, 0x6A9C, 0x7194};
  for (std::size_t s = 0; s + 1 < strips.size(); ++s) {
    const std::vector<std::uint8_t> rows(picture.begin() + static_cast<std::ptrdiff_t>(s * stripRows * playfieldWidth),
                                         picture.begin() + static_cast<std::ptrdiff_t>((s + 1) * stripRows * playfieldWidth));
    const auto strip = chunkyPicture(playfieldWidth, stripRows, rows, colours);
    if (strip.size() > 16u * (strips[s + 1] - strips[s])) throw std::logic_error("a picture strip does not fit its place");
    for (std::size_t i = 0; i < strip.size(); ++i) b.farByte(strips[s], static_cast<std::uint32_t>(i), strip[i]);
  }
}

namespace {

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

// The plunger's picture: at rest its first three rows are cut off; a full
// pull moves it 13 rows down.
std::vector<std::uint8_t> plungerPicture() {
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(demoPlungerWidth * demoPlungerRows), plungerBack);
  for (int y = 3; y < demoPlungerRows; ++y) {
    for (int x = 0; x < demoPlungerWidth; ++x) {
      const bool tip = y < 7 && x >= 2 && x < demoPlungerWidth - 2;
      const bool rod = x >= 7 && x < demoPlungerWidth - 7;
      if (tip || rod) pixels[static_cast<std::size_t>(y * demoPlungerWidth + x)] = tip ? plungerTip : plungerRod;
    }
  }
  return pixels;
}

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

void addSharedParts(TableBuilder& b, const ShooterLane& lane) {
  // The new ball waits and is served at the foot of the plunger lane.
  const auto x = static_cast<std::uint16_t>(lane.ballX), y = static_cast<std::uint16_t>(lane.ballY);
  b.immw(0x0BF7, 4, x).immw(0x0BFD, 4, y).immw(0x0CFF, 4, x).immw(0x0D05, 4, y).immw(0x0D33, 4, 0);
  b.data(0x2F2A, 255).dataWord(0x2EE0, x).dataWord(0x2EE2, y);
  const std::uint32_t x32 = std::uint32_t{x} * 1024, y32 = std::uint32_t{y} * 1024;
  b.dataWord(0x2EE4, static_cast<std::uint16_t>(x32)).dataWord(0x2EE6, static_cast<std::uint16_t>(x32 >> 16));
  b.dataWord(0x2EE8, static_cast<std::uint16_t>(y32)).dataWord(0x2EEA, static_cast<std::uint16_t>(y32 >> 16));

  // The ball's and the plunger's pictures, the score display's digits.
  b.extendImage(std::size_t{ballParagraph} * 16 + 230);
  addScoreDisplay(b);
  const auto ball = ballPicture();
  for (std::size_t i = 0; i < ball.size(); ++i) b.farByte(ballParagraph, static_cast<std::uint32_t>(i), ball[i]);
  const auto plunger = plungerPicture();
  for (std::size_t i = 0; i < plunger.size(); ++i) b.farByte(0x82E2, static_cast<std::uint32_t>(i), plunger[i]);
  b.immw(0x65E9, 1, demoPlungerWidth).immw(0x6660, 1, demoPlungerRows);
  b.immw(0x662A, 1, static_cast<std::uint16_t>(2772 + 84 * lane.plungerHome + lane.plungerX / 4));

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

}  // namespace lumen::test
