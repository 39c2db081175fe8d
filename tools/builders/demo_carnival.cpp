#include "tools/builders/demo_carnival.h"

#include <array>

#include "tools/builders/demo_carnival_playfield.h"
#include "tools/builders/demo_carnival_rules.h"
#include "tools/builders/demo_playfield.h"
#include "tools/builders/table_builder.h"
#include "tools/builders/table_code.h"

namespace lumen::test {

namespace {

// Colours of the picture (the ball's, the plunger's and the display's are
// the shared ones).
enum Colour : std::uint8_t { background = 1, wallColour, wallEdge, bumperCore, bumperRing, flipperColour,
                             laneColour = plungerBack, letterColour, plungerColour, stripeColour };

// --- The table's geometry -------------------------------------------------

constexpr std::array<Point, 3> bumpers{{{110, 210}, {182, 210}, {146, 270}}};
constexpr double bumperRadius = 12;
constexpr Point leftPivot{96, 502}, rightPivot{196, 502};
constexpr int laneWallX = 286, laneX = 292, plungerStopY = 560;

// The guides that lead from the side walls to the flippers' pivots; below
// them the aprons are solid.
constexpr Point leftGuideTop{6, 420}, rightGuideTop{laneWallX, 420};

// The material of the fixed parts of the table at a pixel.
std::uint8_t fixedMaterial(int x, int y) {
  const Point p = centre(x, y);
  if (x < 6 || x >= 314 || y < 6) return wallSurface;
  if (x < 56 && y < 56 && !insideCircle(p, {56, 56}, 50)) return wallSurface;
  if (x > 258 && y < 62 && !insideCircle(p, {258, 62}, 56)) return wallSurface;
  if (x >= laneWallX && x < laneX && y >= 120) return wallSurface;
  if (insideCircle(p, {laneWallX + 3, 120}, 3)) return wallSurface;
  if (x >= laneX && y >= plungerStopY) return wallSurface;
  for (const Point b : bumpers) {
    if (insideCircle(p, b, bumperRadius)) return bumperSurface;
  }
  if (distanceToSegment(p, leftGuideTop, leftPivot) <= 6 || belowGuide(p, leftGuideTop, leftPivot)) return wallSurface;
  if (distanceToSegment(p, rightGuideTop, rightPivot) <= 6 || belowGuide(p, rightGuideTop, rightPivot)) return wallSurface;
  // Two lanes at the top.
  if (distanceToSegment(p, {120, 70}, {120, 110}) <= 2 || distanceToSegment(p, {172, 70}, {172, 110}) <= 2) return wallSurface;
  return openSurface;
}

// --- The picture -------------------------------------------------------------

std::vector<std::uint8_t> drawPicture(const DemoLook& look) {
  std::vector<std::uint8_t> picture(static_cast<std::size_t>(playfieldWidth * playfieldHeight), background);
  for (int y = 0; y < playfieldHeight; ++y) {
    for (int x = 0; x < playfieldWidth; ++x) {
      std::uint8_t& pixel = picture[static_cast<std::size_t>(y * playfieldWidth + x)];
      const std::uint8_t material = fixedMaterial(x, y);
      if (material == bumperSurface) {
        pixel = bumperRing;
        for (const Point b : bumpers) {
          if (insideCircle(centre(x, y), b, bumperRadius - 4)) pixel = bumperCore;
        }
      } else if (material != openSurface) {
        const bool edge = fixedMaterial(x - 1, y) == openSurface || fixedMaterial(x + 1, y) == openSurface ||
                          (y > 0 && fixedMaterial(x, y - 1) == openSurface) || (y + 1 < playfieldHeight && fixedMaterial(x, y + 1) == openSurface);
        pixel = edge ? wallEdge : wallColour;
        if (x >= laneX && y >= plungerStopY) pixel = plungerColour;
      } else if (x >= laneX) {
        pixel = laneColour;
      } else if (y % 48 < 2) {
        pixel = stripeColour;
      }
      for (const FlipperShape& f : carnivalFlippers) {
        if (inFlipperRect(f, x, y) && flipperPixel(f, 0, x, y)) pixel = flipperColour;
      }
    }
  }
  // The lamps of the rules, colours 101 on (each lamp sets its own colour
  // when lit), in rows across the open playfield.
  for (int n = 0; n < look.lamps; ++n) {
    const Point lamp{double(52 + 28 * (n % 8)), double(128 + 16 * (n / 8))};
    for (int y = int(lamp.y) - 4; y <= int(lamp.y) + 4; ++y) {
      for (int x = int(lamp.x) - 4; x <= int(lamp.x) + 4; ++x) {
        if (insideCircle(centre(x, y), lamp, 3.5) && fixedMaterial(x, y) == openSurface) {
          picture[static_cast<std::size_t>(y * playfieldWidth + x)] = static_cast<std::uint8_t>(101 + n);
        }
      }
    }
  }
  letter(picture, look.title, 103, 318, 3, letterColour);
  letter(picture, look.subtitle, 123, 346, 2, letterColour);
  return picture;
}

std::vector<std::uint8_t> colourMap(const DemoLook& look) {
  std::vector<std::uint8_t> colours = sharedColourMap();
  const std::array<std::array<std::uint8_t, 3>, 10> named{{{0, 0, 0},
                                                           {24, 16, 72},
                                                           {196, 196, 220},
                                                           {112, 112, 156},
                                                           {220, 40, 64},
                                                           {252, 200, 60},
                                                           {244, 236, 52},
                                                           {52, 36, 112},
                                                           {252, 120, 200},
                                                           {176, 176, 176}}};
  for (std::size_t i = 0; i < named.size(); ++i) {
    setColour(colours, static_cast<std::uint8_t>(i), named[i][0], named[i][1], named[i][2]);
  }
  setColour(colours, stripeColour, 40, 28, 100);
  setColour(colours, background, look.background[0], look.background[1], look.background[2]);
  return colours;
}

}  // namespace

// The playfield: masks, slopes, surfaces, bumpers, flippers, the ball's
// place, the picture.
void addDemoPlayfield(TableBuilder& b, const DemoLook& look) {
  // The masks: the three bits of each pixel's material on the playfield,
  // the flippers at rest; the ramps are empty. Then the slope zones of the
  // cells without walls.
  addLevelMasks(b, 0, fixedMaterial);
  addFlippers(b, carnivalFlippers, fixedMaterial);
  addSlopeZones(b, 0, carnivalSlopeZone);
  b.slopes(0x6A80, {carnivalSlopeZones.begin(), carnivalSlopeZones.end()});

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

  // Sounds: the flipper, the plunger.
  b.dataBytes(0x0C2D, {7, 30, 0, 1}).dataBytes(0x0C3D, {6, 20, 0, 2});
  addPicture(b, drawPicture(look), colourMap(look));
  addSharedParts(b, {});
}

std::vector<std::uint8_t> demoCarnival() {
  TableBuilder b = carnivalForPhysics();
  addCarnivalPlayfield(b);
  return b.build();
}

std::vector<std::uint8_t> demoCarnivalGame() {
  TableBuilder b = carnivalForPhysics(TableBuilder(TableTranslation::carnival()));
  // The rules' data first: the playfield's own kickers, sounds, ball places
  // and boxes replace the rules' stand-in ones.
  addCarnivalRules(b);
  addCarnivalPlayfield(b);
  addTableCode(b);
  return b.build();
}

}  // namespace lumen::test
