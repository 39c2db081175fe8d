// Graveyard's demo playfield played from a key script: the ramp up to the
// second level and down again, the ball hidden under the ramp where it
// passes over the playfield, the skill lanes, the bank of nine targets, the
// bumpers, the right hole and the big picture on the score display.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <map>
#include <utility>
#include <vector>

#include "physics/table_layout.h"
#include "render/palette_frame.h"
#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "replay/table_files.h"
#include "support/test_support.h"
#include "tables/flow.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_playfield.h"

namespace lumen {
namespace {

// One game: a full launch (an upper target, the bank's first target, a
// bumper), a shot up the ramp, five flips that bring down the rest of the
// bank; the second ball launched softer into the third lane, two shots into
// the first and second lanes, one into the right hole.
constexpr const char* gameKeys =
    "10 down f1\n12 up f1\n100 down plunger\n160 up plunger\n"
    "317 down left\n329 up left\n495 down right\n507 up right\n591 down right\n603 up right\n"
    "688 down left\n700 up left\n839 down right\n851 up right\n986 down left\n998 up left\n"
    "1300 down plunger\n1350 up plunger\n1499 down right\n1511 up right\n1602 down left\n1614 up left\n"
    "1689 down left\n1701 up left\n";
constexpr std::uint32_t gameFrames = 1800;

// Graveyard's own routines and variables (its offsets, untranslated).
enum Routine : std::uint16_t {
  laneOne = 0x17CD, laneTwo = 0x18DA, laneThree = 0x19E7, lanesDone = 0x1C09, ramp = 0x2D9E, bankDone = 0x15C7,
  rightHole = 0x21C2, holeKickOut = 0x2352, afterKicker = 0x3336, upperTarget = 0x2B5A, bigPictures = 0x3681,
  bigPictureStep = 0x369D,
};
constexpr std::array<std::uint16_t, 9> bankTargets{0x103E, 0x10BA, 0x1136, 0x11B2, 0x122E, 0x12AA, 0x1326, 0x13A2, 0x141E};
constexpr std::uint16_t lanesComplete = 0x0207, bankComplete = 0x0208, rampCount = 0x01EC;

class GraveyardPlayfield : public testing::Test {
 protected:
  GraveyardPlayfield() {
    test::writeDemoFolder(dir_.path());
    files_ = readTableFiles(locateGameFiles(dir_.path()), 3, {});
  }
  Recording start() const { return defaultStart(3, 1); }

  test::TempDir dir_;
  TableFiles files_;
};

// What the game did, frame by frame: the first frame each routine ran in
// and the level then, the level's changes, and the table's variables right
// after the frames asked for.
struct GameLog {
  std::map<std::uint16_t, std::uint32_t> firstCall;
  std::map<std::uint16_t, int> levelAtCall;
  std::vector<std::pair<std::uint32_t, int>> levelChanges;
};

TEST_F(GraveyardPlayfield, AScriptedGamePassesThroughEveryMechanism) {
  HeadlessTable table(files_.program, files_.music, start(), files_.maps);
  table.start();
  Engine& engine = table.engine();
  GameLog log;
  const auto level = [&engine] { return engine.D<0x331A>() != 0 ? 1 : 0; };
  engine.observeCalls([&](std::uint16_t routine) {
    if (log.firstCall.emplace(routine, table.frames() + 1).second) log.levelAtCall[routine] = level();
  });
  int lastLevel = 0;
  std::map<std::uint16_t, std::uint8_t> afterCall;  // a variable right after the frame of a routine's first call
  const std::map<std::uint16_t, std::uint16_t> watched{{lanesDone, lanesComplete}, {bankDone, bankComplete}};
  std::vector<std::pair<std::uint16_t, std::uint16_t>> held;  // the ball's place while the right hole holds it
  std::uint32_t released = 0;
  table.run(parseKeyScript(gameKeys), gameFrames, nullptr, [&] {
    const std::uint32_t frame = table.frames();
    if (level() != lastLevel) log.levelChanges.emplace_back(frame, lastLevel = level());
    for (const auto& [routine, variable] : watched) {
      if (log.firstCall.contains(routine) && log.firstCall[routine] == frame) afterCall[routine] = engine.dataByte(variable);
    }
    if (log.firstCall.contains(rightHole) && released == 0) {
      if (engine.D<0x2F2A>() == 255) {
        held.emplace_back(engine.DW<0x2EE0>(), engine.DW<0x2EE2>());
      } else {
        released = frame;
      }
    }
    return true;
  });
  ASSERT_FALSE(engine.stopped());

  // Up the ramp to the second level, its rule at the top of the turn, and
  // down again at its end; nowhere else does the level change. The first
  // ramp of a game counts twice.
  const std::vector<std::pair<std::uint32_t, int>> levels{{350, 1}, {428, 0}};
  EXPECT_EQ(log.levelChanges, levels);
  ASSERT_TRUE(log.firstCall.contains(ramp));
  EXPECT_EQ(log.firstCall[ramp], 394u);
  EXPECT_EQ(log.levelAtCall[ramp], 1);
  EXPECT_EQ(engine.dataWord(rampCount), 2);

  // The three skill lanes, the third from the launch; with all three lit
  // the group is complete.
  for (const std::uint16_t lane : {laneThree, laneOne, laneTwo}) EXPECT_TRUE(log.firstCall.contains(lane)) << std::hex << lane;
  EXPECT_LT(log.firstCall[laneThree], log.firstCall[laneOne]);
  EXPECT_EQ(log.firstCall[lanesDone], log.firstCall[laneTwo]);
  EXPECT_EQ(afterCall[lanesDone], 255);

  // Each of the nine targets, on the playfield; the ninth completes the
  // bank.
  std::uint32_t lastTarget = 0;
  for (const std::uint16_t target : bankTargets) {
    ASSERT_TRUE(log.firstCall.contains(target)) << std::hex << target;
    EXPECT_EQ(log.levelAtCall[target], 0);
    lastTarget = std::max(lastTarget, log.firstCall[target]);
  }
  EXPECT_EQ(log.firstCall[bankDone], lastTarget);
  EXPECT_EQ(afterCall[bankDone], 255);

  // A bumper kicked, an upper target hit on the first bumper's top.
  EXPECT_TRUE(log.firstCall.contains(afterKicker));
  EXPECT_TRUE(log.firstCall.contains(upperTarget));

  // The right hole holds the ball where its rule puts it, then kicks it out.
  ASSERT_FALSE(held.empty());
  EXPECT_EQ(held.front(), std::make_pair(std::uint16_t{275}, std::uint16_t{245}));
  EXPECT_EQ(held.back(), held.front());
  EXPECT_GT(released, log.firstCall[rightHole]);
  EXPECT_TRUE(log.firstCall.contains(holeKickOut));

  // The ramp's record ran the big pictures, one a frame down to the last.
  EXPECT_EQ(log.firstCall[bigPictures], log.firstCall[ramp]);
  EXPECT_TRUE(log.firstCall.contains(bigPictureStep));

  const std::map<std::uint16_t, std::uint32_t> pinned{
      {upperTarget, 251}, {bankTargets[0], 254}, {afterKicker, 258}, {bankDone, 1014}, {laneThree, 1449},
      {laneOne, 1520},    {laneTwo, 1631},       {rightHole, 1770}};
  for (const auto& [routine, frame] : pinned) EXPECT_EQ(log.firstCall[routine], frame) << std::hex << routine;
  ASSERT_NE(table.flow(), nullptr);
  EXPECT_EQ(table.flow()->scoreText(1), "209000");
}

// The big picture: after the ramp the display shows the last picture the
// step drew, dot for dot as the program holds it (bits 7 and 3 of each
// byte in plane 0, 5 and 1 in plane 2, each dot row two display rows, from
// the second on): a ghost risen beside a tombstone, a picture unlike the
// first one of the run.
TEST_F(GraveyardPlayfield, TheRampShowsABigPictureOnTheDisplay) {
  HeadlessTable table(files_.program, files_.music, start(), files_.maps);
  table.start();
  table.run(parseKeyScript(gameKeys), 436);
  Engine& engine = table.engine();
  ASSERT_EQ(engine.codeWord(0x3699), 130) << "the pictures have run down to the last";
  const std::uint16_t segment = engine.codeWord(0x3697);
  const auto picture = [&](std::uint16_t k) {
    std::vector<std::uint8_t> bytes;
    for (std::uint16_t i = 0; i < 40; ++i) bytes.push_back(engine.farByte(segment, static_cast<std::uint16_t>(40 * k + i)));
    return bytes;
  };
  const std::vector<std::uint8_t> last = picture(130);
  EXPECT_NE(last, picture(151));
  // Its last row is the ground, every dot lit (nothing else the program
  // keeps in that block has written over it).
  EXPECT_EQ(std::vector<std::uint8_t>(last.begin() + 35, last.end()), std::vector<std::uint8_t>(5, 0xAA));
  int lit = 0;
  for (std::size_t row = 0; row < 8; ++row) {
    for (std::size_t column = 0; column < 5; ++column) {
      const std::uint8_t bits = last[5 * row + column];
      const std::size_t at = 168 + 168 * row + 2 * column;
      const std::array<std::pair<std::uint8_t, int>, 4> dots{{{engine.displayPlane(0)[at], 7}, {engine.displayPlane(0)[at + 1], 3},
                                                              {engine.displayPlane(2)[at], 5}, {engine.displayPlane(2)[at + 1], 1}}};
      for (const auto& [dot, bit] : dots) {
        const bool on = ((bits >> bit) & 1) != 0;
        lit += on ? 1 : 0;
        EXPECT_EQ(dot, on ? test::dotLit : test::dotUnlit) << row << "," << column << "," << bit;
      }
    }
  }
  // The ground (a full row), the ghost and the tombstone.
  EXPECT_GT(lit, 50);
  EXPECT_LT(lit, 110);
}

// The ramp's cover: the table screen does not draw the ball where the
// cover of its level is set. The scripted game's ball drops from a lane
// under the ramp's turn; in the first frame where the ramp hides part of
// it, the hidden pixels show the ramp's picture and the others the ball.
// On the ramp itself (the second level, no cover) the ball is drawn whole.
TEST_F(GraveyardPlayfield, TheBallPassesUnderTheRampsCover) {
  Recording full = start();
  full.settings[GameSettings::screenMode] = static_cast<std::uint8_t>(ScreenMode::full);
  TableScreen screen(files_.program, files_.music, full, files_.maps);
  const Bytes tablePicture = readTableLayout(files_.program, "TABLE4.PRG", 3).picture;
  Flow& flow = screen.table();
  const auto covered = [&flow](std::int32_t x, std::int32_t y) {
    const std::uint8_t byte = flow.farByte(flow.seg<0x2F94>(), static_cast<std::uint16_t>(256 + 42 * y + x / 8));
    return ((byte >> (7 - x % 8)) & 1) != 0;
  };
  // The ball's pixels: a disc of radius 7 in its 15 x 15 square.
  const auto ballPixels = [&flow] {
    std::vector<std::pair<std::int32_t, std::int32_t>> pixels;
    const auto bx = static_cast<std::int16_t>(flow.DW<0x2EE0>()), by = static_cast<std::int16_t>(flow.DW<0x2EE2>());
    for (std::int32_t r = 0; r < 15; ++r) {
      for (std::int32_t c = 0; c < 15; ++c) {
        if ((2 * c - 14) * (2 * c - 14) + (2 * r - 14) * (2 * r - 14) <= 4 * 36) pixels.emplace_back(bx + c, by + r);
      }
    }
    return pixels;
  };
  const auto isBall = [](std::uint8_t colour) { return colour >= test::ballLight && colour <= test::ballDark; };
  const auto events = parseKeyScript(gameKeys);
  auto next = events.begin();
  PaletteFrame frame(tableFrameWidth, screen.frameHeight());
  Palette palette{};
  std::uint32_t underCover = 0, onRamp = 0;
  for (std::uint32_t f = 0; f < 700 && (underCover == 0 || onRamp == 0); ++f) {
    for (; next != events.end() && next->frame <= f; ++next) screen.key(static_cast<int>(next->value), next->kind == RecordingEvent::keyPressed);
    screen.step();
    if (flow.D<0x2F2A>() == 255 || flow.D<0x3713>() == 255) continue;
    const bool raised = flow.D<0x331A>() != 0;
    int hidden = 0, shown = 0;
    for (const auto& [x, y] : ballPixels()) (covered(x, y) ? hidden : shown) += 1;
    if (raised ? onRamp != 0 : underCover != 0 || hidden == 0 || shown == 0) continue;
    screen.render(frame, palette);
    for (const auto& [x, y] : ballPixels()) {
      const std::uint8_t pixel = frame.pixels()[static_cast<std::size_t>(y * frame.width() + x)];
      if (!raised && covered(x, y)) {
        ASSERT_EQ(pixel, tablePicture[static_cast<std::size_t>(y * 320 + x)]) << x << "," << y;
      } else {
        ASSERT_TRUE(isBall(pixel)) << x << "," << y << " in frame " << f;
      }
    }
    (raised ? onRamp : underCover) = f + 1;
  }
  // (The same frames as the headless game's: the screen plays it alike.)
  EXPECT_EQ(underCover, 298u);
  EXPECT_EQ(onRamp, 350u);
}

}  // namespace
}  // namespace lumen
