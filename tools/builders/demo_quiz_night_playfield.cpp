#include "tools/builders/demo_quiz_night_playfield.h"

#include <array>
#include <cmath>
#include <numbers>
#include <vector>

#include "tools/builders/demo_flow_data.h"
#include "tools/builders/demo_playfield.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// Colours of the picture (the ball's, the plunger's and the display's are
// the shared ones; lamp n is colour 100 + n).
enum Colour : std::uint8_t { background = 1, wallColour, wallLight, wallShadow, bumperCore, bumperRing,
                             laneColour = plungerBack, letterColour = 8, slingColour, slingFace,
                             flipperColour = 19, flipperEdge, saucerHole, lidColour, leftLaneColour, wheelHub,
                             rayColour };
constexpr std::uint8_t lampColour(int lamp) { return static_cast<std::uint8_t>(100 + lamp); }

// --- The table's shape ------------------------------------------------------

constexpr Point leftPivot{96, 502}, rightPivot{196, 502};
constexpr int laneWallX = 286, laneX = 292, plungerStopY = 560;
// The left lane (the wheel hole at its foot, its inner wall with the mouth
// the two left targets guard, the roof that turns the ball out at its top).
constexpr int leftLaneWall = 23, leftLaneEnd = 29, mouthTop = 264, mouthBottom = 304, upperWallTop = 215,
              laneFloor = 546;
// The lid across the lane above the held ball (the rules open and close it).
constexpr int lidTop = 514, lidBottom = 519;
constexpr std::array<Point, 3> bumpers{{{196, 118}, {250, 128}, {222, 176}}};
constexpr double bumperRadius = 13;
constexpr Point saucer{111, 241};
// The prize wheel's lamps, drawn round this point between the slingshots.
constexpr Point wheel{146, 395};
// The guides from the lane walls to the flippers' pivots, the slingshots on
// them.
constexpr Point leftGuideTop{28, 446}, rightGuideTop{264, 446};
constexpr std::array<Point, 3> leftSling{{{29, 380}, {29, 446}, {80, 488}}};
constexpr std::array<Point, 3> rightSling{{{263, 380}, {263, 446}, {212, 488}}};
// The two standing targets of the pair on the shooter lane's wall.
constexpr std::array<int, 2> standupTops{202, 242};
constexpr int standupRows = 21;

// A drop target: a bar of 16 rows inside its picture's bytes, about this
// column (the pair in the middle, the pair at the left lane's mouth).
constexpr std::array<int, 4> targetColumns{140, 140, 36, 36};
Point targetTop(int i) {
  return {double(targetColumns[static_cast<std::size_t>(i)]), double(quizNightTargets[i].at / 40 + 3)};
}
bool inTarget(int i, Point p) {
  const Point top = targetTop(i);
  return distanceToSegment(p, top, {top.x, top.y + 10}) <= 3;
}

bool inTriangle(Point p, const std::array<Point, 3>& t) {
  const auto side = [&p](Point a, Point b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
  const double s0 = side(t[0], t[1]), s1 = side(t[1], t[2]), s2 = side(t[2], t[0]);
  return (s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0);
}

// A guide from its top to a flipper's pivot, and the apron below it.
bool onGuide(Point p, Point top, Point pivot) {
  const Point bottom{pivot.x, playfieldHeight}, corner{top.x, playfieldHeight};
  return distanceToSegment(p, top, pivot) <= 6 || inTriangle(p, {top, pivot, bottom}) || inTriangle(p, {top, bottom, corner});
}

// Which of the rules' moving walls stand: the drop targets (bit i down) and
// the lid.
struct Movable {
  unsigned targetsDown = 0;
  bool lidOpen = false;
};

std::uint8_t material(int x, int y, Movable movable) {
  const Point p = centre(x, y);
  if (x < 3 || x >= 318 || y < 4) return wallSurface;
  if (x < 56 && y < 56 && !insideCircle(p, {56, 56}, 50)) return wallSurface;
  if (x > 258 && y < 62 && !insideCircle(p, {258, 62}, 56)) return wallSurface;
  // The shooter lane.
  if (x >= laneWallX && x < laneX && y >= 120) return wallSurface;
  if (insideCircle(p, {laneWallX + 3, 120}, 3)) return wallSurface;
  if (x >= laneX && y >= plungerStopY) return wallSurface;
  if (x >= 264 && x < laneX && y >= 380 - (x - 264) * 40 / 27) return wallSurface;
  for (const int top : standupTops) {
    if (x >= laneWallX - 4 && x < laneWallX && y >= top && y < top + standupRows) return wallSurface;
  }
  // The left lane: its roof, its inner wall with the mouth, its floor, the
  // lid.
  if (x < 45 && y >= 110 + x && y < 200 - x) return wallSurface;
  if (x >= leftLaneWall && x < leftLaneEnd && ((y >= upperWallTop && y < mouthTop) || y >= mouthBottom)) return wallSurface;
  if (x < leftLaneEnd && y >= laneFloor) return wallSurface;
  if (!movable.lidOpen && x < leftLaneWall && y >= lidTop && y <= lidBottom) return wallSurface;
  for (int i = 0; i < 4; ++i) {
    if ((movable.targetsDown & (1u << i)) == 0 && inTarget(i, p)) return wallSurface;
  }
  for (const Point b : bumpers) {
    if (insideCircle(p, b, bumperRadius)) return bumperSurface;
  }
  if (inTriangle(p, leftSling) || inTriangle(p, rightSling)) return slingSurface;
  if (onGuide(p, leftGuideTop, leftPivot) || onGuide(p, rightGuideTop, rightPivot)) return wallSurface;
  return openSurface;
}

// The table as it starts: every target up, the lid closed.
std::uint8_t fixedMaterial(int x, int y) { return material(x, y, {}); }

// The slope: down everywhere; above the guides a little toward the middle;
// in the left lane gently, so that the wheel's release climbs to its roof.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 4> slopeZones{{{0, 16}, {3, 15}, {-3, 15}, {0, 8}}};
std::uint8_t zoneAt(int cellX, int y) {
  if (cellX < leftLaneWall + 1 && y >= 190) return 3;
  if (y < 340 || y >= 440 || cellX >= laneWallX) return 0;
  return cellX < 146 ? 1 : 2;
}

constexpr std::array<FlipperShape, 2> flippers{{{.type = 2, .pivot = leftPivot, .rectX = 88, .rectY = 476, .widthWords = 4,
                                                 .rows = 54, .restAngle = 171, .upAngle = -159},
                                                {.type = 1, .pivot = rightPivot, .rectX = 152, .rectY = 476, .widthWords = 4,
                                                 .rows = 54, .restAngle = 1024 - 171, .upAngle = 1024 + 159}}};

// --- The pictures the rules patch into the masks ------------------------------

// `rows` rows of `width` bytes of a wall mask from byte `at` on, as the
// rules' patches copy them (the next row 40 bytes further).
std::vector<std::uint8_t> wallBytes(const MaterialAt& m, std::uint16_t at, int width, int rows) {
  std::vector<std::uint8_t> bytes;
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < width; ++c) {
      std::uint8_t byte = 0;
      for (int bit = 0; bit < 8; ++bit) {
        const int x = (at % 40 + c) * 8 + bit, y = at / 40 + r;
        if ((m(x, y) & 2) != 0) byte = static_cast<std::uint8_t>(byte | (0x80 >> bit));
      }
      bytes.push_back(byte);
    }
  }
  return bytes;
}

// A picture with its rows `stride` bytes apart in Quiz Night's data.
void ownPicture(TableBuilder& b, std::uint16_t from, int width, int stride, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto row = static_cast<int>(i) / width, column = static_cast<int>(i) % width;
    b.ownData(static_cast<std::uint16_t>(from + row * stride + column), bytes[i]);
  }
}

void maskPictures(TableBuilder& b) {
  // Each drop target up (a wall) and down (open).
  for (int i = 0; i < 4; ++i) {
    const QuizNightTarget& t = quizNightTargets[i];
    const auto down = [i](int x, int y) { return material(x, y, {.targetsDown = 1u << i}); };
    ownPicture(b, t.up, t.width, t.width, wallBytes(fixedMaterial, t.at, t.width, quizNightTargetRows));
    ownPicture(b, t.down, t.width, t.width, wallBytes(down, t.at, t.width, quizNightTargetRows));
  }
  // The lid: closed for a new ball (and once the ball is on its way up the
  // lane), open when the wheel hole takes the ball.
  const auto open = [](int x, int y) { return material(x, y, {.lidOpen = true}); };
  ownPicture(b, 0x6624, 4, 12, wallBytes(fixedMaterial, 0x4FD8, 4, 14));
  ownPicture(b, 0x6574, 4, 12, wallBytes(open, 0x4FD8, 4, 14));
  // The shooter lane's gate is its wall either way; the ramps' gates have
  // no ramps to close here.
  ownPicture(b, 0x6230, 2, 2, wallBytes(fixedMaterial, 0x2FCB, 2, 34));
  ownPicture(b, 0x6280, 2, 2, wallBytes(fixedMaterial, 0x2FCB, 2, 34));
  const auto noWalls = [](int, int) { return openSurface; };
  for (const std::uint16_t from : {0x6484, 0x6394}) ownPicture(b, from, 4, 12, wallBytes(noWalls, 0x198E, 4, 20));
  for (const std::uint16_t from : {0x6190, 0x61E0}) ownPicture(b, from, 3, 3, wallBytes(noWalls, 0x0F00, 3, 25));
}

// --- Where the rules meet the shape (the ball's centre, or its contact) ------

TableBox box(int x0, int y0, int x1, int y1, Word word) {
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), static_cast<std::uint16_t>(x1),
          static_cast<std::uint16_t>(y1), word};
}

void boxes(TableBuilder& b) {
  // Zones: the shooter lane (its foot lets the plunger launch again) and its
  // exit; the orbit along the top, right half then left; the passes down
  // the left lane, the lid's zone and the wheel hole at its foot (the held
  // ball waits inside it, so that its release does not take it again); the
  // award saucer; the question lanes above the bumpers and beside them. (A
  // box whose x0 is 0 would end the list.)
  b.boxList(0x0D9B,
            {box(292, 470, 319, 575, 0x10B7), box(292, 130, 319, 469, 0x10AD), box(250, 4, 319, 60, 0x1077),
             box(170, 4, 240, 45, 0x19BD), box(70, 4, 140, 45, 0x18D6), box(1, 250, 31, 330, 0x1A66),
             box(1, 340, 31, 420, 0x1A67), box(1, 430, 31, 470, 0x10A9), box(1, 480, 31, 575, 0x1219),
             box(100, 230, 122, 252, 0x1587), box(150, 60, 185, 95, 0x1713), box(264, 80, 285, 120, 0x1768)},
            0);
  // Contacts: the four drop targets, the pair's two standing targets, the
  // slingshots and the bumpers.
  std::vector<TableBox> contacts;
  const std::array<std::uint16_t, 4> targetRoutines{0x0DEB, 0x0E2B, 0x0EA1, 0x0EE1};
  for (int i = 0; i < 4; ++i) {
    const Point top = targetTop(i);
    contacts.push_back(box(int(top.x) - 7, int(top.y) - 5, int(top.x) + 7, int(top.y) + 14, targetRoutines[i]));
  }
  contacts.push_back(box(laneWallX - 10, standupTops[0] - 2, laneWallX, standupTops[0] + standupRows + 1, 0x0F57));
  contacts.push_back(box(laneWallX - 10, standupTops[1] - 2, laneWallX, standupTops[1] + standupRows + 1, 0x0F95));
  contacts.push_back(box(29, 378, 82, 490, 0x1CD9));
  contacts.push_back(box(210, 378, 263, 490, 0x1CF4));
  const std::array<std::uint16_t, 3> bumperRoutines{0x1D0F, 0x1D2A, 0x1D5E};
  for (std::size_t i = 0; i < bumpers.size(); ++i) {
    const Point c = bumpers[i];
    contacts.push_back(box(int(c.x) - 17, int(c.y) - 17, int(c.x) + 17, int(c.y) + 17, bumperRoutines[i]));
  }
  b.boxList(0x0D71, contacts, 0);

  // Kickers, each list by its boxes' tops: the bumpers (material 7) score
  // 100, the slingshots (material 3) 50, with the same sound.
  std::vector<TableBox> kickers;
  for (const Point c : bumpers) kickers.push_back(box(int(c.x) - 16, int(c.y) - 16, int(c.x) + 16, int(c.y) + 16, dataRef(0x7C40)));
  b.boxList(0x0CF3, kickers, 0xFFFF);
  b.boxList(0x0D1B, {box(29, 378, 82, 490, dataRef(0x7C4E)), box(210, 378, 263, 490, dataRef(0x7C4E))}, 0xFFFF);
  b.dataWord(0x7C40, dataRef(0x7C60)).dataBytes(0x7C42, digits(100));
  b.dataWord(0x7C4E, dataRef(0x7C60)).dataBytes(0x7C50, digits(50));
  b.dataBytes(0x7C60, {5, 24, 0, 1});
}

// --- The picture ---------------------------------------------------------------

std::uint8_t& at(std::vector<std::uint8_t>& picture, int x, int y) {
  return picture.at(static_cast<std::size_t>(y * playfieldWidth + x));
}

template <class Inside>
void fill(std::vector<std::uint8_t>& picture, int x0, int y0, int x1, int y1, std::uint8_t colour, Inside inside) {
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) {
      if (inside(centre(x, y)) && fixedMaterial(x, y) == openSurface) at(picture, x, y) = colour;
    }
  }
}

void disc(std::vector<std::uint8_t>& picture, Point c, double r, std::uint8_t colour) {
  fill(picture, int(c.x - r) - 1, int(c.y - r) - 1, int(c.x + r) + 1, int(c.y + r) + 1, colour,
       [c, r](Point p) { return insideCircle(p, c, r); });
}

std::uint8_t wallShade(int x, int y, std::uint8_t m) {
  const auto open = [](int u, int v) {
    return u >= 0 && v >= 0 && u < playfieldWidth && v < playfieldHeight && fixedMaterial(u, v) == openSurface;
  };
  if (m == slingSurface) return open(x - 1, y) || open(x + 1, y) ? slingFace : slingColour;
  // Lit from the upper left: faces toward it bright, faces away dark.
  if (open(x - 1, y - 1) || open(x, y - 1) || open(x - 1, y)) return wallLight;
  if (open(x + 1, y + 1) || open(x, y + 1) || open(x + 1, y)) return wallShadow;
  return wallColour;
}

void drawShape(std::vector<std::uint8_t>& picture) {
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int x = 0; x < playfieldWidth; ++x) {
      std::uint8_t& pixel = at(picture, x, y);
      const Point p = centre(x, y);
      const std::uint8_t m = fixedMaterial(x, y);
      if (m == bumperSurface) {
        pixel = bumperRing;
        for (const Point b : bumpers) {
          if (insideCircle(p, b, bumperRadius - 4)) pixel = bumperCore;
        }
      } else if (m != openSurface) {
        pixel = wallShade(x, y, m);
        if (x >= laneX && y >= plungerStopY) pixel = laneColour;
        if (x < leftLaneWall && y >= lidTop && y <= lidBottom) pixel = lidColour;
      } else if (x >= laneX) {
        pixel = laneColour;
      } else if (x < leftLaneWall && y >= 180) {
        pixel = leftLaneColour;
      } else {
        // Rays from the wheel, as on a quiz show's floor.
        const double turn = std::atan2(p.y - wheel.y, p.x - wheel.x) * 16 / std::numbers::pi;
        pixel = static_cast<int>(std::floor(turn)) % 2 == 0 ? background : rayColour;
      }
      for (const FlipperShape& f : flippers) {
        if (inFlipperRect(f, x, y) && flipperPixel(f, 0, x, y)) {
          pixel = flipperPixel(f, 0, x - 1, y - 1) && flipperPixel(f, 0, x + 1, y + 1) ? flipperColour : flipperEdge;
        }
      }
      // The drop targets and the standing targets in their lamps' colours:
      // lit while they stand, dark once down.
      for (int i = 0; i < 4; ++i) {
        if (inTarget(i, p)) pixel = lampColour(7 + i);
      }
      for (int k = 0; k < 2; ++k) {
        if (x >= laneWallX - 4 && x < laneWallX && y >= standupTops[k] && y < standupTops[k] + standupRows) {
          pixel = lampColour(2 + k);
        }
      }
    }
  }
}

void drawLamps(std::vector<std::uint8_t>& picture) {
  // The wheel: eight places round a hub (lamp 27, the final award).
  for (int place = 0; place < 8; ++place) {
    fill(picture, 106, 355, 186, 435, lampColour(19 + place), [place](Point p) {
      const double r = std::hypot(p.x - wheel.x, p.y - wheel.y);
      double a = std::atan2(p.y - wheel.y, p.x - wheel.x) / (2 * std::numbers::pi) * 8 + 2;
      a -= 8 * std::floor(a / 8);
      return r >= 17 && r <= 36 && a >= place + 0.08 && a <= place + 0.92;
    });
  }
  disc(picture, wheel, 14, wheelHub);
  disc(picture, wheel, 10, lampColour(27));
  letter(picture, "Q", 144, 392, 1, letterColour);
  // The award saucer: its rim is lamp 6, below it the windows of lamps 4,
  // 5 and 12.
  disc(picture, saucer, 12, lampColour(6));
  disc(picture, saucer, 8, saucerHole);
  for (int k = 0; k < 3; ++k) disc(picture, {double(96 + 15 * k), 272}, 4, lampColour(std::array{4, 5, 12}[k]));
  // The questions: set 1 on the left, set 2 on the right; lamp 17 points
  // to the lane when a set is ready, lamp 16 rewards the first set.
  for (int k = 0; k < 3; ++k) {
    disc(picture, {62, double(322 + 18 * k)}, 6, lampColour(13 + k));
    disc(picture, {230, double(322 + 18 * k)}, 6, lampColour(28 + k));
    letter(picture, "Q", 60, 319 + 18 * k, 1, letterColour);
    letter(picture, "Q", 228, 319 + 18 * k, 1, letterColour);
  }
  fill(picture, 44, 276, 64, 294, lampColour(17), [](Point p) { return p.x >= 46 && std::abs(p.y - 285) <= (p.x - 46) / 2; });
  disc(picture, {146, 286}, 5, lampColour(16));
  // The pair's award (lamp 18) beside its targets, the pass milestone (11)
  // and the extra ball (31).
  fill(picture, 258, 226, 276, 244, lampColour(18), [](Point p) { return p.x <= 274 && std::abs(p.y - 235) <= (274 - p.x) / 2; });
  disc(picture, {205, 60}, 5, lampColour(11));
  disc(picture, {146, 546}, 7, lampColour(31));
  disc(picture, {146, 470}, 4, lampColour(1));
  // The mode (32) and the multipliers 2, 3, 4, 5, 6 and 10 (33 to 38).
  disc(picture, {146, 440}, 4, lampColour(32));
  const char* const multipliers[] = {"2", "3", "4", "5", "6", "10"};
  for (int k = 0; k < 6; ++k) {
    const int x = 94 + 18 * k;
    fill(picture, x, 449, x + 13, 456, lampColour(33 + k), [](Point) { return true; });
    letter(picture, multipliers[k], k == 5 ? x + 1 : x + 4, 459, 1, letterColour);
  }
}

std::vector<std::uint8_t> drawPicture() {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(playfieldWidth * playfieldHeight), background);
  drawShape(picture);
  drawLamps(picture);
  letter(picture, "QUIZ NIGHT", 86, 302, 2, letterColour);
  letter(picture, "WHEEL", 4, 556, 1, letterColour);
  return picture;
}

// Each lamp's lit colour (6-bit components, as its list gives them) by what
// it shows, and its dark colour in the picture.
void lampColours(TableBuilder& b, std::vector<std::uint8_t>& colours) {
  const auto lit = [](int n) -> std::array<std::uint8_t, 3> {
    if (n >= 7 && n <= 10) return {63, 36, 8};                               // drop targets
    if (n >= 19 && n <= 26) return {63, 56, 12};                             // the wheel
    if ((n >= 13 && n <= 15) || (n >= 28 && n <= 30)) return {16, 56, 63};  // questions
    if (n >= 33 && n <= 38) return {63, 16, 24};                             // multipliers
    if (n == 2 || n == 3 || n == 17 || n == 18) return {24, 63, 24};
    return {63, 63, 48};
  };
  for (int n = 1; n <= 56; ++n) {
    const auto c = lit(n);
    const auto record = static_cast<std::uint16_t>(5 * (n - 1));
    for (std::uint16_t k = 0; k < 3; ++k) b.dataAt(0x1079, static_cast<std::uint16_t>(record + 2 + k), c[k]);
    // Its own colour in the picture is the dark one (a lit lamp's list sets
    // the bright one): about a quarter of it.
    setColour(colours, lampColour(n), static_cast<std::uint8_t>(c[0] + 10), static_cast<std::uint8_t>(c[1] + 10),
              static_cast<std::uint8_t>(c[2] + 10));
  }
}

std::vector<std::uint8_t> colourMap(TableBuilder& b) {
  std::vector<std::uint8_t> colours = sharedColourMap();
  setColours(colours, {{background, 18, 22, 78}, {wallColour, 200, 150, 44}, {wallLight, 252, 224, 128},
                       {wallShadow, 112, 76, 20}, {bumperCore, 252, 252, 236}, {bumperRing, 228, 40, 140},
                       {letterColour, 240, 240, 252}, {slingColour, 40, 170, 200},
                       {slingFace, 160, 240, 252}, {flipperColour, 244, 244, 244}, {flipperEdge, 200, 40, 56},
                       {saucerHole, 6, 6, 16}, {lidColour, 150, 150, 170}, {leftLaneColour, 36, 20, 64},
                       {wheelHub, 90, 60, 10}, {rayColour, 26, 32, 96}});
  lampColours(b, colours);
  return colours;
}

}  // namespace

void addQuizNightPlayfield(TableBuilder& b) {
  addLevelMasks(b, 0, fixedMaterial);
  addFlippers(b, flippers, fixedMaterial);
  addSlopeZones(b, 0, zoneAt);
  b.slopes(0x6A80, {slopeZones.begin(), slopeZones.end()});
  // Surfaces: lively bumpers, firm flippers and slingshots, dull walls.
  b.surface(2, {.restitution = 640}).surface(3, {.restitution = 512}).surface(6, {.restitution = 448});
  b.surface(7, {.restitution = 320});
  boxes(b);
  maskPictures(b);
  // Sounds: the flipper, the plunger.
  b.dataBytes(0x0C2D, {7, 30, 0, 1}).dataBytes(0x0C3D, {6, 20, 0, 2});
  addPicture(b, drawPicture(), colourMap(b));
  addSharedParts(b, {});
}

}  // namespace lumen::test
