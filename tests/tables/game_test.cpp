// Whole games on the table of our own design: players taken with the keys,
// every ball served, scored and drained, the bonus counted, the turn passed,
// and after the last ball the roll-call, the high scores and the match, back
// to attract mode.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/tables/carnival_under_test.h"

namespace lumen {
namespace {

using test::CarnivalUnderTest;
using test::putDigits;

constexpr int manyFrames = 3000;

// Plays the ball in play until it is over: served, a score, the drain.
void playBall(CarnivalUnderTest& t) {
  t.framesUntil([&] { return t->dataByte(0x2F2A) == 0; }, 200);  // served
  ASSERT_EQ(t->dataByte(0x2F2A), 0);
  t->call(0x24BC);  // a score record: 5000 and a bonus of 500
  t.fallOut();
  t->frame();
  ASSERT_EQ(t->dataByte(0x33CE), 255);
}

bool ballOrGameOver(CarnivalUnderTest& t) { return t->dataByte(0x33CE) == 0 || !t->inGame(); }

TEST(Game, OnePlayerThreeBallsBackToAttract) {
  CarnivalUnderTest t;
  EXPECT_FALSE(t->inGame());
  t.startGame(1);
  ASSERT_TRUE(t->inGame());
  EXPECT_EQ(t->playerCount(), 1);
  std::set<std::uint16_t> handlers;  // the display's frame handlers seen
  for (int ball = 1; ball <= 3; ++ball) {
    SCOPED_TRACE(ball);
    EXPECT_EQ(t->ballNumber(), ball);
    EXPECT_EQ(t->currentPlayer(), 1);
    playBall(t);
    t.framesUntil([&] {
      handlers.insert(t->dataWord(0x33E7));
      return ballOrGameOver(t);
    }, manyFrames);
    // 5000 and 500 of bonus a ball.
    if (ball < 3) {
      EXPECT_EQ(t->scoreText(1), std::to_string(5500 * ball));
    }
  }
  // After the bonus counts, game over: the roll-call, the high-score check
  // (the score does not make the table), the match; attract mode.
  t.framesUntil([&] { return !t->inGame(); }, manyFrames);
  for (const std::uint16_t handler : {0x0363, 0x07A6, 0x049E, 0x089F}) EXPECT_TRUE(handlers.contains(handler)) << std::hex << handler;
  EXPECT_FALSE(handlers.contains(0x0609));
  EXPECT_FALSE(t->inGame());
  EXPECT_FALSE(t->stopped());
  EXPECT_EQ(t->scoreText(1), "16500");
  EXPECT_EQ(t->dataByte(0x3717), 255);
  EXPECT_EQ(t->highScores()[0][0], 0);  // 50,000,000 still leads
  EXPECT_EQ(t->highScores()[0][4], 5);
  // A new game can start.
  t.frames(20);
  t.startGame(1);
  EXPECT_TRUE(t->inGame());
  EXPECT_EQ(t->ballNumber(), 1);
}

TEST(Game, TwoPlayersAndANameEntry) {
  CarnivalUnderTest t;
  t.startGame(2);
  ASSERT_EQ(t->playerCount(), 2);
  int turns = 0;
  while (t->inGame() && t->dataByte(0x33CE) == 0 && turns < 6) {
    const int player = t->currentPlayer();
    EXPECT_EQ(player, turns % 2 + 1);
    EXPECT_EQ(t->ballNumber(), turns / 2 + 1);
    // Player 1 makes a high score on the last ball.
    if (player == 1 && turns == 4) putDigits(*t, 0x45B6, "000070000000");
    playBall(t);
    ++turns;
    t.framesUntil([&] { return ballOrGameOver(t) || t->dataWord(0x33E7) == t->R<0x0609>(); }, manyFrames);
  }
  EXPECT_EQ(turns, 6);
  // The name entry is open for player 1.
  ASSERT_EQ(t->dataWord(0x33E7), t->R<0x0609>());
  EXPECT_EQ(t->dataByte(0x229E), 56);
  for (const std::uint8_t key : {0x1F, 0x2C, 0x24}) {  // S Z J
    t.press(key);
  }
  t.framesUntil([&] { return !t->inGame(); }, manyFrames);
  EXPECT_FALSE(t->inGame());
  const auto best = t->highScores()[0];
  EXPECT_EQ(std::string(best.begin() + 12, best.end()), "SZJ");
  EXPECT_EQ(best[4], 7);  // 70,0xx,xxx
  EXPECT_EQ(t->scoreText(2), "16500");
  EXPECT_EQ(t->highScores()[1][4], 5);  // the old best is second
}

TEST(Game, EscapeBeforeTheLaunchEndsTheGame) {
  CarnivalUnderTest t;
  t.startGame(1);
  t.press(0x01);
  t.frames(2);
  EXPECT_FALSE(t->inGame());
}

}  // namespace
}  // namespace lumen
