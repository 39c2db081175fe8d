// The demo table's screen in-process: its picture, and a routine that fails.
#include "render/table_screen.h"

#include <gtest/gtest.h>

#include <algorithm>

#include "base/data_error.h"
#include "physics/table_layout.h"
#include "replay/headless_table.h"
#include "support/test_support.h"
#include "tables/flow.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// A game with its ball in play, as the table's rules leave it after the
// launch, then paused with P; `table` is a table screen or a runner.
template <class Table>
void pauseAGame(Table& table, Engine& engine) {
  engine.D<0x3713>() = 0;
  engine.D<0x338A>() = 0;
  engine.D<0x33CE>() = 0;
  table.key(45, true);
  table.key(45, false);
  table.step();
}

class DemoScreen : public testing::Test {
 protected:
  DemoScreen() { test::writeDemoFolder(dir_.path()); }

  std::unique_ptr<TableScreen> screen(ScreenMode mode) const {
    Recording start = defaultStart(0, 7);
    start.settings[GameSettings::screenMode] = static_cast<std::uint8_t>(mode);
    return std::make_unique<TableScreen>(program(), test::readBytes(dir_ / "TABLE1.MOD"), start);
  }
  Bytes program() const { return test::readBytes(dir_ / "TABLE1.PRG"); }

  test::TempDir dir_;
};

// The view shows the table's rows from the scroll row down, the score
// display the last 33 rows, in every mode.
TEST_F(DemoScreen, ComposesTheViewAndTheDisplay) {
  const Bytes picture = readTableLayout(program(), "TABLE1.PRG", 0).picture;
  for (const ScreenMode mode : {ScreenMode::normal, ScreenMode::high, ScreenMode::full, ScreenMode::tall}) {
    SCOPED_TRACE(static_cast<int>(mode));
    auto table = screen(mode);
    EXPECT_EQ(table->scroll().row(), std::max(0, 576 - tableViewRows(mode)));  // the bottom first
    for (int i = 0; i < 5; ++i) table->step();
    PaletteFrame frame(tableFrameWidth, table->frameHeight());
    Palette palette{};
    table->render(frame, palette);
    const std::int32_t view = table->viewHeight();
    const std::int32_t top = mode == ScreenMode::normal || mode == ScreenMode::high ? table->scroll().row() : 0;
    const auto row = [&frame](std::int32_t y) { return Bytes(frame.pixels().begin() + y * 320, frame.pixels().begin() + (y + 1) * 320); };
    EXPECT_EQ(row(0), Bytes(picture.begin() + top * 320, picture.begin() + (top + 1) * 320));
    for (int r = 0; r < scoreDisplayRows; ++r) {
      for (int x = 0; x < 320; x += 7) {
        ASSERT_EQ(frame.pixels()[static_cast<std::size_t>((view + r) * 320 + x)],
                  table->table().displayPlane(x % 4)[static_cast<std::size_t>(r * 84 + x / 4)]);
      }
    }
    // The palette is the table's own, widened.
    EXPECT_EQ(palette[3], widenVgaComponent(table->table().palette()[3]));
  }
}

// A flipper key held during a game turns the flipper up in the picture
// (in its colour, all of it inside its box); released, the flipper falls
// back and the picture is the table's own again.
TEST_F(DemoScreen, FlippersAreDrawnInTheirCurrentFrame) {
  const Bytes picture = readTableLayout(program(), "TABLE1.PRG", 0).picture;
  auto table = screen(ScreenMode::full);
  const auto frame = [&table] {
    PaletteFrame f(tableFrameWidth, table->frameHeight());
    Palette palette{};
    table->render(f, palette);
    return Bytes(f.pixels().begin(), f.pixels().begin() + 576 * 320);
  };
  const auto run = [&table](int key, bool down, int frames) {
    table->key(key, down);
    for (int i = 0; i < frames; ++i) table->step();
  };
  run(14, true, 1);  // F1: a game
  run(14, false, 60);
  const auto& shapes = table->flipperShapes().shapes();
  ASSERT_EQ(shapes.size(), 2u);
  const FlipperShape& left = shapes[0];
  ASSERT_TRUE(left.left);
  const auto outsideBall = [&](std::int32_t x, std::int32_t y) { return x < 290 || y < 530; };
  const Bytes resting = frame();
  for (std::int32_t y = 0; y < 576; ++y) {
    for (std::int32_t x = 0; x < 320; ++x) {
      const auto i = static_cast<std::size_t>(y * 320 + x);
      if (outsideBall(x, y)) {
        ASSERT_EQ(resting[i], picture[i]) << x << "," << y;
      }
    }
  }
  // The left flipper up: from the step of the press on, the flippers' drawn
  // frame words are the frames they take, and the picture shows them so.
  Flow& flow = table->table();
  table->key(1, true);
  for (int i = 0; i < 20; ++i) {
    table->step();
    for (int n = 0; n < 2; ++n) {
      const auto record = static_cast<std::uint16_t>(flow.at<0x6950>() + 60 * n);
      ASSERT_EQ(flow.dataWord(static_cast<std::uint16_t>(record + 44)), flow.dataWord(static_cast<std::uint16_t>(record + 30)))
          << "step " << i << ", flipper " << n;
    }
    if (i == 0) {
      EXPECT_NE(frame(), resting);
    }
  }
  const Bytes raised = frame();
  const Bytes& top = left.masks.back();
  int changed = 0;
  for (std::int32_t y = 0; y < 576; ++y) {
    for (std::int32_t x = 0; x < 320; ++x) {
      const auto i = static_cast<std::size_t>(y * 320 + x);
      if (!outsideBall(x, y) || raised[i] == picture[i]) continue;
      ++changed;
      const std::int32_t bx = x - left.x, by = y - left.y;
      ASSERT_TRUE(bx >= 0 && by >= 0 && bx < left.width && by < left.height) << x << "," << y;
      // The raised flipper's pixels, or the floor where the flipper lay.
      if (top[static_cast<std::size_t>(by * left.width + bx)] != 0) {
        EXPECT_EQ(raised[i], left.colour);
      } else {
        EXPECT_EQ(resting[i], left.colour);
      }
    }
  }
  EXPECT_GT(changed, 100);
  run(1, false, 30);
  const Bytes fallen = frame();
  for (std::int32_t y = left.y; y < left.y + left.height; ++y) {
    for (std::int32_t x = left.x; x < left.x + left.width; ++x) {
      const auto i = static_cast<std::size_t>(y * 320 + x);
      ASSERT_EQ(fallen[i], picture[i]) << x << "," << y;
    }
  }
}

// The demo's display shows the score in large digits and the pause
// messages in its font, in its own lit dot colour.
TEST_F(DemoScreen, TheDisplayShowsTheScoreAndMessages) {
  auto table = screen(ScreenMode::normal);
  const std::uint8_t lit = table->table().immb<0x4AFA>(1);
  const auto litDots = [&] {
    PaletteFrame frame(tableFrameWidth, table->frameHeight());
    Palette palette{};
    table->render(frame, palette);
    const auto display = frame.pixels().subspan(static_cast<std::size_t>(table->viewHeight() * 320));
    return std::count(display.begin(), display.end(), lit);
  };
  table->key(14, true);
  table->key(14, false);
  for (int i = 0; i < 60; ++i) table->step();
  const auto score = litDots();
  EXPECT_GT(score, 10);  // "0"
  table->key(45, true);  // P
  table->key(45, false);
  for (int i = 0; i < 125; ++i) table->step();
  EXPECT_GT(litDots(), 4 * score);  // "P TO UNPAUSE"
}

// What the replacement pictures are given in a game: the playfield under
// the view, the plunger, the flippers as sprites about their pivots, and
// the ball with its trail of ghosts, oldest faintest; none of it with grey
// colours set.
TEST_F(DemoScreen, TheArtFrameOfAGame) {
  auto table = screen(ScreenMode::high);
  table->key(14, true);
  table->key(14, false);
  for (int i = 0; i < 60; ++i) table->step();
  table->key(8, true);  // the plunger, pulled and let go
  for (int i = 0; i < 30; ++i) table->step();
  table->key(8, false);
  for (int i = 0; i < 20; ++i) table->step();
  PaletteFrame frame(tableFrameWidth, table->frameHeight());
  Palette palette{};
  ArtFrame art;
  art.trail = true;
  table->render(frame, palette, &art);
  ASSERT_EQ(art.width, 320);
  ASSERT_EQ(art.height, 350);
  EXPECT_EQ(art.pictures, (1u << firstPlayfieldOn) | (1u << firstPlayfieldOff) | (1u << plungerPicture));
  const std::int32_t top = table->scroll().row();
  const std::uint16_t* corner = art.at(10, 5);
  EXPECT_EQ(corner[0], 80);
  EXPECT_EQ(corner[1], 8 * (top + 5));
  EXPECT_EQ(corner[2] & 0xFF, firstPlayfieldOff);
  EXPECT_EQ(art.at(0, table->viewHeight())[2], 0);  // the display keeps its own picture

  const auto& shapes = table->flipperShapes().shapes();
  ASSERT_GE(art.sprites.size(), shapes.size() + 1);
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const ArtSprite& sprite = art.sprites[k];
    EXPECT_EQ(sprite.slot, k);
    EXPECT_FLOAT_EQ(sprite.pivotFrameX, static_cast<float>(shapes[k].x + shapes[k].pivotX));
    EXPECT_FLOAT_EQ(sprite.pivotFrameY, static_cast<float>(shapes[k].y - top + shapes[k].pivotY));
    EXPECT_FLOAT_EQ(sprite.angle, 0.0f);  // at rest
  }
  const ArtSprite& ball = art.sprites.back();
  EXPECT_EQ(ball.slot, ballSpriteSlot);
  EXPECT_EQ(ball.opacity, 1.0f);
  EXPECT_EQ(ball.hidingCode, 1);
  const Flow& flow = table->table();
  EXPECT_FLOAT_EQ(ball.pivotFrameX, static_cast<float>(static_cast<std::int16_t>(flow.DW<0x2EE0>()) + 7.5));
  // The ghosts (the ball is moving after the launch): fainter the older.
  const std::size_t ghosts = art.sprites.size() - shapes.size() - 1;
  EXPECT_GE(ghosts, 3u);
  for (std::size_t j = shapes.size() + 1; j + 1 < art.sprites.size(); ++j) {
    EXPECT_EQ(art.sprites[j].slot, ballSpriteSlot);
    EXPECT_LE(art.sprites[j].opacity, 0.22f);
    EXPECT_LT(art.sprites[j - 1].opacity, art.sprites[j].opacity + (j == shapes.size() + 1 ? 1.0f : 0.0f));
  }
  art.trail = false;
  table->render(frame, palette, &art);
  EXPECT_EQ(art.sprites.size(), shapes.size() + 1);

  // A held ball over the plunger, where the table covers it: the plunger's
  // pixels keep the ball's hiding bit.
  auto held = screen(ScreenMode::high);
  held->key(14, true);
  held->key(14, false);
  for (int i = 0; i < 60; ++i) held->step();
  Flow& heldFlow = held->table();
  ASSERT_EQ(heldFlow.D<0x2F2A>(), 255) << "the ball is held";
  const auto bx = static_cast<std::int16_t>(heldFlow.DW<0x2EE0>()), by = static_cast<std::int16_t>(heldFlow.DW<0x2EE2>());
  for (std::int32_t y = by - 3; y <= by + 17; ++y) {
    for (std::int32_t x = bx - 1; x <= bx + 19; ++x) {
      for (const std::uint16_t cover : {std::uint16_t{256}, std::uint16_t{24448}}) {
        heldFlow.farByte(heldFlow.seg<0x2F94>(), static_cast<std::uint16_t>(cover + y * 42 + x / 8)) = 0xFF;
      }
    }
  }
  held->render(frame, palette, &art);
  const std::int32_t heldTop = held->scroll().row();
  int underBall = 0;
  for (std::int32_t y = std::max(0, by - 3 - heldTop); y <= by + 17 - heldTop && y < held->viewHeight(); ++y) {
    for (std::int32_t x = std::max(0, bx - 1); x <= std::min(319, bx + 19); ++x) {
      if (art.at(x, y)[2] != plungerPicture) continue;
      ++underBall;
      ASSERT_EQ(art.at(x, y)[3] & 1, 1) << x << "," << y;
    }
  }
  EXPECT_GT(underBall, 0);

  Recording grey = defaultStart(0, 7);
  grey.settings[GameSettings::grey] = 1;
  TableScreen greyTable(program(), test::readBytes(dir_ / "TABLE1.MOD"), grey);
  PaletteFrame greyFrame(tableFrameWidth, greyTable.frameHeight());
  greyTable.render(greyFrame, palette, &art);
  EXPECT_EQ(art.pictures, 0u);
  EXPECT_TRUE(art.sprites.empty());
}

// A lamp counts as lit when its deciding component (the largest of its lit
// colour's) shows more than three quarters of its lit value; the playfield
// pixels inside it then carry the full light weight.
TEST_F(DemoScreen, LampsLightThePlayfieldFromThreeQuartersOfTheirColour) {
  auto table = screen(ScreenMode::full);
  Flow& flow = table->table();
  const std::uint16_t entry = flow.dataWord(flow.at<0x12BD>());  // lamp 1's colour list
  const std::uint8_t colour = flow.dataByte(entry);
  ASSERT_GE(flow.dataByte(static_cast<std::uint16_t>(entry + 1)), 3);
  std::array<int, 3> lit{};
  for (int c = 0; c < 3; ++c) lit[static_cast<std::size_t>(c)] = flow.dataByte(static_cast<std::uint16_t>(entry + 2 + c)) & 63;
  const auto deciding = static_cast<std::size_t>(std::max_element(lit.begin(), lit.end(), [](int a, int b) {
                                                   return (a + 1) / 2 < (b + 1) / 2;
                                                 }) - lit.begin());
  const int e = lit[deciding];
  ASSERT_GT(e, 0);
  // A pixel of lamp 1 with lamp 1 all around it.
  const Bytes& lamps = table->lampMap();
  std::int32_t px = -1, py = -1;
  for (std::int32_t y = 1; y < 575 && px < 0; ++y) {
    for (std::int32_t x = 1; x < 319 && px < 0; ++x) {
      bool all = true;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) all = all && lamps[static_cast<std::size_t>((y + dy) * 320 + x + dx)] == 1;
      }
      if (all) px = x, py = y;
    }
  }
  ASSERT_GE(px, 0);
  const struct {
    int value;
    bool lit;
  } cases[] = {{e, true}, {(e + e / 2) / 2 + 1, true}, {(e + e / 2) / 2, false}, {0, false}};
  PaletteFrame frame(tableFrameWidth, table->frameHeight());
  Palette palette{};
  ArtFrame art;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    for (std::size_t k = 0; k < 3; ++k) flow.palette()[3 * std::size_t{colour} + k] = 0;
    flow.palette()[3 * std::size_t{colour} + deciding] = static_cast<std::uint8_t>(c.value);
    table->render(frame, palette, &art);
    EXPECT_EQ(art.at(px, py)[2] >> 10, c.lit ? 63 : 0);
  }
  // F7 while paused: every lamp lit whatever its colour, then none.
  table->step();
  pauseAGame(*table, flow);
  ASSERT_EQ(flow.pauseState(), 1);
  for (const auto& [value, allLit] : {std::pair{0, true}, std::pair{e, false}}) {
    SCOPED_TRACE(allLit);
    table->key(20, true);
    table->key(20, false);
    flow.palette()[3 * std::size_t{colour} + deciding] = static_cast<std::uint8_t>(value);
    table->render(frame, palette, &art);
    EXPECT_EQ(art.at(px, py)[2] >> 10, allLit ? 63 : 0);
  }
}

// With every lamp lit (F7 while paused), each playfield pixel weighs seven
// for every pixel with a lamp among the nine around it, fewer along the
// table's edges.
TEST_F(DemoScreen, EveryPlayfieldPixelWeighsTheLampPixelsAroundIt) {
  auto table = screen(ScreenMode::full);
  Flow& flow = table->table();
  table->step();
  pauseAGame(*table, flow);
  table->key(20, true);
  table->key(20, false);
  PaletteFrame frame(tableFrameWidth, table->frameHeight());
  Palette palette{};
  ArtFrame art;
  table->render(frame, palette, &art);
  const Bytes& lamps = table->lampMap();
  const auto lampAt = [&](int x, int y) {
    return x >= 0 && x < 320 && y >= 0 && y < 576 && lamps[static_cast<std::size_t>(y * 320 + x)] != 0 ? 1 : 0;
  };
  int checked = 0, weighed = 0;
  for (std::int32_t row = 0; row < table->viewHeight(); ++row) {
    for (std::int32_t x = 0; x < 320; ++x) {
      const std::uint16_t* entry = art.at(x, row);
      if ((entry[2] & 0xFF) != firstPlayfieldOff) continue;  // a flipper
      const int y = entry[1] / 8;
      ASSERT_EQ(entry[0], 8 * x);
      int around = 0;
      for (int dy = -1; dy <= 1; ++dy) {
        for (int dx = -1; dx <= 1; ++dx) around += lampAt(x + dx, y + dy);
      }
      ASSERT_EQ(entry[2] >> 10, 7 * around) << x << ", " << y;
      ++checked;
      weighed += around > 0 && around < 9 ? 1 : 0;
    }
  }
  EXPECT_GT(checked, 320 * 500);
  EXPECT_GT(weighed, 1000);  // lamp edges, not only whole lamps and dark
}

// A routine that fails freezes the screen, which then counts as ended; keys
// are ignored from then on.
TEST_F(DemoScreen, AFailingRoutineFreezesTheScreen) {
  auto table = screen(ScreenMode::normal);
  table->step();
  // Every routine a frame may call fails, as a damaged table's would.
  Flow& flow = table->table();
  for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
    if (flow.isBound(static_cast<std::uint16_t>(offset))) {
      flow.bindOwn(static_cast<std::uint16_t>(offset), [&flow] {
        flow.D<0x231A>() = 255;  // the music switched off first
        throw DataError("table 1: the routine at 0004 is not written yet");
      });
    }
  }
  table->step();
  EXPECT_TRUE(table->ended());
  // What the frame changed before it failed is still reported for saving.
  EXPECT_TRUE(table->takeSettingsChanged());
  EXPECT_EQ(table->settings()[GameSettings::musicOff], 1);
  EXPECT_NE(table->errorText().find("0004"), std::string::npos) << table->errorText();
  const Bytes data = table->table().dataSegment();
  table->key(13, true);
  table->step();
  EXPECT_EQ(table->table().dataSegment(), data);
}

// F7 while paused cycles the colour lists' overrides: at full value, halved,
// none. Once the player has ended the table, its colours fade as
// c x level / 256 with the level 2 lower each frame, and the screen ends
// when the level runs out.
TEST_F(DemoScreen, PaletteVariantsAndTheClosingFade) {
  auto table = screen(ScreenMode::normal);
  table->step();
  Flow& flow = table->table();
  pauseAGame(*table, flow);
  ASSERT_EQ(flow.pauseState(), 1);
  const auto press = [&table](int code) {
    table->key(code, true);
    table->key(code, false);
  };
  const std::uint16_t entry = flow.dataWord(flow.at<0x12BD>());  // the first colour list
  const std::uint8_t first = flow.dataByte(entry);
  ASSERT_GE(flow.dataByte(static_cast<std::uint16_t>(entry + 1)), 3);
  const Palette own = table->colours();
  const struct {
    int variant;
    int divisor;  // 0: the table's own colours
  } cases[] = {{1, 1}, {2, 2}, {0, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.variant);
    press(20);  // F7
    const Palette colours = table->colours();
    for (std::size_t k = 0; k < 3; ++k) {
      const auto value = static_cast<std::uint8_t>(flow.dataByte(static_cast<std::uint16_t>(entry + 2 + k)) & 63);
      const std::size_t at = 3 * std::size_t{first} + k;
      EXPECT_EQ(colours[at], c.divisor == 0 ? own[at] : widenVgaComponent(static_cast<std::uint8_t>(value / c.divisor)));
    }
  }
  press(13);  // escape asks whether to end the table
  table->step();
  press(54);  // Y
  table->step();
  ASSERT_TRUE(flow.stopped());
  Palette wide{};
  widenVgaPalette(flow.palette(), wide);
  int frames = 0;
  for (int level = 256; level > 0; level -= 2, ++frames) {
    ASSERT_FALSE(table->ended()) << level;
    const Palette colours = table->colours();
    for (std::size_t i = 0; i < colours.size(); i += 37) ASSERT_EQ(colours[i], wide[i] * level / 256) << level << " " << i;
    table->step();
  }
  EXPECT_TRUE(table->ended());
  EXPECT_EQ(frames, 128);
}

// A damaged flipper record whose box and frame count would take some 47 MB
// of masks is not taken (nor any after it); the demo's own are.
TEST_F(DemoScreen, FlipperShapesStayWithinTheirMemory) {
  HeadlessTable table(program(), test::readBytes(dir_ / "TABLE1.MOD"), defaultStart(0, 7));
  table.start();
  Engine& engine = table.engine();
  Bytes picture = readTableLayout(program(), "TABLE1.PRG", 0).picture;
  EXPECT_EQ(FlipperShapes(engine, picture).shapes().size(), 2u);
  const auto record = engine.at<0x6950>();
  engine.setDataWord(static_cast<std::uint16_t>(record + 6), 120);   // 240 bytes a row
  engine.setDataWord(static_cast<std::uint16_t>(record + 8), 96);    // rows
  engine.setDataWord(static_cast<std::uint16_t>(record + 32), 254);  // the last frame
  EXPECT_TRUE(FlipperShapes(engine, picture).shapes().empty());
}

// The question whether to send a one-player game online, asked when the
// name entry ends: only Y or N going down answer it, and the frame after
// the answer is skipped; a game of two players is never asked.
TEST_F(DemoScreen, TheOnlineQuestionTakesOnlyYOrN) {
  constexpr int y = 54, n = 43, escape = 13, a = 30, space = 7;
  const struct {
    const char* what;
    std::uint8_t players;
    std::vector<std::pair<int, bool>> keys;  // all ignored but an answer last
    bool asked, answered, send;
  } cases[] = {
      {"Y", 1, {{y, true}}, true, true, true},
      {"N", 1, {{n, true}}, true, true, false},
      {"escape, other keys, keys going up", 1, {{escape, true}, {a, true}, {space, true}, {y, false}, {n, false}}, true,
       false, false},
      {"two players", 2, {}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    HeadlessTable table(program(), test::readBytes(dir_ / "TABLE1.MOD"), defaultStart(0, 7));
    table.start();
    TableRunner& runner = table.runner();
    Engine& engine = table.engine();
    runner.step();
    // A game, paused so that the display's own routines leave its handler
    // word alone; the name entry's end is then played by hand.
    pauseAGame(runner, engine);
    ASSERT_EQ(engine.pauseState(), 1);
    engine.D<0x3716>() = c.players;
    const std::uint16_t handler = engine.DW<0x33E7>();
    engine.setDW<0x33E7>(engine.R<0x06C0>());
    runner.step();
    engine.setDW<0x33E7>(handler);
    runner.step();
    ASSERT_EQ(runner.questionShown(), c.asked);
    if (!c.asked) continue;
    EXPECT_FALSE(runner.step()) << "the table waits for the answer";
    for (std::size_t k = 0; k < c.keys.size(); ++k) {
      const bool answer = c.answered && k + 1 == c.keys.size();
      EXPECT_EQ(runner.key(c.keys[k].first, c.keys[k].second),
                answer ? TableRunner::KeyUse::answer : TableRunner::KeyUse::ignored) << k;
    }
    EXPECT_EQ(runner.questionShown(), !c.answered);
    EXPECT_EQ(runner.sendOnline(), c.send);
    EXPECT_FALSE(runner.step()) << (c.answered ? "the frame after the answer is skipped" : "still waiting");
    if (c.answered) {
      EXPECT_TRUE(runner.step());
    }
  }
}

// While paused, A, S and M are options: each changes its setting, shows its
// message and restarts the pause messages; P goes to the table and unpauses.
TEST_F(DemoScreen, PauseMenuOptions) {
  auto table = screen(ScreenMode::normal);
  table->step();
  Flow& flow = table->table();
  constexpr int p = 45, a = 30, s = 48;
  pauseAGame(*table, flow);
  ASSERT_EQ(flow.pauseState(), 1);
  EXPECT_FALSE(table->takeSettingsChanged());
  // Two seconds of nothing, then the first of the pause messages.
  const std::vector<std::uint8_t> paused = flow.displayPlane(0);
  for (int i = 1; i < 119; ++i) table->step();
  EXPECT_EQ(flow.displayPlane(0), paused);
  table->step();
  EXPECT_NE(flow.displayPlane(0), paused) << "P TO UNPAUSE";
  const struct {
    int key;
    std::size_t byte;
    std::uint8_t value;
  } cases[] = {{s, GameSettings::scrolling, 2}, {s, GameSettings::scrolling, 0}, {a, GameSettings::angle, 2},
               {a, GameSettings::angle, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.key);
    const std::vector<std::uint8_t> display = flow.displayPlane(0);
    table->key(c.key, true);
    table->key(c.key, false);
    EXPECT_NE(flow.displayPlane(0), display) << "the option's message";
    table->step();
    EXPECT_TRUE(table->takeSettingsChanged());
    EXPECT_EQ(table->settings().bytes[c.byte], c.value);
    EXPECT_EQ(flow.pauseState(), 1) << "options do not unpause";
  }
  // R shows its message; it changes the screen mode only while no
  // recording plays back.
  const Recording playback = table->recording();
  for (const bool playing : {true, false}) {
    SCOPED_TRACE(playing);
    table->setPlayback(playing ? &playback : nullptr);
    const std::vector<std::uint8_t> display = flow.displayPlane(0);
    table->key(47, true);
    table->key(47, false);
    if (playing) {
      EXPECT_NE(flow.displayPlane(0), display) << "RESOLUTION CHANGED";
    }
    EXPECT_EQ(table->frameHeight(), playing ? 240 : 350);
  }
  table->key(p, true);
  table->key(p, false);
  for (int i = 0; i < 3; ++i) table->step();
  EXPECT_EQ(flow.pauseState(), 0);
}

}  // namespace
}  // namespace lumen
