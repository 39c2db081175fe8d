#include "tools/builders/demo_turbo_jam_playfield.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <utility>
#include <vector>

#include "tools/builders/demo_playfield.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// Colours of the picture (the ball's, the plunger's, the display's and the
// lamps' are the shared ones; the shooter lane is the plunger's back).
enum Colour : std::uint8_t { wallColour = 1, wallLight, wallShadow, bumperCore, bumperRing, flipperColour,
                             laneColour = plungerBack, letterColour = 8, plungerColour, trackColour,
                             trackDash = 19, checkerDark, railColour, railShadow, targetColour, targetEdge,
                             slingColour, slingFace, holeDark, holeRim, insertRim, letterShadow, bumperShine,
                             backgroundFirst = 40 };
constexpr int backgroundShades = 8;

// --- The table's geometry ----------------------------------------------------

// The track: between the outer wall's top-left bend (radius 74 about
// loopCentre) and the inner rail (radius 48), down the left side to row
// 250 and along the top to column 236.
constexpr Point loopCentre{80, 80};
constexpr double trackOuter = 74, railRadius = 48, railHalf = 2.5;
constexpr Point railFoot{32, 250}, railEnd{236, 32};
// The bend where the shooter lane turns onto the track.
constexpr Point bendCentre{258, 62};
constexpr double bendRadius = 56;
constexpr int laneWallX = 286, laneX = 292, laneWallTop = 120, plungerStopY = 560;

// Three targets of each bank: the top bank hangs under the track, the
// second stands on the rail's inner face, the timed ones on the shooter
// lane's wall.
constexpr std::array<int, 3> topBank{168, 194, 220};
constexpr std::array<int, 3> railBank{130, 160, 190};
constexpr std::array<int, 3> timedTargets{160, 190, 220};
constexpr int targetHalf = 8;

// The jam lane (two walls up to the track's rail) and the holes.
constexpr Point jamLeftTop{120, 44}, jamLeftFoot{120, 92}, jamRightTop{146, 44}, jamRightFoot{146, 92};
constexpr Point upperHole{196, 78}, releaseHole{146, 300};
constexpr double holeRadius = 9;

constexpr std::array<Point, 3> bumpers{{{84, 150}, {70, 200}, {112, 186}}};
constexpr double bumperRadius = 12;

// The slingshots: triangles above the guides, kicking from their long side.
struct Sling {
  Point top, foot, inner;  // the long side runs from top to inner
};
constexpr Sling leftSling{{40, 360}, {40, 420}, {74, 440}};
constexpr Sling rightSling{{252, 360}, {252, 420}, {218, 440}};

constexpr Point leftPivot{96, 502}, rightPivot{196, 502}, upperPivot{272, 330};
constexpr Point leftGuideTop{6, 420}, rightGuideTop{laneWallX, 420};

double side(Point p, Point a, Point b) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); }

bool insideTriangle(Point p, Point a, Point b, Point c) {
  const double ab = side(p, a, b), bc = side(p, b, c), ca = side(p, c, a);
  return (ab >= 0 && bc >= 0 && ca >= 0) || (ab <= 0 && bc <= 0 && ca <= 0);
}

bool insideSling(Point p, const Sling& s) { return insideTriangle(p, s.top, s.foot, s.inner); }

// The aprons under the guides, from the guide's top to its flipper's pivot
// and down to the table's foot.
bool underGuide(Point p, Point top, Point pivot) {
  const Point foot{pivot.x, playfieldHeight}, corner{top.x, playfieldHeight};
  return insideTriangle(p, top, pivot, foot) || insideTriangle(p, top, foot, corner);
}

bool onRail(Point p) {
  if (distanceToSegment(p, railFoot, {railFoot.x, loopCentre.y}) <= railHalf) return true;
  if (distanceToSegment(p, {loopCentre.x, railEnd.y}, railEnd) <= railHalf) return true;
  return p.x <= loopCentre.x && p.y <= loopCentre.y &&
         std::abs(std::hypot(p.x - loopCentre.x, p.y - loopCentre.y) - railRadius) <= railHalf;
}

bool inTarget(int x, int y) {
  for (const int c : topBank) {
    if (x >= c - targetHalf && x < c + targetHalf && y >= 34 && y < 42) return true;
  }
  for (const int c : railBank) {
    if (x >= 34 && x < 42 && y >= c - targetHalf && y < c + targetHalf) return true;
  }
  for (const int c : timedTargets) {
    if (x >= laneWallX - 7 && x < laneWallX && y >= c - targetHalf && y < c + targetHalf) return true;
  }
  return false;
}

// The material of the fixed parts of the table at a pixel.
std::uint8_t fixedMaterial(int x, int y) {
  const Point p = centre(x, y);
  if (x < 6 || x >= 314 || y < 6) return wallSurface;
  if (x < loopCentre.x && y < loopCentre.y && !insideCircle(p, loopCentre, trackOuter)) return wallSurface;
  if (x > bendCentre.x && y < bendCentre.y && !insideCircle(p, bendCentre, bendRadius)) return wallSurface;
  if (x >= laneWallX && x < laneX && y >= laneWallTop) return wallSurface;
  if (insideCircle(p, {laneWallX + 3, laneWallTop}, 3)) return wallSurface;
  if (x >= laneX && y >= plungerStopY) return wallSurface;
  if (onRail(p) || inTarget(x, y)) return wallSurface;
  if (distanceToSegment(p, jamLeftTop, jamLeftFoot) <= 2 || distanceToSegment(p, jamRightTop, jamRightFoot) <= 2) {
    return wallSurface;
  }
  for (const Point b : bumpers) {
    if (insideCircle(p, b, bumperRadius)) return bumperSurface;
  }
  for (const Sling& s : {leftSling, rightSling}) {
    if (!insideSling(p, s)) continue;
    return distanceToSegment(p, s.top, s.inner) <= 3 ? slingSurface : wallSurface;
  }
  for (const auto& [top, pivot] : {std::pair{leftGuideTop, leftPivot}, std::pair{rightGuideTop, rightPivot}}) {
    if (distanceToSegment(p, top, pivot) <= 6 || underGuide(p, top, pivot)) return wallSurface;
  }
  return openSurface;
}

// Where the ball runs on the track (open pixels only).
bool onTrack(int x, int y) {
  const Point p = centre(x, y);
  if (x < railFoot.x && y < railFoot.y) return true;
  if (y < railEnd.y && x >= loopCentre.x && x < railEnd.x) return true;
  return x < loopCentre.x && y < loopCentre.y && !insideCircle(p, loopCentre, railRadius);
}

// The slope: downhill on the open field; the track is banked (its top
// straight nearly level, its bend and its left straight leaning toward the
// outer wall) and the lane's bend leans the ball onto the track.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 4> slopeZones{{{0, 16}, {0, 8}, {-3, 14}, {-4, 12}}};
std::uint8_t zoneAt(int x, int y) {
  if (y < railEnd.y && x >= loopCentre.x && x < railEnd.x + 4) return 1;
  if (onTrack(x, y)) return 2;
  if (x >= railEnd.x + 4 && y < bendCentre.y) return 3;
  return 0;
}

// --- The flippers ------------------------------------------------------------

// Records 0 (left keys), 1 (right keys) and 2, the upper flipper on the
// right keys, its pictures in the third record's smaller room.
constexpr std::array<FlipperShape, 3> flippers{
    {{.type = 2, .pivot = leftPivot, .rectX = 88, .rectY = 476, .widthWords = 4, .rows = 54, .restAngle = 171,
      .upAngle = -159},
     {.type = 1, .pivot = rightPivot, .rectX = 152, .rectY = 476, .widthWords = 4, .rows = 54,
      .restAngle = 1024 - 171, .upAngle = 1024 + 159},
     {.type = 1, .pivot = upperPivot, .rectX = 232, .rectY = 306, .widthWords = 3, .rows = 50,
      .restAngle = 1024 - 171, .upAngle = 1024 + 159, .length = 36}}};

// --- The picture ---------------------------------------------------------------

// A lamp's insert: its shape, middle and size.
enum class Shape : std::uint8_t { circle, arrow, square, diamond, chevron };
struct Insert {
  int lamp;
  Shape shape;
  int x, y, size;
};

// Lamps in a row of one shape, `step` apart from the first's middle.
void addRow(std::vector<Insert>& all, std::initializer_list<int> lamps, Shape shape, int x, int y, int dx, int dy,
            int size) {
  for (const int lamp : lamps) {
    all.push_back({lamp, shape, x, y, size});
    x += dx;
    y += dy;
  }
}

std::vector<Insert> inserts() {
  std::vector<Insert> all;
  // The banks' lamps beside their targets, the banks' own lamps after them.
  addRow(all, {16, 17, 18}, Shape::square, topBank[0], 52, topBank[1] - topBank[0], 0, 4);
  addRow(all, {19, 20, 21, 25}, Shape::circle, 54, railBank[0], 0, railBank[1] - railBank[0], 4);
  addRow(all, {8, 7, 6}, Shape::circle, 264, timedTargets[0], 0, timedTargets[1] - timedTargets[0], 4);
  all.push_back({24, Shape::diamond, 246, 50, 5});
  // The left straight's awards below its end, the jam lane's below the lane,
  // the upper hole's round it, the release hole's over it.
  addRow(all, {14, 10, 1}, Shape::arrow, 22, 270, 0, 16, 5);
  addRow(all, {15, 5, 13}, Shape::arrow, 133, 104, 0, 12, 5);
  all.push_back({22, Shape::diamond, 133, 144, 5});
  addRow(all, {11, 12, 4}, Shape::circle, 180, 100, 16, 0, 4);
  all.push_back({23, Shape::diamond, 196, 114, 5});
  addRow(all, {3, 2, 9}, Shape::circle, 130, 283, 16, 0, 4);
  // The ladders: six arrows up the middle, ten chevrons and twelve stage
  // lamps across, the multiplier's eight squares above the title.
  addRow(all, {31, 30, 29, 28, 27, 26}, Shape::arrow, 176, 160, 0, 15, 5);
  addRow(all, {32, 33, 34, 35, 36, 37, 38, 39, 40, 41}, Shape::chevron, 62, 322, 15, 0, 5);
  addRow(all, {56, 57, 58, 59, 60, 61, 62, 63, 64, 65, 66, 67}, Shape::circle, 70, 346, 14, 0, 4);
  addRow(all, {42, 43, 44, 45, 46, 47, 48, 49}, Shape::square, 97, 372, 14, 0, 4);
  // The top bank of lamps on the track, the shoot-again between the flippers.
  addRow(all, {50, 51, 52, 53, 54}, Shape::diamond, 96, 18, 18, 0, 5);
  all.push_back({55, Shape::circle, 146, 470, 6});
  return all;
}

bool insideShape(const Insert& s, int x, int y) {
  const int dx = x - s.x, dy = y - s.y;
  switch (s.shape) {
    case Shape::circle: return dx * dx + dy * dy <= s.size * s.size;
    case Shape::square: return std::abs(dx) <= s.size && std::abs(dy) <= s.size - 1;
    case Shape::diamond: return std::abs(dx) + std::abs(dy) <= s.size;
    case Shape::arrow: return dy >= -s.size && dy <= s.size && std::abs(dx) * 2 <= dy + s.size;
    case Shape::chevron: return dy >= -s.size && dy <= s.size && std::abs(dx) * 2 <= dy + s.size && std::abs(dx) * 2 > dy - 1;
  }
  return false;
}

std::uint8_t backgroundAt(int x, int y) {
  // Darker toward the foot, dithered between shades.
  const int shade = std::min(backgroundShades - 1, (y + ((x + y) % 2) * 36) / 72);
  return static_cast<std::uint8_t>(backgroundFirst + shade);
}

std::uint8_t trackAt(int x, int y) {
  // A dashed middle line on both straights and a chequered line across the
  // top straight where a lap is counted.
  if (y < railEnd.y && x >= 200 && x < 212) return ((x / 4 + y / 4) % 2 != 0) ? trackDash : checkerDark;
  if (y < railEnd.y && x >= loopCentre.x && (y == 17 || y == 18) && (x / 8) % 2 == 0) return trackDash;
  if (x < railFoot.x && y >= loopCentre.y && (x == 17 || x == 18) && (y / 8) % 2 == 0) return trackDash;
  return trackColour;
}

std::uint8_t wallAt(int x, int y, std::uint8_t material) {
  const Point p = centre(x, y);
  if (material == bumperSurface) {
    for (const Point b : bumpers) {
      if (insideCircle(p, {b.x - 3, b.y - 3}, 3)) return bumperShine;
      if (insideCircle(p, b, bumperRadius - 4)) return bumperCore;
    }
    return bumperRing;
  }
  if (material == slingSurface) return slingFace;
  if (inTarget(x, y)) {
    const bool edge = !inTarget(x - 1, y) || !inTarget(x + 1, y) || !inTarget(x, y - 1) || !inTarget(x, y + 1);
    return edge ? targetEdge : targetColour;
  }
  if (insideSling(p, leftSling) || insideSling(p, rightSling)) return slingColour;
  if (x >= laneX && y >= plungerStopY) return plungerColour;
  const auto open = [](int px, int py) {
    return px >= 0 && px < playfieldWidth && py >= 0 && py < playfieldHeight && fixedMaterial(px, py) == openSurface;
  };
  if (onRail(p)) return open(x + 1, y + 1) || open(x + 2, y + 2) ? railShadow : railColour;
  // Lit from the upper left: edges facing it light, the others in shadow.
  if (open(x + 1, y) || open(x, y + 1)) return wallLight;
  if (open(x - 1, y) || open(x, y - 1)) return wallShadow;
  return wallColour;
}

std::vector<std::uint8_t> drawPicture() {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(playfieldWidth * playfieldHeight));
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int x = 0; x < playfieldWidth; ++x) {
      std::uint8_t& pixel = picture[static_cast<std::size_t>(y * playfieldWidth + x)];
      const std::uint8_t material = fixedMaterial(x, y);
      if (material != openSurface) {
        pixel = wallAt(x, y, material);
      } else if (x >= laneX) {
        pixel = laneColour;
      } else if (onTrack(x, y) || (x >= railEnd.x && y < bendCentre.y)) {
        pixel = trackAt(x, y);
      } else {
        pixel = backgroundAt(x, y);
      }
      for (const Point h : {upperHole, releaseHole}) {
        if (insideCircle(centre(x, y), h, holeRadius)) pixel = insideCircle(centre(x, y), h, holeRadius - 2) ? holeDark : holeRim;
      }
      for (const FlipperShape& f : flippers) {
        if (inFlipperRect(f, x, y) && flipperPixel(f, 0, x, y)) pixel = flipperColour;
      }
    }
  }
  // The lamps' inserts, each ringed, under the lamps' colours (lamp n
  // lights colour 100 + n).
  for (const Insert& s : inserts()) {
    for (int y = s.y - s.size - 1; y <= s.y + s.size + 1; ++y) {
      for (int x = s.x - s.size - 1; x <= s.x + s.size + 1; ++x) {
        if (fixedMaterial(x, y) != openSurface) continue;
        std::uint8_t& pixel = picture[static_cast<std::size_t>(y * playfieldWidth + x)];
        if (insideShape(s, x, y)) {
          pixel = static_cast<std::uint8_t>(100 + s.lamp);
        } else if (insideShape(s, x - 1, y) || insideShape(s, x + 1, y) || insideShape(s, x, y - 1) || insideShape(s, x, y + 1)) {
          pixel = insertRim;
        }
      }
    }
  }
  letter(picture, "TURBO", 118, 393, 2, letterShadow);
  letter(picture, "TURBO", 117, 392, 2, letterColour);
  letter(picture, "JAM", 130, 411, 2, letterShadow);
  letter(picture, "JAM", 129, 410, 2, letterColour);
  letter(picture, "LAP", 218, 14, 1, letterColour);
  return picture;
}

std::vector<std::uint8_t> colourMap() {
  std::vector<std::uint8_t> colours = sharedColourMap();
  setColours(colours, {{wallColour, 92, 28, 40}, {wallLight, 232, 120, 96}, {wallShadow, 48, 12, 20},
                       {bumperCore, 252, 216, 48}, {bumperRing, 232, 64, 24}, {flipperColour, 244, 244, 236},
                       {laneColour, 36, 36, 44}, {letterColour, 252, 208, 40}, {plungerColour, 140, 140, 150},
                       {trackColour, 52, 54, 62}, {trackDash, 236, 236, 236}, {checkerDark, 16, 16, 20},
                       {railColour, 200, 208, 224}, {railShadow, 96, 100, 120}, {targetColour, 64, 200, 252},
                       {targetEdge, 16, 96, 160}, {slingColour, 160, 40, 48}, {slingFace, 252, 252, 252},
                       {holeDark, 8, 4, 8}, {holeRim, 180, 160, 60}, {insertRim, 24, 8, 12},
                       {letterShadow, 40, 8, 8}, {bumperShine, 255, 252, 220}});
  for (int shade = 0; shade < backgroundShades; ++shade) {
    setColour(colours, static_cast<std::uint8_t>(backgroundFirst + shade), static_cast<std::uint8_t>(132 - 10 * shade),
              static_cast<std::uint8_t>(20 + shade), static_cast<std::uint8_t>(40 + 2 * shade));
  }
  // The lamps unlit, until the table sets their colours.
  for (int lamp = 1; lamp <= 67; ++lamp) setColour(colours, static_cast<std::uint8_t>(100 + lamp), 60, 40, 24);
  return colours;
}

TableBox boxAround(Point p, int half, Word word) {
  return {static_cast<std::uint16_t>(p.x - half), static_cast<std::uint16_t>(p.y - half),
          static_cast<std::uint16_t>(p.x + half), static_cast<std::uint16_t>(p.y + half), word};
}

}  // namespace

void addTurboJamPlayfield(TableBuilder& b) {
  addLevelMasks(b, 0, fixedMaterial);
  addFlippers(b, flippers, fixedMaterial);
  addSlopeZones(b, 0, zoneAt);
  b.slopes(0x6A80, {slopeZones.begin(), slopeZones.end()});

  // Surfaces: lively bumpers and slingshots, firm flippers, dull walls.
  b.surface(2, {.restitution = 640}).surface(6, {.restitution = 448}).surface(7, {.restitution = 320});
  // The bumpers kick as material 7 and score 100, the slingshots as
  // material 3 (only a ball that strikes them hard) and score 10; each
  // list sorted by its boxes' tops.
  std::vector<TableBox> bumperBoxes;
  for (const Point p : bumpers) bumperBoxes.push_back(boxAround(p, 16, dataRef(0x7C40)));
  std::sort(bumperBoxes.begin(), bumperBoxes.end(), [](const TableBox& l, const TableBox& r) { return l.y0 < r.y0; });
  b.boxList(0x0CF3, bumperBoxes, 0xFFFF);
  b.boxList(0x0D1B, {{36, 356, 80, 444, dataRef(0x7C50)}, {212, 356, 256, 444, dataRef(0x7C50)}}, 0xFFFF);
  b.dataWord(0x7C40, dataRef(0x7C60)).dataBytes(0x7C42, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0});
  b.dataWord(0x7C50, dataRef(0x7C64)).dataBytes(0x7C52, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 0});
  b.dataBytes(0x7C60, {5, 24, 0, 1}).dataBytes(0x7C64, {4, 31, 0, 2});

  // Sounds: the flipper, the plunger.
  b.dataBytes(0x0C2D, {7, 30, 0, 1}).dataBytes(0x0C3D, {6, 20, 0, 2});
  addPicture(b, drawPicture(), colourMap());
  addSharedParts(b, {});
}

void addTurboJamBoxes(TableBuilder& b) {
  // Zones: the shooter lane's foot and its top, where a launch leaves it;
  // the lap pair on the track's two straights; the lane hole at the foot of
  // the left straight after its marker, and again at the top of the jam
  // lane after the lane's own marker; the upper hole; the release hole.
  b.boxList(0x0D9B,
            {{292, 430, 319, 575, 0x11D1}, {292, 70, 319, 118, 0x2158}, {120, 6, 180, 31, 0x2231},
             {6, 110, 31, 170, 0x224E}, {6, 180, 31, 215, 0x1EC5}, {6, 222, 31, 250, 0x1D1F},
             {122, 70, 144, 100, 0x1EC6}, {122, 40, 144, 62, 0x1D1F}, boxAround(upperHole, 10, 0x1C04),
             boxAround(releaseHole, 10, 0x193E)},
            0);
  // Contacts: each target's face, and the slingshots' rubber.
  std::vector<TableBox> contacts;
  const std::array<std::uint16_t, 3> topRoutines{0x11DE, 0x1236, 0x128E}, railRoutines{0x12E6, 0x133E, 0x1396},
      timedRoutines{0x1EE3, 0x1F4F, 0x1FC0};
  for (std::size_t i = 0; i < 3; ++i) {
    const auto top = static_cast<std::uint16_t>(topBank[i]), rail = static_cast<std::uint16_t>(railBank[i]),
               timed = static_cast<std::uint16_t>(timedTargets[i]);
    contacts.push_back({static_cast<std::uint16_t>(top - 10), 34, static_cast<std::uint16_t>(top + 10), 50, topRoutines[i]});
    contacts.push_back({34, static_cast<std::uint16_t>(rail - 10), 50, static_cast<std::uint16_t>(rail + 10), railRoutines[i]});
    contacts.push_back({270, static_cast<std::uint16_t>(timed - 10), laneWallX, static_cast<std::uint16_t>(timed + 10),
                        timedRoutines[i]});
  }
  contacts.push_back({36, 356, 80, 444, 0x2136});
  contacts.push_back({212, 356, 256, 444, 0x2136});
  b.boxList(0x0D71, contacts, 0);
}

}  // namespace lumen::test
