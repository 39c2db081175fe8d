// The menu played step by step from the demo menu program: its pictures in
// the planes, its timing against steps and music ticks, its keys, and
// programs that are broken.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/bytes.h"
#include "base/data_error.h"
#include "menu/intro_screen.h"
#include "render/art_frame.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/iff_builder.h"

namespace lumen {
namespace {

constexpr int space = 7, down = 8, up = 9, right = 11, enter = 12, escape = 13, f5 = 18, key3 = 24;

// The menu with the music advanced by hand, as without an audio device.
class Menu {
 public:
  explicit Menu(int start, const Bytes& program = test::demoFile("INTRO.PRG"), GameSettings settings = {})
      : screen(program, test::demoFile(start < 0 ? "INTRO.MOD" : "MOD2.MOD"), settings, defaultHighScores(), start) {}

  IntroScreen::Result step() {
    const IntroScreen::Result result = screen.step();
    screen.music().renderFor(1.0 / 60.0);
    ++steps;
    return result;
  }
  // Steps until `done` holds after a step; the steps taken, or -1.
  int until(const std::function<bool()>& done, int limit = 20000) {
    for (int n = 1; n <= limit; ++n) {
      step();
      if (done()) return n;
    }
    return -1;
  }
  // Steps until a step returns an action; that step's number from now.
  int untilAction(IntroScreen::Result& result, int limit = 2000) {
    for (int n = 1; n <= limit; ++n) {
      result = step();
      if (result.action != IntroScreen::none) return n;
    }
    return -1;
  }
  // Upper-lane rows 1-94 that show a table (row 0 shows the row above the
  // first table, which is black).
  int upperLaneRows() const {
    int shown = 0;
    for (std::uint16_t b = 1; b <= 94; ++b) {
      bool any = false;
      for (std::uint16_t x = 20; x < 75 && !any; ++x) {
        for (int p = 0; p < 4; ++p) any = any || screen.plane(p, static_cast<std::uint16_t>(80 * (10 + b) + x)) != 0;
      }
      shown += any;
    }
    return shown;
  }
  // Steps until the first pair of tables has been revealed.
  void toRevealedChooser() { ASSERT_GT(until([&] { return upperLaneRows() == 94; }), 0); }

  IntroScreen screen;
  int steps = 0;
};

// Lengths of the runs of equal values in a trace.
std::vector<std::pair<int, int>> runs(const std::vector<int>& trace) {
  std::vector<std::pair<int, int>> out;
  for (int value : trace) {
    if (out.empty() || out.back().first != value) out.push_back({value, 0});
    ++out.back().second;
  }
  return out;
}

TEST(IntroScreen, MenuPicturesGoIntoThePlanesAndTheArtMap) {
  Bytes program = test::demoFile("INTRO.PRG");
  constexpr std::uint16_t planarAt = 14600, chunkyAt = 14700;
  // 16 x 2 pixels: row 0 colours 0-15, row 1 all colour 9.
  Bytes pixels(32, 9);
  for (std::uint8_t i = 0; i < 16; ++i) pixels[i] = i;
  Bytes map(48);
  for (std::uint8_t i = 0; i < 48; ++i) map[i] = static_cast<std::uint8_t>(4 * i + 3);
  const Bytes planar = test::planarPicture(16, 2, pixels, map);
  std::copy(planar.begin(), planar.end(), program.begin() + 1024 + std::size_t{planarAt} * 16);
  const Bytes chunky = test::chunkyPicture(8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, map);
  std::copy(chunky.begin(), chunky.end(), program.begin() + 1024 + std::size_t{chunkyAt} * 16);

  Menu menu(0, program);
  IntroScreen& screen = menu.screen;
  const std::uint32_t mapAt = screen.loadPlanar(planarAt, 3, true, 7);
  EXPECT_EQ(mapAt, screen.findChunk(planarAt, "CMAP") + 4);
  for (std::uint8_t i = 0; i < 48; ++i) {
    EXPECT_EQ(screen.palette()[i], i) << int{i};  // divided by 4 in place
    EXPECT_EQ(screen.image().at(std::size_t{planarAt} * 16 + mapAt + i), i);
  }
  // Colour c of row 0 sits at pixel c: bit p of plane p.
  for (int p = 0; p < 4; ++p) {
    std::uint8_t expected[2] = {};
    for (int x = 0; x < 16; ++x) {
      if (x >> p & 1) expected[x / 8] = static_cast<std::uint8_t>(expected[x / 8] | (0x80 >> (x % 8)));
    }
    EXPECT_EQ(screen.plane(p, 240), expected[0]) << p;
    EXPECT_EQ(screen.plane(p, 241), expected[1]) << p;
    EXPECT_EQ(screen.plane(p, 320), (9 >> p & 1) ? 0xFF : 0) << p;
  }
  EXPECT_EQ(screen.artEntry(241, 2), (7u * 1024 + 10) * 1024 + 0);
  EXPECT_EQ(screen.artEntry(320, 5), (7u * 1024 + 5) * 1024 + 1);
  // The left panel's replacement is 130 pixels wide; identifier 0 has none.
  screen.loadPlanar(planarAt, 3, false, 0);
  EXPECT_EQ(screen.artEntry(241, 2), 0u);

  // Chunky bytes go to the planes in turn, then the position moves on.
  screen.loadChunky(chunkyAt, 1, 2);
  for (int p = 0; p < 4; ++p) {
    EXPECT_EQ(screen.plane(p, 80), p + 1);
    EXPECT_EQ(screen.plane(p, 81), p + 5);
  }
  EXPECT_THROW(screen.findChunk(chunkyAt, "XYZW"), DataError);
}

// Pictures of odd sizes and at rows that run past the planes' end: every
// pixel's bits in the planes and its art entry, as unpacked byte by byte.
TEST(IntroScreen, OddPicturesUnpackPixelByPixel) {
  const auto colour = [](int i) { return static_cast<std::uint8_t>(i % 7 < 3 ? 5 : (i * 7) % 16); };
  constexpr std::uint16_t at = 14600;
  struct Case {
    int width, height, firstRow, identifier;
  };
  // 1, 3 and 17 bytes a row; rows from 818 on cross the end of the planes;
  // the left panel (6) has a replacement 130 pixels wide.
  for (const Case c : {Case{8, 3, 5, 7}, Case{24, 5, 818, 8}, Case{136, 3, 2, 6}, Case{136, 4, 818, 6}}) {
    SCOPED_TRACE(c.width * 1000 + c.firstRow);
    Bytes pixels(static_cast<std::size_t>(c.width * c.height));
    for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = colour(static_cast<int>(i) / 3);
    Bytes program = test::demoFile("INTRO.PRG");
    const Bytes picture = test::planarPicture(c.width, c.height, pixels, Bytes(48, 8));
    std::copy(picture.begin(), picture.end(), program.begin() + 1024 + std::size_t{at} * 16);
    Menu menu(0, program);
    menu.screen.loadPlanar(at, c.firstRow, false, c.identifier);
    const int replacement = c.identifier == 6 ? 130 : c.width;
    for (int y = 0; y < c.height; ++y) {
      for (int x = 0; x < c.width; ++x) {
        const auto offset = static_cast<std::uint16_t>(80 * (c.firstRow + y) + x / 8);
        const int pixel = pixels[static_cast<std::size_t>(y * c.width + x)];
        for (int p = 0; p < 4; ++p) ASSERT_EQ(menu.screen.plane(p, offset) >> (7 - x % 8) & 1, pixel >> p & 1) << x << "," << y;
        const std::uint32_t art = x < replacement ? (static_cast<std::uint32_t>(c.identifier) * 1024 + static_cast<std::uint32_t>(x)) * 1024 + static_cast<std::uint32_t>(y) : 0;
        ASSERT_EQ(menu.screen.artEntry(offset, x), art) << x << "," << y;
      }
    }
  }
  // Chunky bytes over the planes' end, an odd count of positions.
  Bytes pixels(13 * 4);
  for (std::size_t i = 0; i < pixels.size(); ++i) pixels[i] = colour(static_cast<int>(i));
  Bytes program = test::demoFile("INTRO.PRG");
  const Bytes chunky = test::chunkyPicture(4, 13, pixels, Bytes(48, 8));
  std::copy(chunky.begin(), chunky.end(), program.begin() + 1024 + std::size_t{at} * 16);
  Menu menu(0, program);
  menu.screen.loadChunky(at, 819, 13);
  for (int k = 0; k < 13; ++k) {
    for (int p = 0; p < 4; ++p) EXPECT_EQ(menu.screen.plane(p, static_cast<std::uint16_t>(65520 + k)), pixels[static_cast<std::size_t>(4 * k + p)]) << k;
  }
}

TEST(IntroScreen, StepsFollowTheMusicAndTheChoosersCycles) {
  // The first slide lights up on the step after the music passes tick 302.
  {
    Menu menu(-1);
    std::uint32_t tickBefore = 0;
    const auto lit = [&] {
      const auto& palette = menu.screen.palette();
      return std::any_of(palette.begin(), palette.end(), [](std::uint8_t v) { return v != 0; });
    };
    std::vector<std::uint32_t> ticks;
    while (!lit() && menu.steps < 2000) {
      ticks.push_back(menu.screen.music().tickCount());
      menu.step();
    }
    ASSERT_TRUE(lit());
    ASSERT_GE(ticks.size(), 2u);
    tickBefore = ticks[ticks.size() - 2];
    EXPECT_GT(tickBefore, 302u);
    EXPECT_LE(ticks[ticks.size() - 3], 302u);
    EXPECT_EQ(menu.screen.slide(), 1);
  }

  Menu menu(0);
  menu.toRevealedChooser();
  // Left alone, the chooser reads keys for 540 steps; the last starts the
  // page's lane wipe.
  const int wipe = menu.until([&] { return menu.upperLaneRows() < 94; });
  // The page stays 420 steps between showing page 0 and turning to page 1.
  ASSERT_GT(menu.until([&] { return menu.screen.displayStart() != 0; }), 0);
  ASSERT_GT(menu.until([&] { return menu.screen.displayStart() == 0; }), 0);
  const int shown = menu.until([&] { return menu.screen.displayStart() != 0; });

  // The text box: waiting, filling, typing, showing, the panel coming back.
  enum Phase { waiting, filling, typing, holding, restoring };
  std::vector<int> trace;
  for (int n = 0; n < 3000; ++n) {
    menu.step();
    const int c = menu.screen.textBoxCountdown();
    trace.push_back(menu.screen.textBoxShowing() ? (c > 0 ? holding : restoring)
                                                 : (c > 0 ? waiting : c >= -89 ? filling : typing));
  }
  const auto phases = runs(trace);
  ASSERT_GE(phases.size(), 7u);

  struct Case {
    const char* what;
    int steps;
    int expected;
  };
  std::vector<Case> cases{{"keys read before a page", wipe + 1, 540}, {"a page on show", shown, 420}};
  // The runs between the first and the last are whole.
  const char* names[] = {"box waiting", "box filling", "box typing", "box showing", "panel coming back"};
  for (std::size_t i = 1; i + 1 < phases.size(); ++i) {
    const int expected[] = {480, 30, 120, 480, 90};
    cases.push_back({names[phases[i].first], phases[i].second, expected[phases[i].first]});
  }
  for (const Case& c : cases) EXPECT_EQ(c.steps, c.expected) << c.what;
}

TEST(IntroScreen, KeysChooseTablesPagesAndLeave) {
  struct Case {
    const char* what;
    int key;
    IntroScreen::Result result;
  };
  const Case cases[] = {{"3 plays the third table", key3, {IntroScreen::playTable, 2}},
                        {"F1 plays the first", 14, {IntroScreen::playTable, 0}},
                        {"escape leaves the program", escape, {IntroScreen::leaveProgram, 0}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Menu menu(0);
    menu.toRevealedChooser();
    menu.screen.key(c.key, true);
    IntroScreen::Result result;
    // The key is read on the next step; the menu fades out over 80 steps
    // from there and hands over on the step after.
    EXPECT_EQ(menu.untilAction(result), 81);
    EXPECT_EQ(result.action, c.result.action);
    EXPECT_EQ(result.table, c.result.table);
    EXPECT_TRUE(menu.screen.finished());
    EXPECT_EQ(menu.step().action, IntroScreen::none);
  }

  // Space turns to a page at once; escape there only closes it, and a key
  // going up is never taken.
  Menu menu(0);
  menu.toRevealedChooser();
  menu.screen.key(space, true);
  EXPECT_LT(menu.until([&] { return menu.screen.pageState() != 0; }), 40);
  ASSERT_GT(menu.until([&] { return menu.screen.displayStart() == 0; }), 0);
  menu.screen.key(escape, false);
  menu.screen.key(escape, true);
  IntroScreen::Result result;
  EXPECT_EQ(menu.untilAction(result, 200), -1);
  EXPECT_EQ(menu.screen.pageState(), 0);
  EXPECT_FALSE(menu.screen.finished());
}

// The chooser's cursor: the first arrow shows it on the table the chooser
// opened with; up and down go through the four tables, bringing the other
// pair when they leave the one shown, left and right go to the other pair,
// and Enter plays the table under it. Its frame goes round that table's lane.
TEST(IntroScreen, TheArrowsMoveACursorOverTheTablesAndEnterPlaysIt) {
  Menu menu(1);  // back from the second table
  menu.toRevealedChooser();
  const auto press = [&menu](int key) {
    menu.screen.key(key, true);
    menu.step();
  };
  const auto framed = [](const PaletteFrame& frame, int x, int y) {
    return frame.pixels()[static_cast<std::size_t>(y * frame.width() + x)] == 255;
  };
  EXPECT_EQ(menu.screen.cursor(), -1);
  press(up);
  EXPECT_EQ(menu.screen.cursor(), 1) << "shown where it is";
  press(up);
  EXPECT_EQ(menu.screen.cursor(), 0);
  PaletteFrame frame(640, 480);
  Palette palette{};
  menu.screen.paint(frame, palette);
  EXPECT_EQ((std::array<std::uint8_t, 3>{palette[765], palette[766], palette[767]}),
            (std::array<std::uint8_t, 3>{255, 255, 255}));
  // Round the upper lane (plane rows 10 to 104, pixels 160 to 599), not the lower.
  for (const auto& [x, y] : {std::pair{156, 100}, {603, 100}, {300, 16}, {300, 213}}) {
    EXPECT_TRUE(framed(frame, x, y)) << x << "," << y;
  }
  EXPECT_FALSE(framed(frame, 156, 360));
  EXPECT_FALSE(framed(frame, 300, 100));

  // Up from the first table: the fourth, in the other pair.
  press(up);
  EXPECT_EQ(menu.screen.cursor(), -1) << "hidden while the pairs change";
  ASSERT_GT(menu.until([&] { return menu.screen.cursor() >= 0; }), 0);
  EXPECT_EQ(menu.screen.cursor(), 3);
  EXPECT_EQ(menu.screen.image().ds(0x588E) & 2, 2);
  menu.screen.paint(frame, palette);
  EXPECT_TRUE(framed(frame, 156, 360));
  EXPECT_FALSE(framed(frame, 156, 100));
  press(right);
  ASSERT_GT(menu.until([&] { return menu.screen.cursor() >= 0; }), 0);
  EXPECT_EQ(menu.screen.cursor(), 1);
  press(down);
  ASSERT_GT(menu.until([&] { return menu.screen.cursor() >= 0; }), 0);
  EXPECT_EQ(menu.screen.cursor(), 2);
  menu.screen.key(enter, true);
  IntroScreen::Result result;
  EXPECT_EQ(menu.untilAction(result), 81);
  EXPECT_EQ(result.action, IntroScreen::playTable);
  EXPECT_EQ(result.table, 2);

  // Without the cursor Enter shows the other pair, as it always did; the
  // tall chooser frames the cursor's table among its four lanes.
  GameSettings tall;
  tall[GameSettings::screenMode] = 2;
  Menu tallMenu(0, test::demoFile("INTRO.PRG"), tall);
  tallMenu.toRevealedChooser();
  tallMenu.screen.key(enter, true);
  ASSERT_GT(tallMenu.until([&] { return tallMenu.upperLaneRows() == 94; }), 0);
  EXPECT_EQ(tallMenu.screen.image().ds(0x588E) & 2, 2);
  EXPECT_EQ(tallMenu.screen.cursor(), -1);
  tallMenu.screen.key(down, true);
  tallMenu.step();
  tallMenu.step();
  ASSERT_EQ(tallMenu.screen.cursor(), 2);
  PaletteFrame tallFrame(640, 960);
  tallMenu.screen.paint(tallFrame, palette);
  for (int k = 0; k < 4; ++k) EXPECT_EQ(framed(tallFrame, 156, 24 + 240 * k + 100), k == 2) << k;
}

std::size_t chooserColourMap(const IntroImage& image, int table) {
  return std::size_t{image.dsWord(static_cast<std::uint16_t>(0x58A4 + 2 * table))} * 16 +
         image.dsWord(static_cast<std::uint16_t>(0x58B2 + 2 * table));
}

// Whatever the program stored in its pair switch, only a start with table 3
// or 4 selected reveals their pair first; before the first reveal both banks
// show the third table's colours and the leave palette is the first pair's.
TEST(IntroScreen, StartingWithTheSecondPairRevealsItFirst) {
  Bytes program = test::demoFile("INTRO.PRG");
  program[1024 + 2048 + 0x588E] = 2;
  for (int start : {-1, 0, 1, 2, 3}) {
    SCOPED_TRACE(start);
    Menu menu(start, program);
    if (start < 0) menu.screen.key(space, true);  // the slides skipped
    ASSERT_GT(menu.until([&] { return menu.screen.displayStart() == 15; }), 0);
    const IntroImage& image = menu.screen.image();
    for (std::size_t i = 0; i < 96; ++i) ASSERT_EQ(menu.screen.palette()[i], image.at(chooserColourMap(image, 2) + i % 48)) << i;
    for (std::size_t i = 0; i < 96; ++i) {
      ASSERT_EQ(image.ds(static_cast<std::uint16_t>(0x58BA + i)), image.at(chooserColourMap(image, i < 48 ? 1 : 0) + i % 48)) << i;
    }
    menu.toRevealedChooser();
    // The upper lane's colours are those of the first table of the pair.
    const int table = start >= 2 ? 2 : 0;
    for (std::size_t i = 0; i < 48; ++i) EXPECT_EQ(menu.screen.palette()[48 + i], image.at(chooserColourMap(image, table) + i));
  }
}

TEST(IntroScreen, TheTallChooserStretchesThePanelAndShowsFourLanes) {
  GameSettings tall;
  tall[GameSettings::screenMode] = 3;
  Menu menu(0, test::demoFile("INTRO.PRG"), tall);
  ASSERT_EQ(menu.screen.modeByte(), 3);
  menu.toRevealedChooser();
  PaletteFrame frame(640, 960);
  Palette palette{};
  menu.screen.paint(frame, palette);
  const auto pixel = [&](int x, int y) { return frame.pixels()[static_cast<std::size_t>(y * 640 + x)]; };
  // The panel's row 186 fills frame rows 374 to 855.
  for (int y = 374; y <= 855; ++y) {
    for (int x = 0; x < 16; ++x) ASSERT_EQ(pixel(x, y), pixel(x, 372)) << x << "," << y;
  }
  // Each table's lane in its own 16 colours, from that table's colour map.
  const IntroImage& image = menu.screen.image();
  for (int k = 0; k < 4; ++k) {
    const int colour = pixel(162, 2 * (12 + 120 * k + 50));
    EXPECT_GE(colour, 64 + 16 * k) << k;
    EXPECT_LT(colour, 80 + 16 * k) << k;
    const std::size_t map = std::size_t{image.dsWord(static_cast<std::uint16_t>(0x58A4 + 2 * k))} * 16 +
                            image.dsWord(static_cast<std::uint16_t>(0x58B2 + 2 * k));
    for (std::size_t i = 0; i < 48; ++i) {
      EXPECT_EQ(palette[3 * static_cast<std::size_t>(64 + 16 * k) + i], widenVgaComponent(image.at(map + i))) << k;
    }
  }
}

// What the replacement pictures are given: the slides over the whole
// picture, the chooser's panels from the menu's art map, the tall chooser's
// lanes and stretched panel (with or without the repeating picture).
TEST(IntroScreen, TheArtFrameOfTheMenuInEachMode) {
  const auto entry = [](ArtFrame& art, int x, int y) {
    const std::uint16_t* e = art.at(x, y);
    return std::array<std::uint16_t, 4>{e[0], e[1], e[2], e[3]};
  };
  using Entry = std::array<std::uint16_t, 4>;
  GameSettings tall;
  tall[GameSettings::screenMode] = 3;
  ArtFrame art;
  Palette palette{};

  // The first slide, unfaded only once its fade has run; in a tall frame
  // the picture takes rows 240 to 719.
  for (const bool tallFrame : {false, true}) {
    SCOPED_TRACE(tallFrame);
    Menu menu(-1, test::demoFile("INTRO.PRG"), tallFrame ? tall : GameSettings{});
    menu.step();
    const int top = tallFrame ? 240 : 0;
    PaletteFrame frame(640, tallFrame ? 960 : 480);
    menu.screen.paint(frame, palette, &art);
    ASSERT_EQ(art.height, frame.height());
    EXPECT_EQ(art.pictures, 1u << firstSlide);
    EXPECT_EQ(art.sourceSize[firstSlide], (std::array<std::uint16_t, 2>{320, 240}));
    EXPECT_EQ(art.fade[firstSlide], 0.0f);
    EXPECT_EQ(entry(art, 10, top + 6), (Entry{40, 24, firstSlide | 0x300, 0}));
    if (tallFrame) {
      EXPECT_EQ(entry(art, 10, 6), Entry{});
    }
  }
  // The second slide fades in from white.
  {
    Menu menu(-1);
    ASSERT_GT(menu.until([&] { return menu.screen.slide() == 2; }), 0);
    menu.step();
    PaletteFrame frame(640, 480);
    menu.screen.paint(frame, palette, &art);
    EXPECT_EQ(art.fadeColour, (std::array<std::uint8_t, 3>{255, 255, 255}));
    EXPECT_GT(art.fade[2], 0.0f);
    EXPECT_LT(art.fade[2], 1.0f);
  }

  // The chooser: each pixel shows the art entry of its plane byte, every
  // plane row drawn twice (the second half a source row lower).
  {
    Menu menu(0);
    menu.toRevealedChooser();
    PaletteFrame frame(640, 480);
    menu.screen.paint(frame, palette, &art);
    for (const auto& [x, y] : {std::pair{40, 60}, std::pair{41, 61}, std::pair{300, 2 * 50}, std::pair{300, 2 * 150 + 1}}) {
      SCOPED_TRACE(testing::Message() << x << "," << y);
      const std::uint32_t d = menu.screen.artEntry(static_cast<std::uint16_t>(menu.screen.displayStart() + 80 * (y / 2) + x / 8), x % 8);
      ASSERT_NE(d, 0u);
      EXPECT_EQ(entry(art, x, y), (Entry{static_cast<std::uint16_t>(8 * (d >> 10 & 1023)),
                                        static_cast<std::uint16_t>(8 * (d & 1023) + 4 * (y % 2)),
                                        static_cast<std::uint16_t>((d >> 20) | 0x200), 0}));
    }
    EXPECT_EQ(entry(art, 40, 60)[2] & 0xFF, leftPanel);
    EXPECT_EQ(art.sourceSize[leftPanel], (std::array<std::uint16_t, 2>{130, 240}));
    EXPECT_EQ(art.sourceSize[firstTablePanel], (std::array<std::uint16_t, 2>{440, 95}));
    EXPECT_EQ(art.fade[leftPanel], 1.0f);
  }

  // The tall chooser: four lanes, and the panel's stretched middle.
  for (const int repeatWidth : {0, 260}) {
    SCOPED_TRACE(repeatWidth);
    Menu menu(0, test::demoFile("INTRO.PRG"), tall);
    menu.screen.setLeftRepeat(repeatWidth, repeatWidth != 0 ? 64 : 0);
    menu.toRevealedChooser();
    PaletteFrame frame(640, 960);
    menu.screen.paint(frame, palette, &art);
    EXPECT_EQ(entry(art, 200, 2 * (12 + 50) + 1), (Entry{8 * 40, 8 * 50 + 4, firstTablePanel | 0x200, 0}));
    EXPECT_EQ(entry(art, 200, 2 * (12 + 120 * 3 + 50)), (Entry{8 * 40, 8 * 50, (firstTablePanel + 3) | 0x200, 0}));
    const std::uint32_t d = menu.screen.artEntry(static_cast<std::uint16_t>(80 * 186 + 5), 0);
    ASSERT_NE(d, 0u);
    const auto column = static_cast<std::uint16_t>(8 * (d >> 10 & 1023));
    if (repeatWidth == 0) {
      EXPECT_EQ(entry(art, 40, 400), (Entry{column, static_cast<std::uint16_t>(8 * (d & 1023) + 4), leftPanel | 0x600, 0}));
    } else {
      // H = 4 x 260 / 130 = 8 eighths a frame row, wrapping at 64 rows.
      EXPECT_EQ(entry(art, 40, 400), (Entry{column, 8 * 26, leftRepeat, 0}));
      EXPECT_EQ(entry(art, 40, 374 + 64), (Entry{column, 0, leftRepeat, 0}));
      EXPECT_EQ(art.rowStep[leftRepeat], 1.0f);
      EXPECT_EQ(art.sourceSize[leftRepeat], (std::array<std::uint16_t, 2>{130, 64}));
    }
  }
}

// Text fades set the text colours a of b and the high-score title's fade
// with them; leaving mixes the leave palette toward black over 80 steps.
TEST(IntroScreen, TextFadesAndLeavingFadeColoursAndPictures) {
  Menu menu(0);
  menu.toRevealedChooser();
  menu.screen.key(space, true);
  ASSERT_GT(menu.until([&] { return menu.screen.pageState() != 0; }), 0);
  ArtFrame art;
  Palette palette{};
  PaletteFrame frame(640, 480);
  for (int i = 0; i < 30; ++i) {
    menu.screen.paint(frame, palette, &art);
    const float level = art.fade[hiscoresPicture] / art.fade[leftPanel];
    const int colours[3][3] = {{52, 52, 62}, {37, 37, 45}, {17, 17, 25}};
    const int entries[3] = {1, 12, 14};
    for (int e = 0; e < 3; ++e) {
      for (int c = 0; c < 3; ++c) {
        ASSERT_NEAR(menu.screen.palette()[static_cast<std::size_t>(3 * entries[e] + c)], colours[e][c] * level, 1.0) << i;
      }
    }
    menu.step();
  }

  Menu leaving(0);
  leaving.toRevealedChooser();
  leaving.screen.key(key3, true);
  leaving.step();
  const IntroImage& image = leaving.screen.image();
  for (int c = 79; c >= 70; --c) {
    leaving.step();
    leaving.screen.paint(frame, palette, &art);
    EXPECT_FLOAT_EQ(art.fade[firstTablePanel], static_cast<float>(c) / 80.0f);
    for (std::uint16_t i = 0; i < 192; ++i) {
      const auto mixed = static_cast<std::uint16_t>(c * image.ds(static_cast<std::uint16_t>(0x58BA + i)) -
                                                    image.ds(static_cast<std::uint16_t>(21117 + i)) * (c - 80));
      ASSERT_EQ(leaving.screen.palette()[i], mixed / 80) << c << " " << i;
    }
  }
}

TEST(IntroScreen, TheOptionsPageChangesAndStoresTheSettings) {
  Menu menu(0);
  menu.toRevealedChooser();
  menu.screen.key(f5, true);
  ASSERT_GT(menu.until([&] { return menu.screen.pageState() == 1; }), 0);
  // Down four times to the screen line, enter twice: normal, high, full.
  const auto press = [&](int code) {
    menu.screen.key(code, true);
    menu.until([] { return false; }, 12);
  };
  menu.until([] { return false; }, 120);
  for (int i = 0; i < 4; ++i) press(down);
  press(enter);
  press(enter);
  EXPECT_EQ(optionLabel(menu.screen.image(), 4), "FULL  ");
  press(escape);
  IntroScreen::Result result;
  EXPECT_GT(menu.untilAction(result, 400), 0);
  EXPECT_EQ(result.action, IntroScreen::storeSettings);
  EXPECT_EQ(menu.screen.settings()[GameSettings::screenMode], 2);
  EXPECT_EQ(menu.screen.modeByte(), 2);
  EXPECT_EQ(menu.screen.pageState(), 0);
}

TEST(IntroScreen, BrokenProgramsEndWithTheirMessage) {
  const Bytes good = test::demoFile("INTRO.PRG");
  const auto without = [&](const char* tag) {
    Bytes program = good;
    for (std::size_t i = 1024; i + 4 <= program.size(); ++i) {
      if (std::equal(tag, tag + 4, program.begin() + static_cast<std::ptrdiff_t>(i))) program[i] = 'x';
    }
    return program;
  };
  const auto scrambled = [&](std::uint8_t seed) {
    Bytes program = good;
    std::uint32_t state = seed * 2654435761u + 1;
    // Everything but the header and the data segment.
    for (std::size_t i = 1024 + 2048 + 65536; i < program.size(); ++i) {
      state = state * 1103515245u + 12345u;
      program[i] = static_cast<std::uint8_t>(state >> 16);
    }
    return program;
  };
  struct Case {
    const char* what;
    Bytes program;
    Bytes music;
    const char* message;  // nullptr: plays on without an error
  };
  const Bytes music = test::demoFile("INTRO.MOD");
  Bytes shortProgram = good;
  shortProgram.resize(319135);
  // The first table's picture claims 65535 x 65535 pixels.
  Bytes huge = good;
  {
    const std::size_t at = 1024 + std::size_t{le16(&good[1024 + 2048 + 0x589E + 6])} * 16;
    const std::string_view tag = "BMHD";
    const auto header = std::search(huge.begin() + static_cast<std::ptrdiff_t>(at), huge.end(), tag.begin(), tag.end());
    std::fill_n(header + 8, 4, 0xFF);
  }
  const Case cases[] = {
      {"a picture larger than the screen", huge, music, nullptr},
      {"too short", shortProgram, music, "INTRO.PRG is not the program it should be"},
      {"music not a module", good, Bytes(100, 7), "the menu's music is not a module"},
      {"no BODY", without("BODY"), music, "a picture of the menu's has no BODY"},
      {"no PBM", without("PBM "), music, "a picture of the menu's has no PBM "},
      {"no ILBM pictures' BMHD", without("BMHD"), music, "a picture of the menu's has no BMHD"},
      {"scrambled pictures", scrambled(1), music, "a picture of the menu's has no PBM "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    try {
      IntroScreen screen(c.program, c.music, GameSettings{}, defaultHighScores(), 0);
      for (int n = 0; n < 3000 && !screen.finished(); ++n) {
        screen.step();
        screen.music().renderFor(1.0 / 60.0);
      }
      if (c.message) ADD_FAILURE() << "no error";
    } catch (const DataError& error) {
      EXPECT_STREQ(error.what(), c.message ? c.message : "");
    }
  }
}

}  // namespace
}  // namespace lumen
