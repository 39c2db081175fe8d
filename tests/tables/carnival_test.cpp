#include <gtest/gtest.h>

#include "tests/tables/carnival_under_test.h"

namespace lumen {
namespace {

using test::CarnivalUnderTest;
using test::taskStarted;
using test::digitsAt;
using test::putDigits;

bool blinking(Engine& e, std::uint8_t lamp) {
  for (std::uint16_t entry = 0x3555; entry < 0x3591; entry = static_cast<std::uint16_t>(entry + 4)) {
    if (e.dataByte(entry) == lamp) return true;
  }
  return false;
}

bool lit(Engine& e, std::uint8_t lamp) { return e.dataByte(static_cast<std::uint16_t>(0x3591 + lamp)) == 255; }

// A game of one player whose ball has been served into the shooter lane.
class CarnivalTest : public ::testing::Test {
 protected:
  CarnivalTest() {
    t.startGame(1);
    t.frames(90);
  }
  CarnivalUnderTest t;
};

TEST_F(CarnivalTest, AGameStartsAndTheBallIsServed) {
  EXPECT_TRUE(t->inGame());
  EXPECT_EQ(t->playerCount(), 1);
  EXPECT_EQ(t->ballNumber(), 1);
  EXPECT_EQ(t->dataByte(0x2F2A), 0);  // the ball moves
  EXPECT_EQ(t->dataWord(0x2EE0), 300);
  EXPECT_EQ(t->dataWord(0x2EE2), 520);
  EXPECT_EQ(t->dataByte(0x33CF), 255);  // flippers work
  EXPECT_TRUE(lit(*t, 52) && lit(*t, 53) && lit(*t, 54));
  EXPECT_EQ(t->dataByte(0x01FC), 1);
}

TEST_F(CarnivalTest, LanesRotateWithTheFlippersUnlessALaneLampBlinks) {
  t->lampOn(1);
  t->lampOn(4);
  t->lampOff(2);
  t->lampOff(5);
  t->keyboard(0x2A);  // left Shift
  t->frame();
  t->keyboard(0xAA);
  EXPECT_TRUE(lit(*t, 2));   // from 1
  EXPECT_TRUE(lit(*t, 1));   // from 4
  EXPECT_FALSE(lit(*t, 4));  // from 5
  EXPECT_FALSE(lit(*t, 5));  // from 2
  // A roll-over lights its lane, which blinks 13 frames; meanwhile the
  // lanes stand still.
  t.passZone(0x27E5);  // lane 4 (lamp 5)
  EXPECT_TRUE(lit(*t, 5));
  EXPECT_EQ(t->dataByte(0x00CF), 255);
  t->keyboard(0x36);
  t->frame();
  t->keyboard(0xB6);
  EXPECT_TRUE(lit(*t, 1) && lit(*t, 2) && lit(*t, 5));
  EXPECT_FALSE(lit(*t, 4));
  t.frames(14);
  EXPECT_EQ(t->dataByte(0x00CF), 0);
  EXPECT_FALSE(blinking(*t, 5));
  // The fourth lane completes them.
  t.passZone(0x2788);
  EXPECT_EQ(t->dataWord(0x009E), 1);
  EXPECT_TRUE(blinking(*t, 27));
  EXPECT_TRUE(lit(*t, 46));
}

TEST_F(CarnivalTest, TheLoopCountsOnlyInOrderThreeTimes) {
  const std::string score = digitsAt(*t, 0x45B6);
  t->setDataWord(0x05A9, 0);
  t.passZone(0x16B6);  // not after 18AF: nothing
  EXPECT_EQ(digitsAt(*t, 0x45B6), score);
  EXPECT_EQ(t->dataByte(0x00C8), 0);
  const std::uint8_t expectedBlink[3] = {25, 19, 0};
  for (int loop = 1; loop <= 3; ++loop) {
    t.passZone(0x18AF);
    t.passZone(0x16B6);
    EXPECT_EQ(t->dataByte(0x00C8), loop % 3);
    if (loop < 3) {
      EXPECT_TRUE(blinking(*t, expectedBlink[loop - 1])) << loop;
      EXPECT_FALSE(blinking(*t, loop == 1 ? 26 : 25)) << loop;
    }
  }
  EXPECT_TRUE(blinking(*t, 19) && blinking(*t, 25) && blinking(*t, 26));
  EXPECT_EQ(t->dataByte(0x00C9), 255);
  // A fourth loop waits for task 1880 (120 frames).
  t.passZone(0x18AF);
  const std::string before = digitsAt(*t, 0x45B6);
  t.passZone(0x16B6);
  EXPECT_EQ(digitsAt(*t, 0x45B6), before);
}

TEST_F(CarnivalTest, TheMultiplierLadderIsOneTwoFourSixEight) {
  const std::uint8_t expected[] = {2, 4, 6, 8, 8};
  for (const std::uint8_t multiplier : expected) {
    t->dataByte(0x0097) = 255;
    t->dataByte(0x00C9) = 0;
    t.passZone(0x18AF);
    t.passZone(0x16B6);
    EXPECT_EQ(t->dataByte(0x01FC), multiplier);
    EXPECT_EQ(t->dataByte(0x2238), 55 + multiplier);
  }
  EXPECT_EQ(t->dataWord(0x33B1), 8);  // bonus units of the last step
  // At the end of the ball the bonus is multiplied.
  putDigits(*t, 0x3399, "000000000125");
  t->setDataWord(0x9200, 0x2CFD);
  t->setDataWord(0x9202, 0);
  t->setDataWord(0x9204, 0);
  t->runSequence(0x9200);
  EXPECT_EQ(digitsAt(*t, 0x3399), "000000001000");
  EXPECT_EQ(t->dataByte(0x1DB9), 55 + 8);
}

TEST_F(CarnivalTest, TheUpperHoleHoldsTheBallThenShootsItOut) {
  // Nothing waiting: 85 frames, the lamp blinks, 27 frames later the ball
  // leaves with (-575, 1575).
  t.passZone(0x2299);
  EXPECT_EQ(t->dataByte(0x2F2A), 255);
  EXPECT_EQ(t->dataWord(0x2EE0), 257);
  EXPECT_EQ(t->dataWord(0x00A6), 85);
  const int frames = t.framesUntil([&] { return t->dataByte(0x2F2A) == 0; }, 400);
  EXPECT_EQ(frames, 85 + 1 + 27 + 1);
  EXPECT_EQ(t->dataWord(0x2EEC), static_cast<std::uint16_t>(-575));
  EXPECT_EQ(t->dataWord(0x2EEE), 1575);
  EXPECT_EQ(t->dataByte(0x00D4), 0);
  // With the extra-ball lamp waiting: 320 frames and an extra ball.
  t->dataByte(0x00A1) = 255;
  t.passZone(0x2299);
  EXPECT_EQ(t->dataWord(0x00A6), 320);
  EXPECT_EQ(t->dataByte(0x00CE), 1);
  EXPECT_TRUE(lit(*t, 51));
  t.passZone(0x2299);  // held: not again
  EXPECT_EQ(t->dataByte(0x00CE), 1);
}

// The save of a game left while it ran must not hold the next game's ball.
TEST(CarnivalNewGame, ABallSaveLeftOverFromTheLastGameIsOff) {
  CarnivalUnderTest t;
  t->dataByte(0x00D2) = 255;
  t.startGame(1);
  t.frames(90);
  EXPECT_EQ(t->dataByte(0x00D2), 0);
  t.fallOut();
  t->frame();
  EXPECT_EQ(t->dataByte(0x33CE), 255);  // the ball drains
}

// The tasks that bring the next ball (0BB7 after a scored ball, 02BA after
// a ball given back) end before the new ball: its serve starts its own
// tasks into the slots it frees, and they must all survive.
TEST(CarnivalNewGame, TheTaskThatBringsTheNewBallLeavesTheServeItsTasks) {
  for (const bool scored : {true, false}) {
    SCOPED_TRACE(scored);
    CarnivalUnderTest t;
    t.startGame(1);
    t.frames(90);
    if (scored) t->call(0x24BC);
    t.fallOut();
    t->frame();
    ASSERT_EQ(t->dataByte(0x33CE), 255);
    ASSERT_LT(t.framesUntil([&] { return t->dataByte(0x33CE) == 0; }, 3000), 3000);
    EXPECT_TRUE(taskStarted(*t.table, t->R<0x0CCA>()));
    EXPECT_TRUE(taskStarted(*t.table, t->R<0x0CF0>()));
    EXPECT_EQ(t->ballNumber(), scored ? 2 : 1);
  }
}

TEST_F(CarnivalTest, TheCentreHoleCapturesAndKicksOut) {
  t->dataByte(0x0089) = 255;
  t.passZone(0x1F92);
  EXPECT_EQ(t->dataByte(0x0096), 1);
  EXPECT_TRUE(lit(*t, 43));
  EXPECT_TRUE(blinking(*t, 33));  // the held bonus waits
  // Captured for 41 frames, then 90 more: the kick-out task starts
  // counting in the frame the capture's count ends.
  t->frame();
  EXPECT_EQ(t->dataByte(0x2F2A), 255);
  EXPECT_EQ(t->dataWord(0x2EE0), 3);
  const int frames = t.framesUntil([&] { return t->dataByte(0x2F2A) == 0; }, 400);
  EXPECT_EQ(frames + 1, 41 + 90);
  EXPECT_EQ(t->dataWord(0x2EEE), static_cast<std::uint16_t>(-2500));
  EXPECT_EQ(t->dataByte(0x0095), 255);
  t.frames(61);
  EXPECT_EQ(t->dataByte(0x0095), 0);
}

TEST_F(CarnivalTest, TheBankOfTargets) {
  t.passZone(0x13AE);
  EXPECT_FALSE(lit(*t, 52));
  EXPECT_EQ(t->dataByte(0x008B), 255);
  EXPECT_TRUE(blinking(*t, 16));
  const std::string score = digitsAt(*t, 0x45B6);
  t.passZone(0x13AE);  // already down: nothing
  EXPECT_EQ(digitsAt(*t, 0x45B6), score);
  t.passZone(0x142E);
  t.passZone(0x14AE);
  EXPECT_EQ(t->dataByte(0x008A), 1);
  EXPECT_EQ(t->dataByte(0x0087), 255);
  EXPECT_TRUE(blinking(*t, 23));
  // 71 frames later the bank stands again.
  t.frames(72);
  EXPECT_TRUE(lit(*t, 52) && lit(*t, 53) && lit(*t, 54));
  EXPECT_EQ(t->dataByte(0x008B), 0);
}

TEST_F(CarnivalTest, ABallThatScoredNothingIsGivenBack) {
  t.fallOut();
  t->frame();
  EXPECT_EQ(t->dataByte(0x33CE), 255);
  EXPECT_TRUE(t->drainFlag());
  EXPECT_EQ(t->dataByte(0x00D1), 255);
  const int frames = t.framesUntil([&] { return t->dataByte(0x33CE) == 0; }, 100);
  EXPECT_EQ(frames, 30);
  EXPECT_EQ(t->ballNumber(), 1);
  EXPECT_FALSE(t->drainFlag());
  EXPECT_EQ(t->dataByte(0x00D0), 255);  // a ball given back
}

TEST_F(CarnivalTest, ADrainWhileTheBallIsSavedWaitsForTheSaveToRunOut) {
  t->lampOn(39);
  t.passZone(0x24F2);  // the extra ball and the ball save
  EXPECT_EQ(t->dataByte(0x00D2), 255);
  EXPECT_EQ(t->dataByte(0x00CE), 1);
  t.frames(100);
  t.fallOut();
  // The drain runs every frame and holds the ball until the save ends.
  const int frames = t.framesUntil([&] { return t->dataByte(0x33CE) == 255; }, 1000);
  EXPECT_EQ(frames, 600 + 2 - 100);
  EXPECT_EQ(t->dataByte(0x2F2A), 255);
  EXPECT_EQ(t->dataWord(0x2EE0), 15);
  // The ball scored, so its end runs; with the extra ball the same player
  // plays on and the ball count stays.
  t.framesUntil([&] { return t->dataByte(0x33CE) == 0; }, 1000);
  EXPECT_EQ(t->ballNumber(), 1);
  EXPECT_EQ(t->dataByte(0x00CE), 0);
}

TEST_F(CarnivalTest, TheLampLadderAndItsFallBack) {
  t.passZone(0x1B29);
  EXPECT_TRUE(lit(*t, 14));
  EXPECT_TRUE(blinking(*t, 12));
  EXPECT_EQ(t->dataWord(0x00A8), 720);
  t.passZone(0x1B29);  // lamp 14 lit: 12 comes on
  EXPECT_TRUE(lit(*t, 12));
  EXPECT_EQ(t->dataWord(0x00A8), 1440);
  t.frames(720);
  EXPECT_FALSE(lit(*t, 12));
  EXPECT_FALSE(blinking(*t, 10));
  EXPECT_TRUE(blinking(*t, 12));
}

TEST_F(CarnivalTest, TheAwardHoleDrawsAnAwardOnceItsSequenceHasBeenShown) {
  t.passZone(0x134C);  // lights the hole (lamps 7 and 55 blink)
  EXPECT_EQ(t->dataByte(0x008E), 255);
  t.passZone(0x1CDA);
  EXPECT_EQ(t->dataByte(0x008E), 0);
  EXPECT_FALSE(blinking(*t, 7));
  EXPECT_EQ(t->dataByte(0x230A), 62);
  EXPECT_EQ(t->dataWord(0x2EE0), 15);
  // Task 1DA2 waits for the award's sequence to set D 00D3 ...
  const int shown = t.framesUntil([&] { return t->dataByte(0x00D3) == 255; }, 200);
  EXPECT_EQ(shown, 1 + 30);  // the text's frame, then the wait
  // ... then draws the award, and in the end the ball comes back onto the
  // ramps at (15, 47).
  t->frame();
  EXPECT_EQ(t->dataByte(0x230A), 10);  // the mode music's position
  t->setDataWord(0x2EE0, 100);
  const int back = t.framesUntil([&] { return t->dataWord(0x2EE0) == 15 && t->dataByte(0x331A) == 255; }, 1000);
  EXPECT_LT(back, 1000);
  // Without the hole lit the ball is only given back.
  t.passZone(0x1CDA);
  EXPECT_NE(t->dataByte(0x230A), 62);
}

TEST_F(CarnivalTest, TheFiveSpecialsDuringAModeStartTheNextModeAfterIt) {
  // Mode B runs; lamps 42 to 45 are lit; completing the lanes lights 46.
  t->dataByte(0x33E2) = 255;
  t->dataByte(0x05B2) = 255;
  for (const std::uint8_t lamp : {42, 43, 44, 45}) t->lampOn(lamp);
  for (const std::uint16_t lane : {0x26CE, 0x272B, 0x2788, 0x27E5}) t.passZone(lane);
  EXPECT_TRUE(lit(*t, 46));
  EXPECT_EQ(t->dataByte(0x00CB), 255);  // mode A waits
  EXPECT_EQ(t->dataByte(0x05B1), 0);
  // The countdown reaches "*0": mode B ends ...
  t->dataByte(0x36F3) = '*';
  t->dataByte(0x36F4) = 55;
  t->call(0x2DDC);
  EXPECT_EQ(t->dataByte(0x33E2), 0);
  EXPECT_EQ(t->dataByte(0x05B2), 0);
  EXPECT_EQ(t->dataByte(0x00CB), 0);
  // ... and mode A starts 400 frames later, its lamps 42 to 46 off.
  const int frames = t.framesUntil([&] { return t->dataByte(0x05B1) == 255; }, 1000);
  EXPECT_EQ(frames, 401);
  EXPECT_EQ(t->dataByte(0x33E2), 255);
  EXPECT_TRUE(blinking(*t, 32));
  for (const std::uint8_t lamp : {42, 43, 44, 45, 46}) EXPECT_FALSE(lit(*t, lamp));
}

// The countdown's end takes mode B for any mode that is not A, also when
// the drain has cleared both flags.
TEST_F(CarnivalTest, TheCountdownEndsModeBWhenModeAIsNotSet) {
  t->blinkLamp(37, 0, 8);
  t->dataByte(0x00CB) = 255;
  t->dataByte(0x36F3) = '*';
  t->dataByte(0x36F4) = 55;
  const std::string before = t->scoreText(1);
  t->call(0x2DDC);
  EXPECT_FALSE(blinking(*t, 37));
  EXPECT_EQ(t->dataByte(0x00CB), 0);  // the waiting mode A comes after it
  EXPECT_TRUE(test::taskStarted(*t, 0x2F40));
  EXPECT_NE(t->scoreText(1), before);  // record 0BFD
}

TEST_F(CarnivalTest, LeavingTheShooterLaneClosesThePlayersKeys) {
  t->dataByte(0x33E3) = 255;
  t.passZone(0x2264);  // not from the lane: nothing
  EXPECT_EQ(t->dataByte(0x33E3), 255);
  t.passZone(0x25C2);
  EXPECT_EQ(t->dataByte(0x338A), 0);  // no more launches
  EXPECT_EQ(t->dataWord(0x00AA), 300);
  EXPECT_EQ(t->dataByte(0x33E3), 255);
  t.passZone(0x2264);
  EXPECT_EQ(t->dataByte(0x33E3), 0);
  EXPECT_EQ(t->dataByte(0x33E0), 0);
  EXPECT_EQ(t->dataByte(0x230A), 1);
}

TEST_F(CarnivalTest, ShotsStraightFromTheShooterLaneGiveTheirAccumulators) {
  t.passZone(0x25C2);
  t.passZone(0x1B29);
  EXPECT_EQ(digitsAt(*t, 0x00DC), "000000010000");
  EXPECT_EQ(t->dataWord(0x00AA), 0);  // one straight shot only
  EXPECT_TRUE(lit(*t, 42));
  EXPECT_EQ(t->dataByte(0x3398), 0);
  t->setDataWord(0x00AA, 300);
  t.passZone(0x29E9);
  EXPECT_EQ(digitsAt(*t, 0x00E8), "000000010000");
  EXPECT_TRUE(lit(*t, 44));
  // Twice on the first count: DW 00AE 0 to 2.
  EXPECT_EQ(t->dataWord(0x00AE), 2);
  EXPECT_EQ(digitsAt(*t, 0x00B0), "000000002000");
  // Without the window nothing of the kind.
  t->setDataWord(0x00AA, 0);
  t->setDataWord(0x05AB, 0);
  t->lampOff(42);
  t.passZone(0x1B29);
  EXPECT_EQ(digitsAt(*t, 0x00DC), "000000010000");
  EXPECT_FALSE(lit(*t, 42));
}

TEST_F(CarnivalTest, TiltKillsTheFlippersAndDarkensTheLampsKeepingTheirStates) {
  t->lampOn(1);
  t->flushLampQueue();
  const std::uint8_t litColour = t->palette()[101 * 3 + 1];
  t->call(0x0FA0);
  EXPECT_EQ(t->dataByte(0x33CF), 0);
  EXPECT_EQ(t->dataByte(0x33F8), 255);
  EXPECT_EQ(t->dataByte(0x230A), 62);
  EXPECT_TRUE(lit(*t, 1));
  t->flushLampQueue();
  EXPECT_EQ(t->palette()[101 * 3 + 1], litColour / 2);
}

}  // namespace
}  // namespace lumen
