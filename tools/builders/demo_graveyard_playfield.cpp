#include "tools/builders/demo_graveyard_playfield.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "tools/builders/demo_flow_data.h"
#include "tools/builders/demo_playfield.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// Colours of the picture (the ball's, the plunger's and the display's are
// the shared ones; lamp n lights 100 + n).
enum Colour : std::uint8_t { grass = 1, wallColour, wallEdge, bumperCore, bumperRing, flipperColour,
                             laneColour = plungerBack, letterColour = 20, plungerColour, stoneColour, stoneEdge,
                             targetColour, targetEdge, rampFloor, rampRail, rampShade, grassDark, insertRim, holeColour };

// --- The table's geometry -------------------------------------------------

constexpr int laneWallX = 286, laneX = 292, plungerStopY = 560;
constexpr Point leftPivot{96, 502}, rightPivot{196, 502};
constexpr Point leftGuideTop{6, 420}, rightGuideTop{laneWallX, 420};

// Three tombstones part the skill lanes; the lanes' middles.
constexpr std::array<double, 4> stoneX{100, 136, 172, 208};
constexpr double stoneHalf = 6, stoneTop = 46, stoneBottom = 96;
constexpr std::array<double, 3> laneMiddle{118, 154, 190};

// Nine targets stand out of the left wall, one above the other.
constexpr int bankTop = 140, bankPitch = 20, targetRows = 15, targetFace = 15;
constexpr int targets = 9;

constexpr std::array<Point, 3> bumpers{{{50, 132}, {98, 146}, {64, 196}}};
// The right hole, where its rule holds the ball (at 275, 245) and kicks it
// out again.
constexpr Point hole{277, 252};
constexpr double bumperRadius = 12;

// The ramp: a channel 24 pixels wide along its middle line, up from the
// mouth, round the turn at the top and down to the left inlane. Rails 4
// pixels thick border it.
constexpr Point mouth{212, 376}, climbTop{236, 150}, turnCentre{206, 150}, fallTop{176, 150}, rampEnd{34, 406};
constexpr double turnRadius = 30, channelHalf = 12, railWidth = 4;
// Below this row the climb is solid on the playfield (the ramp still low);
// the mouth is open up to its end, where the entrance lifts the ball.
constexpr double solidFrom = 210, mouthEnd = 290;

// The ramp's boxes (the ball's centre): the entrance in the mouth that
// lifts the ball (the mouth's end stops a ball the frame's step has not
// yet lifted), the box below it that lets a ball rolling back down return,
// the ramp's zone over the top of the turn, and the exit that puts the ball
// back on the playfield.
struct Box {
  double x0, y0, x1, y1;
};
constexpr Box entrance{196, 300, 230, 346}, rollBack{198, 356, 228, 372}, rampTop{176, 104, 236, 132}, rampExit{22, 380, 62, 408};

// How far p lies from the ramp's middle line, and which part is nearest:
// 0 the climb, 1 the turn, 2 the way down (with `along` from its top).
struct RampPlace {
  double distance;
  int part;
  double along;
};
RampPlace rampPlace(Point p) {
  const Nearest climb = nearestOnSegment(p, mouth, climbTop);
  const Nearest fall = nearestOnSegment(p, fallTop, rampEnd);
  RampPlace best{climb.distance, 0, climb.along};
  if (fall.distance < best.distance) best = {fall.distance, 2, fall.along};
  if (p.y <= turnCentre.y) {
    const double fromCentre = std::hypot(p.x - turnCentre.x, p.y - turnCentre.y);
    if (std::abs(fromCentre - turnRadius) < best.distance) best = {std::abs(fromCentre - turnRadius), 1, 0};
  }
  return best;
}
bool inChannel(Point p) { return rampPlace(p).distance <= channelHalf; }
// The ramp with its rails; its mouth opens onto the playfield.
bool inRamp(Point p) {
  const RampPlace place = rampPlace(p);
  return place.distance <= channelHalf + railWidth && (place.part != 0 || p.y <= mouth.y);
}
// Where the ramp stands on the playfield rather than passing over it.
bool rampOnPlayfield(Point p) {
  if (!inRamp(p) || rampPlace(p).part != 0) return false;
  return p.y >= solidFrom && (p.y <= mouthEnd || !inChannel(p));
}
// Where the ramp passes over the playfield and hides a ball under it: the
// climb above its solid part, the turn, and the way down but for its last
// stretch, which comes down onto the playfield.
bool rampOverPlayfield(Point p) {
  if (!inRamp(p) || rampOnPlayfield(p)) return false;
  const RampPlace place = rampPlace(p);
  return place.part != 0 ? place.part == 1 || place.along < 0.86 : p.y < solidFrom;
}

// A point's side of the line a-b: true below it (greater y) inside the
// line's x range.
bool belowLine(Point p, Point a, Point b) {
  if (p.x < std::min(a.x, b.x) || p.x > std::max(a.x, b.x)) return false;
  return p.y >= a.y + (b.y - a.y) * (p.x - a.x) / (b.x - a.x);
}

bool inTarget(int x, int y, int n) {
  const int top = bankTop + bankPitch * n;
  if (y < top || y >= top + targetRows || x >= targetFace) return false;
  // Rounded faces.
  return x < targetFace - 2 || (y > top && y < top + targetRows - 1);
}
int targetAt(int x, int y) {
  for (int n = 0; n < targets; ++n) {
    if (inTarget(x, y, n)) return n;
  }
  return -1;
}

bool inStone(Point p) {
  for (const double sx : stoneX) {
    if (std::abs(p.x - sx) <= stoneHalf && p.y >= stoneTop && p.y <= stoneBottom) return true;
    if (insideCircle(p, {sx, stoneTop}, stoneHalf)) return true;
  }
  return false;
}

// The cross carved in each tombstone.
bool onCross(Point p) {
  for (const double sx : stoneX) {
    if ((std::abs(p.x - sx) < 1 && p.y > 50 && p.y < 66) || (std::abs(p.y - 55) < 1 && std::abs(p.x - sx) < 4)) return true;
  }
  return false;
}

// The cabinet: the side walls and the top, its two rounded corners (a
// corner's square outside its circle is wall), the shooter lane's wall with
// its round end, the plunger's stop.
struct Corner {
  int x0, x1, y1;
  Point centre;
  double radius;
};
constexpr std::array<Corner, 2> corners{{{0, 56, 56, {56, 56}, 50}, {259, 320, 62, {258, 62}, 56}}};

bool cabinetWall(int x, int y) {
  const Point p = centre(x, y);
  if (x < 6 || x >= 314 || y < 6 || (x >= laneX && y >= plungerStopY)) return true;
  for (const Corner& c : corners) {
    if (x >= c.x0 && x < c.x1 && y < c.y1 && !insideCircle(p, c.centre, c.radius)) return true;
  }
  return (x >= laneWallX && x < laneX && y >= 120) || insideCircle(p, {laneWallX + 3, 120}, 3);
}

// The guides from the side walls to the flippers' pivots, with the solid
// aprons below them.
bool guideWall(Point p) {
  for (const auto& [top, pivot] : {std::pair{leftGuideTop, leftPivot}, std::pair{rightGuideTop, rightPivot}}) {
    if (distanceToSegment(p, top, pivot) <= 6 || belowLine(p, top, pivot)) return true;
  }
  return false;
}

// The playfield's material at a pixel.
std::uint8_t playfieldMaterial(int x, int y) {
  const Point p = centre(x, y);
  for (const Point b : bumpers) {
    if (insideCircle(p, b, bumperRadius)) return bumperSurface;
  }
  const bool wall = cabinetWall(x, y) || targetAt(x, y) >= 0 || inStone(p) || rampOnPlayfield(p) || guideWall(p);
  return wall ? wallSurface : openSurface;
}

// The second level: only the ramp's channel is open.
std::uint8_t rampMaterial(int x, int y) {
  if (x < 6 || x >= 314 || y < 6) return wallSurface;
  return inChannel(centre(x, y)) ? openSurface : wallSurface;
}

// The slopes: zone 0 straight down, 1 and 2 toward the middle above the
// guides, 6 in the top right corner away from the shooter lane (a ball
// round the left orbit falls back to the right side); on the ramp 3
// carries the ball up the climb, 4 over the turn and 5 down toward the
// inlane.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 7> slopeZones{
    {{0, 16}, {3, 15}, {-3, 15}, {2, -14}, {-14, -4}, {-8, 14}, {-30, 16}}};
std::uint8_t playfieldZone(int x, int y) {
  if (y < 90 && x >= 240) return 6;
  if (y < 340 || y >= 440 || x >= laneWallX) return 0;
  return x < 146 ? 1 : 2;
}
std::uint8_t rampZone(int x, int y) {
  const RampPlace place = rampPlace({x + 4.0, y + 0.5});
  if (place.part == 0) return y < climbTop.y + 8 ? 4 : 3;
  if (place.part == 1) return x + 4 >= turnCentre.x ? 4 : 5;
  return 5;
}

// --- The flippers ----------------------------------------------------------

constexpr std::array<FlipperShape, 2> flippers{{{.type = 2, .pivot = leftPivot, .rectX = 88, .rectY = 476, .widthWords = 4,
                                                 .rows = 54, .restAngle = 171, .upAngle = -159},
                                                {.type = 1, .pivot = rightPivot, .rectX = 152, .rectY = 476, .widthWords = 4,
                                                 .rows = 54, .restAngle = 1024 - 171, .upAngle = 1024 + 159}}};

// --- The lamps ----------------------------------------------------------------

// Each lamp's insert: its shape around its middle.
enum class Insert { arrow, square, circle, diamond, triangle };
struct Lamp {
  int number;
  Point at;
  Insert shape;
  double size;
};

bool inInsert(const Lamp& lamp, Point p) {
  const double dx = p.x - lamp.at.x, dy = p.y - lamp.at.y, s = lamp.size;
  switch (lamp.shape) {
    case Insert::arrow: return dy >= -s && dy <= s && std::abs(dx) <= (dy + s) / 2;  // pointing up
    case Insert::square: return std::abs(dx) <= s && std::abs(dy) <= s * 0.6;
    case Insert::circle: return dx * dx + dy * dy <= s * s;
    case Insert::diamond: return std::abs(dx) + std::abs(dy) <= s;
    case Insert::triangle: return dy <= s * 0.7 && dy >= -s && std::abs(dx) <= (s * 0.7 - dy) * 0.6;  // pointing down
  }
  return false;
}

std::vector<Lamp> lamps() {
  std::vector<Lamp> list;
  // The skill lanes' arrows.
  for (int k = 0; k < 3; ++k) list.push_back({1 + k, {laneMiddle[static_cast<std::size_t>(k)], 78}, Insert::arrow, 6});
  // The bank's lamps beside its targets (lamps 20 to 23, then 26 to 30).
  for (int n = 0; n < targets; ++n) {
    list.push_back({n < 4 ? 20 + n : 22 + n, {24, bankTop + bankPitch * n + 7.0}, Insert::square, 4});
  }
  // The upper targets' lamps above the bumpers.
  for (int k = 0; k < 3; ++k) list.push_back({4 + k, {38.0 + 14 * k, 104}, Insert::circle, 3.5});
  // The ramp's arrows before its mouth, the lock lamps beside it.
  list.push_back({17, {200, 394}, Insert::arrow, 6});
  list.push_back({18, {224, 394}, Insert::arrow, 6});
  list.push_back({15, {246, 330}, Insert::diamond, 5});
  list.push_back({25, {262, 330}, Insert::diamond, 5});
  // The hole's awards in a column above it.
  for (int k = 0; k < 8; ++k) list.push_back({7 + k, {270, 140.0 + 12 * k}, Insert::circle, 3.5});
  // The multiplier's lamps (39 to 43) in a row, the scoop ladder (31 to 38)
  // in an arc above them, the rest in a row right of the climb.
  for (int k = 0; k < 5; ++k) list.push_back({39 + k, {116.0 + 16 * k, 442}, Insert::circle, 5});
  for (int k = 0; k < 8; ++k) {
    const double turn = std::numbers::pi * (0.2 + 0.6 * k / 7);
    list.push_back({31 + k, {146 - 50 * std::cos(turn), 416 - 36 * std::sin(turn)}, Insert::triangle, 5});
  }
  constexpr std::array<int, 4> others{16, 19, 24, 44};
  for (std::size_t k = 0; k < others.size(); ++k) list.push_back({others[k], {244.0 + 12 * static_cast<double>(k), 300}, Insert::diamond, 4});
  return list;
}

// --- Boxes ---------------------------------------------------------------------

TableBox box(double x0, double y0, double x1, double y1, Word word = 0) {
  return TableBox{static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), static_cast<std::uint16_t>(x1),
                  static_cast<std::uint16_t>(y1), word};
}
TableBox box(const Box& b, Word word = 0) { return box(b.x0, b.y0, b.x1, b.y1, word); }
TableBox boxAround(Point p, double reach, Word word) { return box(p.x - reach, p.y - reach, p.x + reach, p.y + reach, word); }

// --- The picture -------------------------------------------------------------

bool edgeOf(const MaterialAt& material, int x, int y) {
  const auto open = [&](int u, int v) { return u >= 0 && u < playfieldWidth && v >= 0 && v < playfieldHeight && material(u, v) == openSurface; };
  return open(x - 1, y) || open(x + 1, y) || open(x, y - 1) || open(x, y + 1);
}

std::vector<std::uint8_t> drawPicture() {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(playfieldWidth * playfieldHeight), grass);
  const auto at = [&picture](int x, int y) -> std::uint8_t& { return picture[static_cast<std::size_t>(y * playfieldWidth + x)]; };
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int x = 0; x < playfieldWidth; ++x) {
      const Point p = centre(x, y);
      std::uint8_t& pixel = at(x, y);
      const std::uint8_t material = playfieldMaterial(x, y);
      if (material == bumperSurface) {
        pixel = bumperRing;
        for (const Point b : bumpers) {
          if (insideCircle(p, b, bumperRadius - 4)) pixel = bumperCore;
        }
      } else if (targetAt(x, y) >= 0 && x >= 6) {
        pixel = edgeOf(playfieldMaterial, x, y) ? targetEdge : targetColour;
      } else if (inStone(p)) {
        pixel = edgeOf(playfieldMaterial, x, y) || onCross(p) ? stoneEdge : stoneColour;
      } else if (material != openSurface) {
        pixel = edgeOf(playfieldMaterial, x, y) ? wallEdge : wallColour;
        if (x >= laneX && y >= plungerStopY) pixel = plungerColour;
      } else if (x >= laneX) {
        pixel = laneColour;
      } else if (insideCircle(p, hole, 9)) {
        pixel = insideCircle(p, hole, 7) ? holeColour : wallEdge;
      } else if ((x * 7 + y * 3) % 23 == 0 || (x + 2 * y) % 41 == 0) {
        pixel = grassDark;  // tufts
      }
      for (const FlipperShape& f : flippers) {
        if (inFlipperRect(f, x, y) && flipperPixel(f, 0, x, y)) pixel = flipperColour;
      }
    }
  }
  // The inserts, rimmed, under the lamps' colours.
  for (const Lamp& lamp : lamps()) {
    const int r = static_cast<int>(lamp.size) + 2;
    for (int y = static_cast<int>(lamp.at.y) - r; y <= static_cast<int>(lamp.at.y) + r; ++y) {
      for (int x = static_cast<int>(lamp.at.x) - r; x <= static_cast<int>(lamp.at.x) + r; ++x) {
        if (playfieldMaterial(x, y) != openSurface) continue;
        const Point p = centre(x, y);
        Lamp rim = lamp;
        rim.size += 1.2;
        if (inInsert(lamp, p)) {
          at(x, y) = static_cast<std::uint8_t>(100 + lamp.number);
        } else if (inInsert(rim, p)) {
          at(x, y) = insertRim;
        }
      }
    }
  }
  letter(picture, "GRAVE", 131, 276, 2, letterColour);
  letter(picture, "YARD", 137, 298, 2, letterColour);
  // The ramp over everything: a floor with a shaded middle, rails.
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int x = 6; x < laneWallX; ++x) {
      const Point p = centre(x, y);
      if (!inRamp(p)) continue;
      const double d = rampPlace(p).distance;
      at(x, y) = d > channelHalf ? rampRail : d > channelHalf - 3 || (y % 6 == 0) ? rampShade : rampFloor;
    }
  }
  return picture;
}

std::vector<std::uint8_t> colourMap() {
  std::vector<std::uint8_t> colours = sharedColourMap();
  setColours(colours, {{grass, 20, 44, 30}, {wallColour, 92, 86, 104}, {wallEdge, 170, 164, 188},
                       {bumperCore, 236, 232, 200}, {bumperRing, 120, 40, 140}, {flipperColour, 230, 226, 214},
                       {laneColour, 28, 28, 40}, {letterColour, 196, 220, 150}, {plungerColour, 150, 150, 160},
                       {stoneColour, 110, 112, 116}, {stoneEdge, 188, 190, 196}, {targetColour, 200, 120, 30},
                       {targetEdge, 250, 190, 90}, {rampFloor, 70, 110, 150}, {rampRail, 180, 200, 220},
                       {rampShade, 50, 80, 118}, {grassDark, 12, 30, 20}, {insertRim, 8, 8, 12},
                       {holeColour, 4, 6, 4}});
  return colours;
}

}  // namespace

void addGraveyardPlayfield(TableBuilder& b) {
  // The playfield's masks with the flippers at rest, the ramp's; the slope
  // zones of both; the cover where the ramp passes over the playfield.
  addLevelMasks(b, 0, playfieldMaterial);
  addLevelMasks(b, 1, rampMaterial);
  addFlippers(b, flippers, playfieldMaterial);
  addSlopeZones(b, 0, playfieldZone);
  addSlopeZones(b, 1, rampZone);
  b.slopes(0x6A80, {slopeZones.begin(), slopeZones.end()});
  addCover(b, 0, [](int x, int y) { return playfieldMaterial(x, y) == openSurface && rampOverPlayfield(centre(x, y)); });

  // Surfaces: firm flippers, dull walls, lively bumpers.
  b.surface(flipperSurface, {.restitution = 640}).surface(wallSurface, {.restitution = 448});
  b.surface(bumperSurface, {.restitution = 320});
  // The bumpers kick (material 7). Their boxes, sorted by their tops, name
  // one record: a low note and 500 points.
  constexpr std::uint16_t bumperRecord = 0x7C40, bumperNote = 0x7C60;
  std::vector<TableBox> kickers;
  for (const Point p : bumpers) kickers.push_back(boxAround(p, bumperRadius + 4, dataRef(bumperRecord)));
  b.boxList(0x0CF3, kickers, 0xFFFF);
  b.dataWord(bumperRecord, dataRef(bumperNote)).dataBytes(bumperRecord + 2, digits(500)).dataBytes(bumperNote, {4, 22, 0, 1});
  // The flippers' and the plunger's sounds.
  b.dataBytes(0x0C2D, {7, 28, 0, 1}).dataBytes(0x0C3D, {6, 18, 0, 2});
  addPicture(b, drawPicture(), colourMap());
  addSharedParts(b, {});
}

void addGraveyardBoxes(TableBuilder& b) {
  // The playfield's zones (the ball's centre): the shooter lane's exit, the
  // three skill lanes, the right orbit, the right hole, the left inlane.
  std::vector<TableBox> zones{box(250, 6, 319, 60, 0x1738)};
  constexpr std::array<std::uint16_t, 3> laneRoutines{0x17CD, 0x18DA, 0x19E7};
  for (std::size_t k = 0; k < 3; ++k) {
    zones.push_back(box(laneMiddle[k] - 12, 52, laneMiddle[k] + 12, 92, laneRoutines[k]));
  }
  zones.push_back(box(244, 150, 282, 200, 0x2FF7));
  zones.push_back(box(256, 236, 284, 262, 0x21C2));
  zones.push_back(box(14, 412, 60, 436, 0x2A05));
  b.boxList(0x0D9B, zones, 0);
  // On the ramp: its rule at the top of the turn.
  b.boxList(0x0E29, {box(rampTop, 0x2D9E)}, 0);
  // The level switches: up at the mouth's end, down again below it (a ball
  // that rolls back) and at the way down's end.
  b.boxList(0x0F17, {box(entrance)}, 0xFFFF, false);
  b.boxList(0x0EC5, {box(rollBack), box(rampExit)}, 0xFFFF, false);
  // The contacts (where the ball touches): the nine targets' faces, the
  // three upper targets across the top of the first bumper.
  constexpr std::array<std::uint16_t, targets> bank{0x103E, 0x10BA, 0x1136, 0x11B2, 0x122E, 0x12AA, 0x1326, 0x13A2, 0x141E};
  std::vector<TableBox> contacts;
  for (int n = 0; n < targets; ++n) {
    const int top = bankTop + bankPitch * n;
    contacts.push_back(box(1, top - 1, targetFace + 3, top + targetRows, bank[static_cast<std::size_t>(n)]));
  }
  const Point upper = bumpers[0];
  constexpr std::array<std::uint16_t, 3> upperTargets{0x2B5A, 0x2C19, 0x2CD8};
  for (std::size_t k = 0; k < 3; ++k) {
    const double x0 = upper.x - bumperRadius - 2 + 9 * static_cast<double>(k);
    contacts.push_back(box(x0, upper.y - bumperRadius - 3, x0 + 8, upper.y - 4, upperTargets[k]));
  }
  b.boxList(0x0D71, contacts, 0);
}

}  // namespace lumen::test
