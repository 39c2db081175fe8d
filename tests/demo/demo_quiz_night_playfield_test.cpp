// Quiz Night's playfield in the demo folder, played: a game whose keys a
// small player presses (the plunger when the ball waits in the shooter
// lane, a flipper when the ball comes down to it, each after a delay drawn
// from a seeded generator) passes through the table's mechanisms, which the
// table's routines and variables show.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "data/sha256.h"
#include "demo/demo_player.h"
#include "engine/engine.h"
#include "physics/table_layout.h"
#include "render/palette_frame.h"
#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "replay/table_runner.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_quiz_night_playfield.h"
#include "tools/builders/table_translation.h"

namespace lumen {
namespace {

using test::quizNightTargetRows;
using test::quizNightTargets;

// Quiz Night's own variables.
constexpr std::uint16_t lampStates = 0x2E5F, ballHeld = 0x29EC, speedY = 0x29B0, passCount = 0x03A3,
                        zoneBefore = 0x2BE6, score = 0x3E90;
constexpr std::uint16_t wheelHole = 0x1219, wheelPrize = 0x13A8;
constexpr std::array<std::uint16_t, 4> targetRoutines{0x0DEB, 0x0E2B, 0x0EA1, 0x0EE1};

// A target's place: the pixels its up picture walls and its down picture
// leaves open.
struct Place {
  int x0 = 1000, y0 = 1000, x1 = -1, y1 = -1;
};

class QuizNightPlayfieldTest : public ::testing::Test {
 protected:
  QuizNightPlayfieldTest()
      : table(test::demoFile("TABLE3.PRG"), test::demoFile("TABLE3.MOD"), defaultStart(2, 1),
              test::TableTranslation::forTable(2).maps()) {
    table.engine().observeCalls([this](std::uint16_t routine) {
      calls.emplace_back(frame, routine);
      // The zone entered before, as the pairs of zones read it.
      if (routine == 0x18D6 || routine == 0x1A67) before.emplace(routine, e().dataWord(zoneBefore));
    });
    table.start();
  }

  Engine& e() { return table.engine(); }
  std::uint8_t d(std::uint16_t x) { return e().dataByte(x); }
  bool lit(int lamp) { return d(static_cast<std::uint16_t>(lampStates + lamp)) == 255; }
  int ballX() { return static_cast<std::int16_t>(e().DW<0x2EE0>()); }
  int ballY() { return static_cast<std::int16_t>(e().DW<0x2EE2>()); }
  // Byte k of target i's rectangle in the playfield's wall mask.
  std::uint8_t maskByte(int i, int k) {
    const auto& t = quizNightTargets[i];
    return e().farByte(e().segment(0x3B74), static_cast<std::uint16_t>(t.at + 40 * (k / t.width) + k % t.width));
  }
  bool targetWalled(int i) {
    for (int k = 0; k < quizNightTargets[i].width * quizNightTargetRows; ++k) {
      const auto& t = quizNightTargets[i];
      if ((maskByte(i, k) & ~d(static_cast<std::uint16_t>(t.down + k))) != 0) return true;
    }
    return false;
  }
  Place place(int i) {
    const auto& t = quizNightTargets[i];
    Place p;
    for (int k = 0; k < t.width * quizNightTargetRows; ++k) {
      const std::uint8_t bar = d(static_cast<std::uint16_t>(t.up + k)) & ~d(static_cast<std::uint16_t>(t.down + k));
      for (int bit = 0; bit < 8; ++bit) {
        if ((bar & (0x80 >> bit)) == 0) continue;
        const int x = (t.at % 40 + k % t.width) * 8 + bit, y = t.at / 40 + k / t.width;
        p = {std::min(p.x0, x), std::min(p.y0, y), std::max(p.x1, x), std::max(p.y1, y)};
      }
    }
    return p;
  }
  std::uint32_t first(std::uint16_t routine) {
    const auto it = std::find_if(calls.begin(), calls.end(), [routine](const auto& c) { return c.second == routine; });
    return it == calls.end() ? 0 : it->first;
  }
  // Plays frames, asking `watch` after each.
  template <class Watch>
  void play(std::uint32_t frames, Watch watch) {
    for (const std::uint32_t end = frame + frames; frame < end; ++frame) {
      table.run(player.keys(frame, e()), 1);
      watch();
    }
  }

  HeadlessTable table;
  test::DemoPlayer player{73, test::quizNightField};
  std::uint32_t frame = 0;
  std::vector<std::pair<std::uint32_t, std::uint16_t>> calls;
  std::multimap<std::uint16_t, std::uint16_t> before;
};

TEST_F(QuizNightPlayfieldTest, TheTargetsStandInThePictureInTheirLampsColours) {
  const TableLayout layout = readTableLayout(test::demoFile("TABLE3.PRG"), "TABLE3.PRG", 2);
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    const Place p = place(i);
    ASSERT_LE(p.x0, p.x1) << "the up picture walls what the down picture leaves open";
    EXPECT_GE(p.x1 - p.x0, 4);
    EXPECT_EQ(p.y1 - p.y0, quizNightTargetRows - 1);
    EXPECT_TRUE(targetWalled(i)) << "every target stands at the start";
    EXPECT_EQ(layout.picture[static_cast<std::size_t>((p.y0 + p.y1) / 2 * 320 + (p.x0 + p.x1) / 2)], 107 + i);
  }
}

TEST_F(QuizNightPlayfieldTest, AScriptedGamePassesThroughEveryMechanism) {
  std::array<std::uint32_t, 4> down{}, up{};
  std::uint32_t passed = 0, held = 0, heldUntil = 0, roof = 0, outOnThePlayfield = 0;
  int passedTarget = -1, wheelSteps = 0;
  std::uint8_t wheelPlace = d(0x0124);
  play(2900, [&] {
    if (frame <= 12) return;  // the game starts at frame 10, every target up
    for (int i = 0; i < 4; ++i) {
      // Down: its lamp off and its wall gone from the mask; up again: both
      // back (the pair's reset routine).
      if (down[i] == 0 && !lit(7 + i)) {
        EXPECT_FALSE(targetWalled(i)) << i;
        down[i] = frame;
      }
      if (down[i] != 0 && up[i] == 0 && lit(7 + i)) {
        EXPECT_TRUE(targetWalled(i)) << i;
        up[i] = frame;
      }
      // The ball's middle over a fallen target's place.
      const Place p = place(i);
      if (passed == 0 && !lit(7 + i) && ballX() + 7 >= p.x0 && ballX() + 7 <= p.x1 && ballY() + 7 >= p.y0 &&
          ballY() + 7 <= p.y1) {
        passed = frame;
        passedTarget = i;
      }
    }
    // The wheel hole holds the ball at the lane's foot while the wheel
    // turns, then shoots it up the lane, whose roof turns it out.
    if (held == 0 && d(ballHeld) == 255 && ballX() == 4 && ballY() == 529) held = frame;
    if (held != 0 && heldUntil == 0 && d(ballHeld) != 255) {
      heldUntil = frame;
      EXPECT_LT(static_cast<std::int16_t>(e().dataWord(speedY)), -2000);
    }
    if (held != 0 && heldUntil == 0 && d(0x0124) != wheelPlace) ++wheelSteps;
    wheelPlace = d(0x0124);
    if (heldUntil != 0 && roof == 0 && ballX() < 23 && ballY() < 215) roof = frame;
    if (roof != 0 && outOnThePlayfield == 0 && ballX() > 60) outOnThePlayfield = frame;
  });

  // The launch up the shooter lane and out along the top, right to left
  // round the orbit.
  EXPECT_GT(first(0x1077), first(0x10AD));
  EXPECT_GT(first(0x18D6), first(0x19BD));
  const auto entered = [this](std::uint16_t zone, std::uint16_t after) {
    const auto [from, to] = before.equal_range(zone);
    return std::any_of(from, to, [after](const auto& b) { return b.second == after; });
  };
  EXPECT_TRUE(entered(0x18D6, 0x19BD));
  // All four drop targets went down and came up again, each pair through
  // its reset task; the ball crossed where one of them had stood.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_NE(first(targetRoutines[static_cast<std::size_t>(i)]), 0u);
    EXPECT_NE(down[i], 0u);
    EXPECT_GT(up[i], down[i]);
  }
  EXPECT_NE(first(0x0E6B), 0u);
  EXPECT_NE(first(0x0F21), 0u);
  EXPECT_EQ(passedTarget, 2);
  EXPECT_EQ(passed, 771u);
  // Down the left lane: a pass counted (1A66 then 1A67), the wheel hole
  // takes the ball; the wheel turns, stops and pays, the ball goes back up
  // the lane and out under its roof.
  EXPECT_TRUE(entered(0x1A67, 0x1A66));
  EXPECT_GE(e().dataWord(passCount), 2);
  EXPECT_EQ(first(wheelHole), 1636u);
  EXPECT_EQ(held, 1636u);
  EXPECT_GE(wheelSteps, 7);
  EXPECT_GT(first(wheelPrize), held);
  EXPECT_EQ(heldUntil, 1824u);
  EXPECT_GT(roof, heldUntil);
  EXPECT_GT(outOnThePlayfield, roof);
  // The award saucer held the ball and let it go; the bumpers and the
  // slingshots kicked and scored.
  EXPECT_NE(first(0x1587), 0u);
  EXPECT_NE(first(0x1643), 0u);
  EXPECT_NE(first(0x1F40), 0u);
  for (const std::uint16_t contact : {0x1CD9, 0x1CF4, 0x1D0F}) EXPECT_NE(first(contact), 0u) << std::hex << contact;

  std::string digits;
  for (std::uint16_t k = 0; k < 12; ++k) digits += static_cast<char>('0' + d(static_cast<std::uint16_t>(score + k)));
  EXPECT_EQ(digits, "000001252450");
  EXPECT_EQ(sha256Hex(e().dataSegment()), "e36969ed288cc1851154eceea485b034f1057e4fd53d7b30a3fab206bd0f0ebf");

  // The game is its keys: played again from its recording, the same table.
  HeadlessTable again(test::demoFile("TABLE3.PRG"), test::demoFile("TABLE3.MOD"), table.recording(),
                      test::TableTranslation::forTable(2).maps());
  again.start();
  again.play(table.recording());
  EXPECT_EQ(sha256Hex(again.engine().dataSegment()), sha256Hex(e().dataSegment()));
}

// The table picture cannot change: a target shows as the insert of its
// lamp, bright while it stands and dark once it fell (its lamp off), until
// the pair's reset lights it again.
TEST_F(QuizNightPlayfieldTest, TheScreenShowsAFallenTargetDarkUntilItRisesAgain) {
  play(1500, [] {});
  Recording start = table.recording();
  start.settings[GameSettings::screenMode] = static_cast<std::uint8_t>(ScreenMode::tall);
  TableScreen screen(test::demoFile("TABLE3.PRG"), test::demoFile("TABLE3.MOD"), start,
                     test::TableTranslation::forTable(2).maps());
  const Place p = place(2);
  const auto shown = [&] {
    PaletteFrame picture(tableFrameWidth, screen.frameHeight());
    Palette palette{};
    screen.render(picture, palette);
    const std::uint8_t index = picture.pixels()[static_cast<std::size_t>((p.y0 + p.y1) / 2 * 320 + (p.x0 + p.x1) / 2)];
    EXPECT_EQ(index, 109);
    return std::array<std::uint8_t, 3>{palette[3u * index], palette[3u * index + 1], palette[3u * index + 2]};
  };
  auto next = start.events.begin();
  const auto playTo = [&](std::uint32_t end) {
    for (std::uint32_t f = screen.frames(); f < end; ++f) {
      for (; next != start.events.end() && next->frame <= f; ++next) {
        if (next->kind != RecordingEvent::musicWord) screen.key(static_cast<int>(next->value), next->kind == RecordingEvent::keyPressed);
      }
      screen.step();
    }
  };
  // The left lane's upper target stands at the start, falls at frame 263
  // and rises with its partner 60 frames after that one fell (frame 772).
  playTo(60);
  const auto standing = shown();
  playTo(300);
  const auto fallen = shown();
  playTo(900);
  EXPECT_EQ(shown(), standing);
  EXPECT_NE(fallen, standing);
  EXPECT_LT(fallen[0] + fallen[1] + fallen[2], (standing[0] + standing[1] + standing[2]) / 2);
}

}  // namespace
}  // namespace lumen
