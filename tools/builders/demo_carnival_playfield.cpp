#include "tools/builders/demo_carnival_playfield.h"

#include <array>
#include <cmath>

#include "tools/builders/demo_playfield.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// Colours of the picture (the ball's, the plunger's and the display's are
// the shared ones, 7 and 11 to 18).
enum Colour : std::uint8_t { background = 1, wallColour, wallLight, wallShadow, bumperCore, bumperRing,
                             laneColour = plungerBack, letterColour = 8, plungerColour = 9, stripeColour = 10,
                             flipperColour = 19, holeColour, holeRim, railColour, railShadow, loopColour, insertRim, spinnerColour,
                             letterShadow };

// --- The playfield (level 0) ---------------------------------------------

constexpr std::array<Point, 3> bumpers{{{130, 160}, {190, 160}, {160, 208}}};
constexpr double bumperRadius = 12;
constexpr Point leftPivot{96, 502}, rightPivot{196, 502};
constexpr int laneWallX = 286, laneX = 292, plungerStopY = 560;
constexpr Point leftGuideTop{6, 420}, rightGuideTop{laneWallX, 420};

// Whether p lies below the guide from `top` to the flipper's pivot (the
// aprons there are solid).
bool belowGuide(Point p, Point top, Point pivot) {
  const bool between = top.x < pivot.x ? (p.x >= top.x && p.x <= pivot.x) : (p.x <= top.x && p.x >= pivot.x);
  if (!between) return false;
  const double y = top.y + (pivot.y - top.y) * (p.x - top.x) / (pivot.x - top.x);
  return p.y >= y;
}

// Records 0 (left keys) and 1 (right keys).
constexpr std::array<FlipperShape, 2> carnivalFlippers{{{.type = 2, .pivot = leftPivot, .rectX = 88, .rectY = 476, .widthWords = 4,
                                                     .rows = 54, .restAngle = 171, .upAngle = -159},
                                                    {.type = 1, .pivot = rightPivot, .rectX = 152, .rectY = 476, .widthWords = 4,
                                                     .rows = 54, .restAngle = 1024 - 171, .upAngle = 1024 + 159}}};

// The slope: straight down, and above the guides a little toward the middle.
constexpr std::array<std::pair<std::int16_t, std::int16_t>, 3> carnivalSlopeZones{{{0, 16}, {3, 15}, {-3, 15}}};

std::uint8_t carnivalSlopeZone(int x, int y) {
  if (y < 340 || y >= 440 || x >= laneWallX) return 0;
  return x < 146 ? 1 : 2;
}

// The loop: a lane 24 pixels wide along a U over the island.
constexpr Point loopTurn{43, 110};
constexpr double loopHalfWidth = 12, loopTurnRadius = 25;
constexpr int loopLeftX = 18, loopRightX = 68, loopBottom = 250, loopOuterX = 86;
// The pocket the award scoop sends the ball to (its corner at 15, 47).
constexpr int pocketX0 = 13, pocketX1 = 34, pocketY0 = 45, pocketY1 = 66;
constexpr std::array<int, 5> lanePosts{102, 132, 162, 192, 222};
constexpr int postTop = 64, postBottom = 104;

// The bank's targets where the rules raise and lower their patches (x, y,
// width of the patch's bytes; 15 rows).
struct Target {
  int x, y, bytes;
};
constexpr std::array<Target, 3> targets{{{144, 277, 2}, {152, 295, 2}, {160, 313, 1}}};

// The slingshots: the face from the wall to the guide, solid behind it.
constexpr Point leftSlingTop{6, 350}, leftSlingFoot{70, 478};

constexpr Point scoop{250, 102}, saucer{265, 318}, centreHole{102, 340};

// The point mirrored about the flippers' middle (x 146).
Point mirrored(Point p) { return {292 - p.x, p.y}; }

bool inLoop(Point p) {
  if (p.y >= loopTurn.y) {
    return std::abs(p.x - loopLeftX) <= loopHalfWidth || std::abs(p.x - loopRightX) <= loopHalfWidth;
  }
  return std::abs(std::hypot(p.x - loopTurn.x, p.y - loopTurn.y) - loopTurnRadius) <= loopHalfWidth;
}

// What a slingshot makes of a point on the left half (mirror the right's).
std::uint8_t slingMaterial(Point p) {
  if (p.x > leftSlingFoot.x) return openSurface;
  const double faceY = leftSlingTop.y + (leftSlingFoot.y - leftSlingTop.y) * (p.x - leftSlingTop.x) / (leftSlingFoot.x - leftSlingTop.x);
  if (p.y < faceY) return openSurface;
  return distanceToSegment(p, leftSlingTop, leftSlingFoot) <= 5 ? slingSurface : wallSurface;
}

std::uint8_t playfieldMaterial(int x, int y) {
  const Point p = centre(x, y);
  if (x < 6 || x >= 314 || y < 6) return wallSurface;
  if (x > 258 && y < 62 && !insideCircle(p, {258, 62}, 56)) return wallSurface;
  if (x < loopOuterX && y < loopBottom) {
    const bool pocket = x >= pocketX0 && x < pocketX1 && y >= pocketY0 && y < pocketY1;
    return pocket || inLoop(p) ? openSurface : wallSurface;
  }
  // Above the loop the wall reaches the first lane, so that nothing rests
  // between them.
  if (x < lanePosts[0] && y < postBottom) return wallSurface;
  if (x >= laneWallX && x < laneX && y >= 120) return wallSurface;
  if (insideCircle(p, {laneWallX + 3, 120}, 3)) return wallSurface;
  if (x >= laneX && y >= plungerStopY) return wallSurface;
  for (const int post : lanePosts) {
    if (distanceToSegment(p, {double(post), postTop}, {double(post), postBottom}) <= 2.5) return wallSurface;
  }
  for (const Point b : bumpers) {
    if (insideCircle(p, b, bumperRadius)) return bumperSurface;
  }
  for (const Target& t : targets) {
    if (x >= t.x && x < t.x + 8 * t.bytes && y >= t.y && y < t.y + 15) return flipperSurface;
  }
  if (x < laneWallX) {
    if (const std::uint8_t sling = slingMaterial(x < 146 ? p : mirrored(p)); sling != openSurface) return sling;
  }
  if (distanceToSegment(p, leftGuideTop, leftPivot) <= 6 || belowGuide(p, leftGuideTop, leftPivot)) return wallSurface;
  if (distanceToSegment(p, rightGuideTop, rightPivot) <= 6 || belowGuide(p, rightGuideTop, rightPivot)) return wallSurface;
  return openSurface;
}

// --- The ramps' level: the return lane ---------------------------------------

constexpr int returnX0 = 3, returnX1 = 34, returnTop = 36, returnBend = 390;
constexpr Point bendFrom{18, 385}, bendTo{92, 436};
constexpr TableBox returnExit{50, 395, 100, 440};

bool inReturnLane(Point p) {
  if (p.x >= returnX0 && p.x < returnX1 && p.y >= returnTop && p.y < returnBend) return true;
  return p.y >= returnTop && distanceToSegment(p, bendFrom, bendTo) <= 14;
}

std::uint8_t rampsMaterial(int x, int y) { return inReturnLane(centre(x, y)) ? openSurface : wallSurface; }

// The rails the picture draws along the return lane.
bool onRail(int x, int y) {
  if (inReturnLane(centre(x, y))) return false;
  for (int dy = -2; dy <= 2; ++dy) {
    for (int dx = -2; dx <= 2; ++dx) {
      if (inReturnLane(centre(x + dx, y + dy))) return true;
    }
  }
  return false;
}

// --- The boxes ---------------------------------------------------------------------

// Zones of the playfield, by the ball's centre.
TableBox zone(int x0, int y0, int x1, int y1, std::uint16_t routine) {
  return {static_cast<std::uint16_t>(x0), static_cast<std::uint16_t>(y0), static_cast<std::uint16_t>(x1),
          static_cast<std::uint16_t>(y1), routineRef(routine)};
}
TableBox around(Point p, int half, std::uint16_t routine) {
  return zone(int(p.x) - half, int(p.y) - half, int(p.x) + half, int(p.y) + half, routine);
}

void addBoxes(TableBuilder& b) {
  // The shooter lane and its exit; the top lanes; the loop's legs; the
  // spinner; the scoop, the saucer and the centre hole.
  std::vector<TableBox> zones{zone(292, 130, 319, 420, 0x25C2), zone(250, 6, 319, 60, 0x2264)};
  constexpr std::array<std::uint16_t, 4> laneRoutines{0x26CE, 0x272B, 0x2788, 0x27E5};
  for (std::size_t i = 0; i < laneRoutines.size(); ++i) {
    zones.push_back(zone(lanePosts[i] + 3, 70, lanePosts[i + 1] - 3, 100, laneRoutines[i]));
  }
  zones.push_back(zone(6, 150, 30, 175, 0x16B6));
  zones.push_back(zone(56, 150, 80, 175, 0x18AF));
  zones.push_back(zone(214, 174, 284, 186, 0x134C));
  zones.push_back(around(scoop, 10, 0x1CDA));
  zones.push_back(around(saucer, 10, 0x2299));
  zones.push_back(around(centreHole, 10, 0x1F92));
  b.boxList(0x0D9B, zones, 0);
  // Nothing scores on the return lane.
  b.boxList(0x0E29, {}, 0);
  // The bank's targets: the wall contacts on and around each patch.
  std::vector<TableBox> contacts;
  constexpr std::array<std::uint16_t, 3> targetRoutines{0x13AE, 0x142E, 0x14AE};
  for (std::size_t i = 0; i < targets.size(); ++i) {
    const Target& t = targets[i];
    contacts.push_back(zone(t.x - 2, t.y - 2, t.x + 8 * t.bytes + 1, t.y + 16, targetRoutines[i]));
  }
  b.boxList(0x0D71, contacts, 0);
  // The return lane's end puts the ball back on the playfield; nothing
  // leads from the playfield onto the ramps but the centre hole.
  b.boxList(0x0F17, {}, 0xFFFF, false).boxList(0x0EC5, {returnExit}, 0xFFFF, false);

  // Kickers: the bumpers (material 7) and the slingshots' faces (3), each
  // list sorted by the boxes' tops, with their score records {sound, 12
  // digits} and sounds.
  constexpr std::uint16_t bumperRecord = 0x7C40, slingRecord = 0x7C50, bumperSound = 0x7C60, slingSound = 0x7C64;
  std::vector<TableBox> kickers;
  for (const Point p : bumpers) {
    kickers.push_back({static_cast<std::uint16_t>(p.x - 16), static_cast<std::uint16_t>(p.y - 16),
                       static_cast<std::uint16_t>(p.x + 16), static_cast<std::uint16_t>(p.y + 16), dataRef(bumperRecord)});
  }
  b.boxList(0x0CF3, kickers, 0xFFFF);
  b.boxList(0x0D1B, {{0, 340, 80, 486, dataRef(slingRecord)}, {212, 340, 292, 486, dataRef(slingRecord)}}, 0xFFFF);
  b.dataWord(bumperRecord, dataRef(bumperSound)).dataBytes(bumperRecord + 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 0});
  b.dataWord(slingRecord, dataRef(slingSound)).dataBytes(slingRecord + 2, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 5, 0});
  b.dataBytes(bumperSound, {5, 24, 0, 1}).dataBytes(slingSound, {6, 28, 0, 3});
}

// --- The picture ---------------------------------------------------------------------

// Lamp inserts: where each lamp of the rules shines, and its shape.
enum class Shape : std::uint8_t { round, arrow, bar };
struct Insert {
  int lamp;
  Point at;
  Shape shape;
};

std::vector<Insert> inserts() {
  std::vector<Insert> all{
      // The top lanes, the loop's counts and its awards, the scoop's and the
      // saucer's lamps, the bank's blinkers, the centre hole's lights.
      {1, {117, 88}, Shape::round}, {2, {147, 88}, Shape::round}, {4, {177, 88}, Shape::round}, {5, {207, 88}, Shape::round},
      {26, {18, 236}, Shape::arrow}, {25, {18, 218}, Shape::arrow}, {19, {18, 200}, Shape::arrow},
      {6, {68, 236}, Shape::arrow}, {8, {68, 218}, Shape::arrow}, {9, {68, 200}, Shape::arrow},
      {29, {30, 272}, Shape::round}, {33, {43, 280}, Shape::round}, {36, {56, 272}, Shape::round},
      {7, {236, 128}, Shape::round}, {55, {264, 128}, Shape::round},
      {21, {266, 296}, Shape::round}, {27, {244, 342}, Shape::round}, {30, {256, 352}, Shape::round}, {35, {268, 362}, Shape::round},
      {16, {132, 284}, Shape::arrow}, {18, {140, 302}, Shape::arrow}, {24, {148, 320}, Shape::arrow},
      {23, {86, 364}, Shape::round}, {17, {102, 370}, Shape::round}, {20, {118, 364}, Shape::round},
      {3, {70, 376}, Shape::arrow}, {56, {84, 392}, Shape::arrow},
      // The specials, the multipliers, shoot again and game over.
      {42, {114, 248}, Shape::round}, {43, {130, 248}, Shape::round}, {44, {146, 248}, Shape::round},
      {45, {162, 248}, Shape::round}, {46, {178, 248}, Shape::round},
      {47, {122, 436}, Shape::bar}, {49, {140, 436}, Shape::bar}, {50, {158, 436}, Shape::bar}, {48, {176, 436}, Shape::bar},
      {51, {146, 548}, Shape::round}, {40, {146, 564}, Shape::bar}};
  // The rest in rows above the multipliers.
  constexpr std::array<int, 15> rest{10, 12, 14, 11, 39, 22, 13, 15, 32, 37, 28, 31, 34, 38, 41};
  for (std::size_t i = 0; i < rest.size(); ++i) {
    all.push_back({rest[i], {double(116 + 15 * (i % 5)), double(386 + 16 * (i / 5))}, Shape::round});
  }
  return all;
}

bool insideInsert(const Insert& insert, Point p, double grow) {
  const double dx = p.x - insert.at.x, dy = p.y - insert.at.y;
  switch (insert.shape) {
    case Shape::round: return dx * dx + dy * dy <= (4 + grow) * (4 + grow);
    case Shape::arrow: return dy >= -5 - grow && dy <= 4 + grow && std::abs(dx) <= (dy + 5) * 0.6 + grow;
    case Shape::bar: return std::abs(dx) <= 7 + grow && std::abs(dy) <= 2.5 + grow;
  }
  return false;
}

std::uint8_t wallShade(int x, int y) {
  const auto open = [](int px, int py) { return px >= 0 && px < playfieldWidth && py >= 0 && py < playfieldHeight &&
                                                playfieldMaterial(px, py) == openSurface; };
  if (open(x, y + 1) || open(x + 1, y) || open(x + 1, y + 1)) return wallShadow;
  if (open(x, y - 1) || open(x - 1, y) || open(x - 1, y - 1)) return wallLight;
  return wallColour;
}

std::vector<std::uint8_t> drawPicture() {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(playfieldWidth * playfieldHeight), background);
  const auto pixel = [&](int x, int y) -> std::uint8_t& { return picture[static_cast<std::size_t>(y * playfieldWidth + x)]; };
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int x = 0; x < playfieldWidth; ++x) {
      const Point p = centre(x, y);
      const std::uint8_t material = playfieldMaterial(x, y);
      std::uint8_t& out = pixel(x, y);
      if (material == bumperSurface) {
        out = bumperRing;
        for (const Point b : bumpers) {
          if (insideCircle(p, b, bumperRadius - 4)) out = bumperCore;
        }
      } else if (material == flipperSurface) {
        for (std::size_t i = 0; i < targets.size(); ++i) {
          const Target& t = targets[i];
          if (x >= t.x && x < t.x + 8 * t.bytes && y >= t.y && y < t.y + 15) out = static_cast<std::uint8_t>(152 + i);
        }
      } else if (material == slingSurface) {
        out = bumperRing;
      } else if (material != openSurface) {
        out = x >= laneX && y >= plungerStopY ? std::uint8_t{plungerColour} : wallShade(x, y);
      } else if (x >= laneX) {
        out = laneColour;
      } else if (x < loopOuterX && y < loopBottom && inLoop(p)) {
        out = loopColour;
      } else if ((x + y) % 24 < 2 && y > 120) {
        out = stripeColour;
      }
      // Holes: a dark pit with a rim.
      for (const Point h : {scoop, saucer, centreHole}) {
        if (insideCircle(p, h, 9)) out = holeColour;
        else if (insideCircle(p, h, 11)) out = holeRim;
      }
      if (x >= pocketX0 && x < pocketX1 && y >= pocketY0 && y < pocketY1) out = holeColour;
      // The spinner's blade across the right side.
      if (y >= 179 && y <= 181 && x >= 236 && x <= 264) out = spinnerColour;
      // The return lane's rails over everything.
      if (onRail(x, y)) out = railColour;
      else if (onRail(x - 2, y - 2) && material == openSurface) out = railShadow;
      for (const FlipperShape& f : carnivalFlippers) {
        if (inFlipperRect(f, x, y) && flipperPixel(f, 0, x, y)) out = flipperColour;
      }
    }
  }
  // The lamps' inserts: each lights colour 100 + n, in a rim of its own.
  for (const Insert& insert : inserts()) {
    for (int y = int(insert.at.y) - 8; y <= int(insert.at.y) + 8; ++y) {
      for (int x = int(insert.at.x) - 9; x <= int(insert.at.x) + 9; ++x) {
        const Point p = centre(x, y);
        if (insideInsert(insert, p, 0)) pixel(x, y) = static_cast<std::uint8_t>(100 + insert.lamp);
        else if (insideInsert(insert, p, 1)) pixel(x, y) = insertRim;
      }
    }
  }
  letter(picture, "CARNIVAL", 99, 462, 2, letterShadow);
  letter(picture, "CARNIVAL", 98, 461, 2, letterColour);
  return picture;
}

std::vector<std::uint8_t> colourMap() {
  std::vector<std::uint8_t> colours = sharedColourMap();
  setColours(colours, {{background, 92, 20, 40}, {wallColour, 232, 176, 48}, {wallLight, 252, 228, 140},
                       {wallShadow, 148, 92, 20}, {bumperCore, 252, 244, 236}, {bumperRing, 228, 40, 56},
                       {flipperColour, 248, 248, 240}, {laneColour, 60, 16, 44}, {letterColour, 252, 220, 72},
                       {plungerColour, 176, 176, 176}, {stripeColour, 108, 28, 52}, {holeColour, 16, 4, 12},
                       {holeRim, 200, 200, 212}, {railColour, 216, 224, 236}, {railShadow, 56, 12, 28},
                       {loopColour, 40, 60, 120}, {insertRim, 36, 8, 20}, {spinnerColour, 236, 236, 248},
                       {letterShadow, 24, 4, 12}});
  return colours;
}

}  // namespace

void addCarnivalPlayfield(TableBuilder& b) {
  // The masks: the playfield's materials with the flippers at rest and the
  // bank raised; the ramps' level is solid but for the return lane. Then
  // the slope zones of the playfield's open cells.
  addLevelMasks(b, 0, playfieldMaterial);
  addLevelMasks(b, 1, rampsMaterial);
  addFlippers(b, carnivalFlippers, playfieldMaterial);
  addSlopeZones(b, 0, carnivalSlopeZone);
  b.slopes(0x6A80, {carnivalSlopeZones.begin(), carnivalSlopeZones.end()});
  // Surfaces: lively bumpers and targets, dull walls.
  b.surface(2, {.restitution = 640}).surface(6, {.restitution = 448}).surface(7, {.restitution = 320});
  addBoxes(b);
  // Sounds: the flipper, the plunger.
  b.dataBytes(0x0C2D, {7, 30, 0, 1}).dataBytes(0x0C3D, {6, 20, 0, 2});
  addPicture(b, drawPicture(), colourMap());
  addSharedParts(b, {});
}

}  // namespace lumen::test
