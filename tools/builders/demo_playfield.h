#pragma once
// What every demo table's playfield is drawn with: the geometry of walls and
// flippers, the six masks, slope zones and covers of the two levels written
// from one shape, the picture in four strips, the lettering, and the parts
// all four demo tables share (the ball's and the plunger's pictures, the
// score display's digits, the segment list the layout reader splits the
// program by). A table's own file says where its walls, ramps, lamps and
// boxes are and paints its picture; these functions turn that into bytes.
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace lumen::test {

class TableBuilder;

inline constexpr int playfieldWidth = 320, playfieldHeight = 576;

// --- Geometry ----------------------------------------------------------------

struct Point {
  double x, y;
};

// The distance from p to the segment a-b, and where along it (0 at a, 1 at
// b) the nearest point lies.
struct Nearest {
  double distance;
  double along;
};
Nearest nearestOnSegment(Point p, Point a, Point b);
double distanceToSegment(Point p, Point a, Point b);
bool insideCircle(Point p, Point c, double r);
// The middle of pixel (x, y).
Point centre(int x, int y);

// --- Colours every demo table keeps at the same indices ------------------------

// The ball, the plunger (on the shooter lane's colour) and the score
// display's dots; a table's own colours are the others (lamp n lights colour
// 100 + n, so 101 on are the lamps').
enum SharedColour : std::uint8_t { plungerBack = 7, ballLight = 11, ballBright, ballMid, ballDark, plungerTip, plungerRod,
                                   dotLit, dotUnlit };
// A colour map (256 entries of three 8-bit components) with the shared
// colours filled in and every other entry black.
std::vector<std::uint8_t> sharedColourMap();
void setColour(std::vector<std::uint8_t>& colours, std::uint8_t index, std::uint8_t r, std::uint8_t g, std::uint8_t b);
// A table's own colours, each at its index.
struct NamedColour {
  std::uint8_t index, r, g, b;
};
void setColours(std::vector<std::uint8_t>& colours, std::initializer_list<NamedColour> named);

// --- Lettering ------------------------------------------------------------------

// A 5 x 7 glyph as 35 characters '0' and '1', row by row (unknown characters
// are blank).
const char* glyph(char c);
// `text` in `colour` with its top-left corner at (x, y), each glyph dot
// scale x scale pixels, glyphs 6 x scale apart.
void letter(std::vector<std::uint8_t>& picture, const char* text, int x, int y, int scale, std::uint8_t colour);

// --- Masks, slopes and covers -----------------------------------------------------

// Walls of the demo tables: material 6 plain walls, 2 the flippers (drawn by
// the flippers themselves), 3 and 7 kickers; 0 is open.
inline constexpr std::uint8_t openSurface = 0, flipperSurface = 2, slingSurface = 3, wallSurface = 6,
                              bumperSurface = 7;

using MaterialAt = std::function<std::uint8_t(int x, int y)>;
using ZoneAt = std::function<std::uint8_t(int x, int y)>;
using CoveredAt = std::function<bool(int x, int y)>;

// The level's three masks (0 playfield, 1 ramps) from a material per pixel.
void addLevelMasks(TableBuilder& b, int level, const MaterialAt& material);
// The level's slope zones, in the bit-2 bytes of the cells that hold no wall
// (after the level's masks and the flippers): the zone of cell (x / 8, y)
// asked at its first pixel. The zones' (x, y) accelerations are one table
// for both levels (TableBuilder::slopes).
void addSlopeZones(TableBuilder& b, int level, const ZoneAt& zone);
// Where the table hides the ball on a level (a ramp's underside, a cover):
// one bit a pixel, in the rows of 40 bytes the start widens to 42.
void addCover(TableBuilder& b, int level, const CoveredAt& covered);

// --- Flippers ------------------------------------------------------------------------

// A flipper of `frames` pictures (0 at rest to frames - 1 up) turning about
// its pivot, round at both ends, `radius` pixels around the pivot and half
// that at the tip; its rectangle in the wall mask is `widthWords`
// 16-pixel words by `rows` rows with its top-left corner at (rectX, rectY).
struct FlipperShape {
  std::uint8_t type;  // 1 answers to the right flipper keys, 2 to the left
  Point pivot;
  int rectX, rectY, widthWords, rows;
  int restAngle, upAngle;  // in 2048 steps a turn, 0 toward +x, 512 toward +y
  double length = 40, radius = 6;
  int frames = 12;
  std::int16_t heldAcceleration = -24, releasedAcceleration = 12, heldLimit = -90;
};
bool flipperPixel(const FlipperShape& f, int frame, int x, int y);
bool inFlipperRect(const FlipperShape& f, int x, int y);
// Flipper records 0 to n - 1 (at most three) with their pictures where the
// start moves them (paragraphs 4C54, 4FC2, 4EB6; the third has room for
// 4288 bytes of pictures), each picture the flipper and the walls of
// `material` in its rectangle, and the list's end. Draws each flipper at
// rest into the level-0 masks.
void addFlippers(TableBuilder& b, std::span<const FlipperShape> flippers, const MaterialAt& material);

// --- The picture and the shared parts ------------------------------------------------

// The picture (320 x 576 colour indices) in four strips of 144 rows.
void addPicture(TableBuilder& b, const std::vector<std::uint8_t>& picture, const std::vector<std::uint8_t>& colours);

// The demo plunger's picture: rows of this many colour indices at the start
// of image paragraph 82E2.
inline constexpr int demoPlungerWidth = 20, demoPlungerRows = 24;
// The ball served at (x, y) in the shooter lane; its picture, the plunger's
// (at rest at row `plungerHome` of column `plungerX`), the score display's
// digits, and the program's segment list. Called after the table's own
// parts (the segment list closes the program).
struct ShooterLane {
  int ballX = 295, ballY = 540;
  int plungerX = 296, plungerHome = 553;
};
void addSharedParts(TableBuilder& b, const ShooterLane& lane);

}  // namespace lumen::test
