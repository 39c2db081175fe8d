/*
 * Tests of the shared game flow on the Carnival test table. Each test writes a sequence of words
 * into scratch memory, runs it with runSequence, then steps display ticks and checks data bytes,
 * the display handler word at 33E7 and the sound log. The tests cover bonus counting, the match
 * digit, high-score placement and its file round trip, turn passing, the held bonus with the ball
 * counter, and the lamp reset into the palette. The last test covers the DataError messages for
 * damaged sequences and programs. Every case builds a fresh fixture, so no state carries from one
 * to the next.
 */
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "base/data_error.h"
#include "data/settings.h"
#include "tables/flow.h"
#include "tables/tables.h"
#include "tests/tables/carnival_under_test.h"

namespace lumen {
namespace {

using test::CarnivalUnderTest;
using test::digitsAt;
using test::putDigits;

// Every test sequence is written here and run from here.
constexpr std::uint16_t scratch = 0x9200;  // a sequence of the test's own

void sequence(Engine& e, std::initializer_list<std::uint16_t> words) {
  std::uint16_t at = scratch;
  // Each call overwrites from scratch onward. A shorter later sequence leaves the tail of an
  // earlier one in place.
  for (const std::uint16_t w : words) {
    e.setDataWord(at, w);
    at = static_cast<std::uint16_t>(at + 2);
  }
}

// The bonus of 203 reaches the display in five steps: three steps of 1 at ticks 4, 8 and 12, then
// two steps of 100 at 26 and 30. The gap after the last unit is 14 ticks, and counting ends at
// tick 34. There are five steps in all, which gives five notes.
TEST(BonusCount, OneUnitEveryFourthFrameAndALongerPauseAfterADigit) {
  CarnivalUnderTest t;
  putDigits(*t, 0x45B6, "000000000000");
  putDigits(*t, 0x3399, "000000000203");
  sequence(*t, {0x0317, 0});
  t->runSequence(scratch);
  std::vector<std::pair<int, std::string>> changes;
  std::string last = digitsAt(*t, 0x45B6);
  int tick = 0;
  // Runs only while the counting handler is installed. The cap of 100 ends the loop if that
  // handler is never replaced.
  while (t->dataWord(0x33E7) == t->R<0x0363>() && tick < 100) {
    t->displayTick();
    ++tick;
    if (digitsAt(*t, 0x45B6) != last) changes.emplace_back(tick, last = digitsAt(*t, 0x45B6));
  }
  const std::vector<std::pair<int, std::string>> expected{
      {4, "000000000001"}, {8, "000000000002"}, {12, "000000000003"}, {26, "000000000103"}, {30, "000000000203"}};
  EXPECT_EQ(changes, expected);
  EXPECT_EQ(tick, 34);
  EXPECT_EQ(digitsAt(*t, 0x3399), "000000000000");
  EXPECT_EQ(digitsAt(*t, 0x33A5), "000000000203");  // the kept copy
  EXPECT_EQ(t.log.count("playNote 10 22 0 3"), 5u);  // D 0C61, once a unit

  // A bonus of 0 ends on the first counting frame.
  putDigits(*t, 0x3399, "000000000000");
  // The same scratch words are still in place, so the sequence reruns as written.
  t->runSequence(scratch);
  tick = 0;
  while (t->dataWord(0x33E7) == t->R<0x0363>() && tick < 100) {
    t->displayTick();
    ++tick;
  }
  EXPECT_EQ(tick, 4);
}

TEST(Match, TheDigitStepsEveryNineFramesAndNeverRepeats) {
  auto b = test::carnivalProgram();
  // Sets the number of match steps to 60, which is checked at 33E9 and by the step count below.
  b.immw(0x087A, 1, 60);  // sixty digits
  CarnivalUnderTest t(b.build());
  t->dataByte(0x3716) = 3;
  for (int p = 0; p < 3; ++p) {
    // Player records start 116 bytes apart from 021A, and the tens digit sits at offset 10.
    // "000000004570" therefore gives 7, and "000000001230" gives 3.
    putDigits(*t, static_cast<std::uint16_t>(0x021A + 116 * p), p == 1 ? "000000004570" : "000000001230");
  }
  t->dataByte(0x021A + 116 * 2 + 10) = 9;  // player 3's tens digit: 9
  sequence(*t, {0x07E5, 0, 0});
  t->runSequence(scratch);
  // The set-up ran at once.
  EXPECT_EQ(t->dataWord(0x33E7), t->R<0x089F>());
  EXPECT_EQ(t->dataWord(0x33E9), 60);
  // Digits are shown as 55 plus the digit, so a tens digit of 3 reads 58.
  EXPECT_EQ(t->dataByte(0x1C16), 55 + 3);
  EXPECT_EQ(t->dataByte(0x1C17), ' ');
  EXPECT_EQ(t->dataByte(0x1C18), 55 + 7);
  EXPECT_EQ(t->dataByte(0x1C2C), 55 + 9);
  std::uint16_t shown = t->dataWord(0x1C3E);
  int steps = 0;
  // A step is expected on every ninth tick and nowhere else, so 60 steps take 540 ticks. The cap
  // of 1000 ends the loop if the handler stays.
  for (int frame = 1; t->dataWord(0x33E7) == t->R<0x089F>() && frame < 1000; ++frame) {
    t->displayTick();
    const std::uint16_t now = t->dataWord(0x1C3E);
    if (frame % 9 == 0) {
      ++steps;
      EXPECT_NE(now, shown) << "frame " << frame;
      EXPECT_LE(now, 9);
      EXPECT_EQ(t->dataByte(0x1C3A), now + 55);
    } else {
      EXPECT_EQ(now, shown) << "frame " << frame;
    }
    shown = now;
  }
  EXPECT_EQ(steps, 60);
  // The players whose tens digit was not drawn are starred out.
  for (int p = 0; p < 3; ++p) {
    // A player is drawn when the shown tens code equals 55 plus the final digit. Undrawn players
    // must show 0x2A2A, which is two ASCII '*' characters.
    const bool drawn = t->dataByte(static_cast<std::uint16_t>(0x1C16 + 2 * p)) == shown + 55;
    EXPECT_EQ(t->dataWord(static_cast<std::uint16_t>(0x1C28 + 2 * p)) == 0x2A2A, !drawn);
  }
}

// A finished game's high-score check with one player of the given score.
struct Ranked {
  const char* score;
  // The table holds four entries, so 4 means the score is not placed.
  int rank;  // 0 best; 4 none
};

TEST(HighScores, AScoreTakesItsPlaceAndTheInitialsTypedAndTheFileKeepsIt) {
  // 50,000,000 ties the leading score and is expected at rank 1, below that score.
  for (const Ranked& c : {Ranked{"000060000000", 0}, Ranked{"000050000000", 1}, Ranked{"000010000001", 2},
                          Ranked{"000005000000", 4}}) {
    SCOPED_TRACE(c.score);
    CarnivalUnderTest t;
    const TableHighScores before = highScoreEntries(t->highScores());
    t->dataByte(0x3716) = 1;
    putDigits(*t, 0x021A, c.score);
    sequence(*t, {0x047F, 0, 0});
    t->runSequence(scratch);
    t->displayTick();  // the check
    if (c.rank == 4) {
      EXPECT_EQ(t->dataWord(0x33E7), t->R<0x049E>());
      t->displayTick();
      EXPECT_EQ(t->dataWord(0x33E9), 0);  // done
      EXPECT_EQ(highScoreEntries(t->highScores()), before);
      continue;
    }
    EXPECT_EQ(t->dataWord(0x33E7), t->R<0x05AD>());
    EXPECT_EQ(t->dataByte(0x229E), 56);  // player "1" in the prompt
    t->displayTick();  // the entry opens
    ASSERT_EQ(t->dataWord(0x33E7), t->R<0x0609>());
    for (const std::uint8_t key : {0x1E, 0x30, 0x2E}) {  // A B C
      t->keyboard(key);
      t->displayTick();
    }
    EXPECT_EQ(t->dataWord(0x33E7), t->R<0x06C0>());
    // Waits at most 60 ticks for the handler at R<06C0> to give way.
    for (int i = 0; i < 60 && t->dataWord(0x33E7) == t->R<0x06C0>(); ++i) t->displayTick();
    EXPECT_EQ(t->dataWord(0x33E7), t->R<0x049E>());
    t->displayTick();
    EXPECT_EQ(t->dataWord(0x33E9), 0);

    const TableHighScores after = highScoreEntries(t->highScores());
    for (int e = 0; e < 4; ++e) {
      // Entries above the rank stay, the rank holds the new score, and the entries below shift
      // down one, so the old fourth drops out. For rank 1 this expects after = {before[0], new,
      // before[1], before[2]}.
      const HighScoreEntry& expected =
          e < c.rank ? before[static_cast<std::size_t>(e)] : e == c.rank ? after[static_cast<std::size_t>(e)] : before[static_cast<std::size_t>(e - 1)];
      EXPECT_EQ(after[static_cast<std::size_t>(e)], expected) << e;
    }
    const HighScoreEntry& mine = after[static_cast<std::size_t>(c.rank)];
    EXPECT_EQ(mine.name, (std::array<std::uint8_t, 3>{'A', 'B', 'C'}));
    for (int i = 0; i < 12; ++i) EXPECT_EQ(mine.digits[static_cast<std::size_t>(i)], c.score[i] - '0');

    // Through TABLE1.HI and into the next table's start.
    const auto file = encodeHighScoreFile(after);
    const auto read = decodeHighScoreFile(file);
    ASSERT_TRUE(read.has_value());
    EXPECT_EQ(*read, after);
    // The decoded entries become start bytes for a fresh fixture, whose high scores must match
    // them byte for byte.
    const Engine::HighScoreBytes bytes = highScoreBytes(*read);
    CarnivalUnderTest next(test::carnivalProgram().build(), &bytes);
    EXPECT_EQ(next->highScores(), bytes);
  }
}

struct Turn {
  // The first five fields are the inputs and the last three are the expected results.
  int players, player, ball, balls;
  bool extraBall;
  int nextPlayer, nextBall;
  bool gameOver;
};

TEST(NextPlayer, TurnsBallsExtraBallsAndGameOver) {
  // Five cases: player 1 passes to player 2 on the same ball; player 2 wraps to player 1 on the
  // next ball; one player moves from ball 2 to 3; the last player's last ball goes to ball 4 with
  // game over; an extra ball keeps player 1 on ball 3.
  for (const Turn& c : {Turn{2, 1, 1, 3, false, 2, 1, false}, Turn{2, 2, 1, 3, false, 1, 2, false},
                        Turn{1, 1, 2, 3, false, 1, 3, false}, Turn{2, 2, 3, 3, false, 2, 4, true},
                        Turn{2, 1, 3, 3, true, 1, 3, false}}) {
    CarnivalUnderTest t;
    t->dataByte(0x3716) = static_cast<std::uint8_t>(c.players);
    t->dataByte(0x371A) = static_cast<std::uint8_t>(c.player);
    t->dataByte(0x33DC) = static_cast<std::uint8_t>(c.ball);
    t->dataByte(0x33DD) = static_cast<std::uint8_t>(c.balls);
    // The extra ball is given through both its flag and its lamp byte.
    t->dataByte(0x00CE) = c.extraBall ? 1 : 0;
    t->dataByte(0x35C4) = c.extraBall ? 255 : 0;  // lamp 51
    putDigits(*t, 0x45B6, "000000012345");
    sequence(*t, {0x0AB2, 0});
    t->runSequence(scratch);
    EXPECT_EQ(t->currentPlayer(), c.nextPlayer);
    EXPECT_EQ(t->ballNumber(), c.nextBall);
    // The ball's score went into the player's record.
    EXPECT_EQ(digitsAt(*t, static_cast<std::uint16_t>(0x021A + 116 * (c.player - 1))), "000000012345");
    const std::uint16_t at = t->dataWord(0x33E5);
    if (c.gameOver) {
      EXPECT_TRUE(at >= 0x8140 && at < 0x8180) << std::hex << at;  // the game-over sequence
    } else if (c.extraBall) {
      EXPECT_EQ(t->dataByte(0x00CE), 0);
      EXPECT_TRUE(at >= 0x8180 && at < 0x81C0) << std::hex << at;  // "SHOOT AGAIN"
    } else {
      EXPECT_EQ(t->dataByte(0x2288), 55 + c.nextPlayer);
      std::set<std::uint16_t> tasks;
      // Collects every one of the 50 task slots, so the new-ball routine is found wherever it was
      // placed.
      for (std::uint16_t i = 0; i < 50; ++i) tasks.insert(t->dataWord(static_cast<std::uint16_t>(0x331B + 2 * i)));
      EXPECT_TRUE(tasks.contains(0x0BB7));  // the new ball after a wait
    }
  }
}

TEST(EndOfBall, AHeldBonusComesBackAndTheBallCounterRollsOver) {
  CarnivalUnderTest t;
  t->dataByte(0x371A) = 1;
  // A value of 255 here brings the kept copy at 33A5 back into the bonus at 3399.
  t->dataByte(0x05B3) = 255;
  putDigits(*t, 0x33A5, "000000000777");
  putDigits(*t, 0x3399, "000000000000");
  // 228F holds the units and 228E the tens, each as 55 plus the digit, with ' ' for a blank tens
  // place.
  t->dataByte(0x228F) = 64;  // "9"
  t->dataByte(0x228E) = ' ';
  sequence(*t, {0x042C, 0});
  t->runSequence(scratch);
  EXPECT_EQ(digitsAt(*t, 0x3399), "000000000777");
  EXPECT_EQ(t->dataByte(0x228F), 55);
  EXPECT_EQ(t->dataByte(0x228E), 56);  // "10"
  EXPECT_EQ(digitsAt(*t, 0x0209 + 29), "000000000777");  // saved
  // The tens digit counts on at every roll-over: "20", "30" (not "10").
  for (const std::uint8_t tens : {57, 58}) {
    t->dataByte(0x228F) = 64;
    t->runSequence(scratch);
    EXPECT_EQ(t->dataByte(0x228E), tens);
  }
}

TEST(ResetLamps, EveryLampDarkStraightIntoThePaletteWrappingAtItsEnd) {
  auto b = test::carnivalProgram();
  // The data word 12BD points at the lamp record placed at 9300.
  b.dataWord(0x12BD, 0x9300).dataBytes(0x9300, {255, 6, 62, 60, 58, 56, 54, 52});  // lamp 1 at colour 255
  CarnivalUnderTest t(b.build());
  t->lampOn(1);
  t->flushLampQueue();
  t->resetLamps();
  EXPECT_EQ(t->dataByte(0x3592), 0);
  const auto& palette = t->palette();
  // Palette values written from index 765 fall by one per index and continue at index 0 after 767.
  EXPECT_EQ(palette[765], 31);
  EXPECT_EQ(palette[767], 29);
  EXPECT_EQ(palette[0], 28);  // wrapped to the palette's start
  EXPECT_EQ(palette[2], 26);
  EXPECT_EQ(t->dataWord(0x3314), 0x2F2C);  // the queue untouched
}

TEST(DamagedTables, EndWithAMessage) {
  // A sequence naming a routine nobody wrote.
  CarnivalUnderTest t;
  sequence(*t, {0x1234, 0});
  try {
    t->runSequence(scratch);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "table 1: the routine at 1234 is not written yet");
  }
  // A sequence that repeats itself without waiting.
  sequence(*t, {0x0705, 0, scratch});
  t->setCodeWord(0x071A, 0);
  EXPECT_THROW(t->runSequence(scratch), DataError);
  // Programs that are not tables, and tables whose rules are not written.
  const std::vector<std::uint8_t> notAProgram(100, 0);
  try {
    makeTable(0, notAProgram);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "not a table program");
  }
  const auto program = test::carnivalProgram().build();
  EXPECT_NE(makeTable(0, program), nullptr);
  // Table indexes 1 to 3 must fail with a message that starts "table N:", where N is the index
  // plus 1. That prefix is exactly 8 characters, hence substr(0, 8).
  for (int table = 1; table <= 3; ++table) {
    try {
      makeTable(table, program);
      FAIL() << "no error";
    } catch (const DataError& e) {
      EXPECT_EQ(std::string(e.what()).substr(0, 8), "table " + std::to_string(table + 1) + ":");
    }
  }
}

}  // namespace
}  // namespace lumen
