#include "tables/quiz_night.h"

#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "base/data_error.h"
#include "tables/tables.h"
#include "tests/tables/carnival_under_test.h"
#include "tests/tables/quiz_night_under_test.h"

namespace lumen {
namespace {

using test::digitsAt;
using test::putDigits;
using test::QuizNightUnderTest;

constexpr std::uint16_t score = 0x3E90;
constexpr std::uint16_t bonus = 0x2C2B;
constexpr std::uint16_t jackpot = 0x15FC;
// The playfield's and the ramps' wall masks, by Carnival's paragraphs.
constexpr std::uint16_t wallMask = 0x3B74;
constexpr std::uint16_t upperMask = 0x46B4;

// The first byte a mask patch wrote at `at` in the mask where the physics
// finds it.
std::uint8_t maskByte(QuizNightUnderTest& t, std::uint16_t mask, std::uint16_t at) {
  return t->farByte(t->segment(mask), at);
}

// Runs a sequence of one step with its two argument words.
void runStep(QuizNightUnderTest& t, std::uint16_t step, std::uint16_t arg1 = 0, std::uint16_t arg2 = 0) {
  t->setDataWord(0x7100, step);
  t->setDataWord(0x7102, arg1);
  t->setDataWord(0x7104, arg2);
  t->setDataWord(0x7106, 0);
  t->runSequence(0x7100);
}

// Frames of the per-frame rule and the tasks, as the kernel runs them.
void frames(QuizNightUnderTest& t, int count) {
  for (int i = 0; i < count; ++i) {
    t->call(0x1D9D);
    t.runTasks();
  }
}

TEST(QuizNightTest, MakeTableNeedsAPlaceForEveryCarnivalOffset) {
  try {
    makeTable(2, test::TableBuilder(2).build());
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("table 3: no place known for Carnival's"), std::string::npos) << e.what();
  }
  const auto table = makeTable(2, test::quizNightProgram().build(), test::quizNightMaps());
  ASSERT_NE(dynamic_cast<QuizNight*>(table.get()), nullptr);
}

TEST(QuizNightTest, FlowOperationsTakeTheTablesOwnValues) {
  QuizNightUnderTest t;
  EXPECT_EQ(t->matchLength(), 15);
  t->matchStepDelay();
  EXPECT_EQ(t->codeWord(0x0762), 14);
  for (std::uint8_t digit = 0; digit <= 9; ++digit) EXPECT_EQ(t->nextMatchDigit(digit), 9 - digit);
  EXPECT_FALSE(t->restoresOnPlayerChange());
  t->awardMatch();
  EXPECT_EQ(t.d(0x03BD), 255);
  EXPECT_FALSE(t->hasExtraBall());
  t->lampOn(31);
  EXPECT_TRUE(t->hasExtraBall());
  t->newBallLamps();
  EXPECT_EQ(maskByte(t, upperMask, 0x198E), 0x84);
  EXPECT_EQ(maskByte(t, wallMask, 0x4FD8), 0x24);
}

TEST(QuizNightTest, ANewBallFindsTheTableReset) {
  QuizNightUnderTest t;
  EXPECT_EQ(t.d(0x0854), 1);
  EXPECT_EQ(t.d(0x1CF7), 32);
  EXPECT_EQ(t.d(0x1CF8), 56);  // "1"
  EXPECT_EQ(digitsAt(*t.table, 0x06CB), digitsAt(*t.table, 0x016D));
  for (std::uint16_t lamp = 7; lamp <= 10; ++lamp) EXPECT_TRUE(t.lit(lamp)) << lamp;
  EXPECT_TRUE(t.blinking(1));
  // The four targets stand up; the question gate is closed.
  EXPECT_EQ(maskByte(t, wallMask, 0x2389), 0x70);
  EXPECT_EQ(maskByte(t, wallMask, 0x2994), 0x50);
  EXPECT_EQ(maskByte(t, upperMask, 0x0F00), 0x6E);
}

TEST(QuizNightTest, APlayerRecordRoundTripsAndShowsCompletedSets) {
  struct Case {
    std::uint8_t setOne, setTwo;
  };
  for (const Case c : {Case{0, 0}, Case{255, 0}, Case{255, 255}}) {
    QuizNightUnderTest t;
    putDigits(*t.table, score, "000012345678");
    putDigits(*t.table, bonus, "000000000321");
    putDigits(*t.table, 0x03A5, "000000000044");
    t->setDataWord(0x03A3, 11);
    t.d(0x01BE) = c.setOne;
    t.d(0x01BF) = c.setTwo;
    t->savePlayer(40);  // player 2's record
    EXPECT_EQ(digitsAt(*t.table, 0x0263 + 40), "000012345678");
    t->resetTable();
    putDigits(*t.table, 0x03A5, "000000000000");
    t->setDataWord(0x03A3, 0);
    t.d(0x01BE) = t.d(0x01BF) = 0;
    t.d(0x2FD6) = 2;
    t->restorePlayer();
    EXPECT_EQ(digitsAt(*t.table, score), "000012345678");
    EXPECT_EQ(digitsAt(*t.table, bonus), "000000000321");
    EXPECT_EQ(digitsAt(*t.table, 0x03A5), "000000000044");
    EXPECT_EQ(t->dataWord(0x03A3), 11);
    EXPECT_EQ(t.d(0x01BE), c.setOne);
    EXPECT_EQ(t.d(0x01BF), c.setTwo);
    const bool one = c.setOne != 0, two = c.setTwo != 0;
    EXPECT_EQ(t.d(0x01B7), one ? 2 : 0);
    EXPECT_EQ(t.lit(15), one);
    EXPECT_EQ(t.d(0x01BC), two ? 2 : 0);
    EXPECT_EQ(t.lit(28), two);
  }
}

TEST(QuizNightTest, ADropTargetScoresOnlyWhileUpAndThePairComesBackUp) {
  QuizNightUnderTest t;
  putDigits(*t.table, score, "000000000000");
  t->call(0x0DEB);
  EXPECT_FALSE(t.lit(7));
  EXPECT_EQ(maskByte(t, wallMask, 0x2389), 0xD0);  // the down picture
  EXPECT_EQ(digitsAt(*t.table, score), "000000000001");
  t->call(0x0DEB);  // already down: nothing
  EXPECT_EQ(digitsAt(*t.table, score), "000000000001");
  // The partner still stands, so no reset yet; with both down, 60 frames on.
  t.runTasks(70);
  EXPECT_FALSE(t.lit(7));
  t->call(0x0E2B);
  t.runTasks(60);
  EXPECT_FALSE(t.lit(7));
  t.runTasks(1);
  EXPECT_TRUE(t.lit(7) && t.lit(8));
  EXPECT_EQ(maskByte(t, wallMask, 0x2389), 0x70);
  // The other pair has its own pictures and reset.
  t->call(0x0EA1);
  EXPECT_EQ(maskByte(t, wallMask, 0x2994), 0x30);
  EXPECT_TRUE(t.lit(10));
}

TEST(QuizNightTest, BothPairTargetsInTheirWindowCompleteThePair) {
  QuizNightUnderTest t;
  t->call(0x0F57);
  EXPECT_TRUE(t.lit(2) && t.blinking(2));
  EXPECT_FALSE(t->pairFlag());
  t.runTasks(10);
  t->call(0x0F95);  // lamp 2 is lit: the pair is complete
  EXPECT_TRUE(t->pairFlag());
  EXPECT_TRUE(t.blinking(18) && t.lit(18));
  EXPECT_EQ(maskByte(t, upperMask, 0x0F00), 0x61);  // the gate opens
  // The award window: another hit completes it again without a new timer.
  t->call(0x0F57);
  t.runTasks(61);
  EXPECT_FALSE(t->pairFlag());
  EXPECT_FALSE(t.lit(2) || t.lit(3));
}

// Spins the wheel from the hole and runs frames (the question or prize task
// starts in the last step's frame).
void spin(QuizNightUnderTest& t, int afterFrames) {
  t->call(0x1219);
  frames(t, afterFrames);
}

TEST(QuizNightTest, TheWheelStopsOnTheDrawnPlaceAndPaysItsPrize) {
  QuizNightUnderTest t;
  std::mt19937_64 same(1994);
  const auto place = static_cast<std::uint8_t>(same() & 7);
  putDigits(*t.table, score, "000000000000");
  t.d(0x0124) = 5;
  t->call(0x1219);
  EXPECT_EQ(t.d(0x29EC), 255);
  EXPECT_EQ(t->dataWord(0x2C17), 270);
  // Four delays of 3 frames: the wheel steps three times, one step each
  // 3 frames after the first delay.
  EXPECT_EQ(t.d(0x0124), (place - 3) & 7);
  frames(t, 9);
  EXPECT_EQ(t.d(0x0124), place);
  EXPECT_TRUE(t.lit(static_cast<std::uint16_t>(19 + place)));
  EXPECT_EQ(t->dataWord(0x130B), 0x013D + 12 * place);
  // The end of the list starts the prize task, which waits 100 frames.
  frames(t, 3 + 99);
  EXPECT_EQ(digitsAt(*t.table, score), "000000000000");
  frames(t, 1);
  const std::string prize = place == 0 ? "000000000005" : "0000000000" + std::to_string(10 + place);
  EXPECT_EQ(digitsAt(*t.table, score), prize);
  EXPECT_EQ(t.d(0x29EC), 0);
  EXPECT_EQ(t->dataWord(0x29B0), static_cast<std::uint16_t>(-2916));
  EXPECT_EQ(t->dataWord(0x2C17), 0xFFFF);
}

TEST(QuizNightTest, ThePrizeOfPlaceZeroIsTheAmountBeforeTheList) {
  QuizNightUnderTest t;
  putDigits(*t.table, score, "000000000000");
  t->setDataWord(0x130B, 0x013D);
  t->startTask(0x13A8);
  t.runTasks(101);
  EXPECT_EQ(digitsAt(*t.table, score), "000000000005");
  EXPECT_EQ(t->dataWord(0x130B), 0x0131);
}

TEST(QuizNightTest, AReadySetForcesTheLandingAndTheWheelGivesItsQuestions) {
  struct Case {
    std::array<std::uint8_t, 3> questions;  // D 01B7, D 01B9, D 01BA or D 01BC, D 01BB, D 01BD
    bool secondSet;
    std::uint8_t place;
  };
  for (const Case c : {Case{{1, 1, 1}, false, 0}, Case{{2, 1, 1}, false, 1}, Case{{2, 2, 1}, false, 2},
                       Case{{1, 1, 1}, true, 6}, Case{{2, 1, 1}, true, 5}, Case{{2, 2, 1}, true, 4}}) {
    QuizNightUnderTest t;
    const std::array<std::uint16_t, 3> flags =
        c.secondSet ? std::array<std::uint16_t, 3>{0x01BC, 0x01BB, 0x01BD} : std::array<std::uint16_t, 3>{0x01B7, 0x01B9, 0x01BA};
    for (std::size_t i = 0; i < 3; ++i) t.d(flags[i]) = c.questions[i];
    if (c.secondSet) t.d(0x01BE) = 255;
    t.d(0x2E5F + 17) = 1;
    spin(t, 12);
    EXPECT_EQ(t.d(0x0124), c.place) << int(c.place);
    const std::size_t given = c.questions[0] == 1 ? 0 : c.questions[1] == 1 ? 1 : 2;
    EXPECT_EQ(t.d(flags[given]), 2) << int(c.place);
    if (given < 2) {
      EXPECT_EQ(t.d(0x2E5F + 17), 1);  // more to give
      continue;
    }
    // The third question completes the set.
    EXPECT_EQ(t.d(0x2E5F + 17), 0);
    EXPECT_EQ(maskByte(t, upperMask, 0x0F00), 0x6E);
    if (c.secondSet) {
      EXPECT_EQ(t.d(0x01BF), 255);
    } else {
      EXPECT_EQ(t.d(0x01BE), 255);
      EXPECT_EQ(t->dataWord(0x0066), 1500);
      EXPECT_TRUE(t.blinking(16));
    }
  }
}

TEST(QuizNightTest, ShotsInTheirWindowsLightTheFirstSet) {
  QuizNightUnderTest t;
  // The ramp opens the first window; the pass after zone 1A66 lights
  // question 1.
  t->call(0x1713);
  EXPECT_EQ(t->dataWord(0x006A), 240);
  EXPECT_EQ(t->dataWord(0x0074), 240);
  t.passZones(0x1A66, 0x1A67);
  EXPECT_EQ(t.d(0x01B7), 1);
  EXPECT_TRUE(t.blinking(13));
  EXPECT_EQ(t->dataWord(0x006A), 0);
  // The pass without zone 1A66 before it only scores.
  t->setDataWord(0x0072, 240);
  t.passZones(0x1A67, 0x1A67);
  EXPECT_EQ(t.d(0x01B9), 0);
  t.passZones(0x1A66, 0x1A67);
  EXPECT_EQ(t.d(0x01B9), 1);
  EXPECT_EQ(t.blinkCounter(14), (t.d(0x0060) + 10) % 20);  // the other phase
  EXPECT_EQ(t.d(0x2E5F + 17), 0);
  // Rule 1768 in the ramp's window lights the third: the set is ready.
  t->call(0x1768);
  EXPECT_EQ(t.d(0x01BA), 1);
  EXPECT_EQ(t.d(0x2E5F + 17), 1);
  EXPECT_TRUE(t.blinking(17));
  EXPECT_EQ(maskByte(t, upperMask, 0x0F00), 0x61);
}

TEST(QuizNightTest, TheOrbitLightsTheSecondSetOnlyAfterItsOtherZone) {
  QuizNightUnderTest t;
  t.d(0x01BE) = 255;
  t->setDataWord(0x006C, 600);
  t.passZones(0x1A66, 0x18D6);  // not after 19BD
  EXPECT_EQ(t.d(0x01BC), 0);
  t.passZones(0x19BD, 0x18D6);
  EXPECT_EQ(t.d(0x01BC), 1);
  // The other way round: lamp 11's extra ball and the windows.
  t.d(0x2E5F + 11) = 1;
  t.passZones(0x18D6, 0x19BD);
  EXPECT_TRUE(t.lit(31));
  EXPECT_EQ(t.d(0x2E5F + 11), 0);
  EXPECT_EQ(t->dataWord(0x0068), 240);
  EXPECT_EQ(t->dataWord(0x0072), 240);
  t->setDataWord(0x0070, 600);
  t.passZones(0x18D6, 0x19BD);
  EXPECT_EQ(t.d(0x01BD), 1);
  EXPECT_EQ(t->dataWord(0x0070), 0);
}

TEST(QuizNightTest, PassesCountTwiceAtFirstAndStartModesEverySixth) {
  struct Case {
    std::uint16_t countBefore;
    const char* shown;  // the milestone's three cells at D 129F, or ""
    std::uint8_t mode;  // 0 none, 1 the first kind, 2 the second
    bool extraBallLit;
  };
  const Case cases[] = {{5, "", 1, false},   {11, "", 0, true},   {17, "", 2, false}, {23, "", 1, false},
                        {29, "", 2, false},  {12, "*18", 0, false}, {6, "", 0, false}, {95, "", 1, false}};
  for (const Case& c : cases) {
    QuizNightUnderTest t;
    t->setDataWord(0x03A3, c.countBefore);
    putDigits(*t.table, 0x03A5, "000000000000");
    t.passZones(0x1A66, 0x1A67);
    EXPECT_EQ(t->dataWord(0x03A3), c.countBefore + 1);
    EXPECT_EQ(digitsAt(*t.table, 0x03A5), "000000000004");
    std::string shown;
    if (c.shown[0] != 0) {
      for (std::uint16_t i = 0; i < 3; ++i) {
        const std::uint8_t cell = t.d(static_cast<std::uint16_t>(0x129F + i));
        shown.push_back(cell == 42 ? '*' : static_cast<char>('0' + cell - 55));
      }
    }
    EXPECT_EQ(shown, c.shown) << c.countBefore;
    EXPECT_EQ(t.d(0x01B5), c.mode != 0 ? 255 : 0) << c.countBefore;
    EXPECT_EQ(t.d(0x2C74), c.mode != 0 ? 255 : 0) << c.countBefore;
    if (c.mode != 0) {
      EXPECT_EQ(t.d(0x005E), c.mode == 2 ? 255 : 0) << c.countBefore;
      EXPECT_TRUE(t.lit(32));
    }
    EXPECT_EQ(t.d(0x2E5F + 11), c.extraBallLit ? 1 : 0) << c.countBefore;
  }
  // The first pass of a game counts twice.
  QuizNightUnderTest t;
  t.passZones(0x1A66, 0x1A67);
  EXPECT_EQ(t->dataWord(0x03A3), 2);
  EXPECT_EQ(digitsAt(*t.table, 0x03A5), "000000000008");
}

TEST(QuizNightTest, TheModesJackpotGrowsWithItsOwnShots) {
  struct Case {
    std::uint8_t kind;  // D 005E
    const char* afterTarget;
    const char* afterRamp;
  };
  // D 016D is prize 4 (14), D 0179 prize 5 (15).
  for (const Case c : {Case{0, "000000000014", "000000000014"}, Case{255, "000000000000", "000000000015"}}) {
    QuizNightUnderTest t;
    t.d(0x01B5) = t.d(0x2C74) = 255;
    t.d(0x005E) = c.kind;
    t->call(0x0DEB);
    EXPECT_EQ(digitsAt(*t.table, jackpot), c.afterTarget);
    t->call(0x1768);
    EXPECT_EQ(digitsAt(*t.table, jackpot), c.afterRamp);
  }
  // No mode, no growth.
  QuizNightUnderTest t;
  t.d(0x01B5) = 255;
  t->call(0x0DEB);
  EXPECT_EQ(digitsAt(*t.table, jackpot), "000000000000");
}

TEST(QuizNightTest, TheMultiplierClimbsTheGameDataTable) {
  QuizNightUnderTest t;
  const std::array<std::uint8_t, 6> multipliers{2, 3, 4, 5, 6, 10};
  const std::array<std::array<std::uint8_t, 2>, 6> shown{{{32, 57}, {32, 58}, {32, 59}, {32, 60}, {32, 61}, {56, 55}}};
  for (std::size_t k = 0; k < 7; ++k) {
    t->setDataWord(0x0068, 240);
    t->call(0x1768);
    const std::size_t step = k < 6 ? k : 5;  // the seventh does nothing
    EXPECT_EQ(t.d(0x01C0), step + 1);
    EXPECT_EQ(t.d(0x0854), multipliers[step]);
    EXPECT_EQ(t.d(0x1CF7), shown[step][0]);
    EXPECT_EQ(t.d(0x1CF8), shown[step][1]);
    EXPECT_TRUE(t.lit(static_cast<std::uint16_t>(33 + step)));
  }
  // Outside the window, the ramp's window counts D 012A instead.
  t->setDataWord(0x0068, 0);
  t->setDataWord(0x0074, 5);
  t.d(0x01BA) = 2;
  const std::uint8_t before = t.d(0x012A);
  t->call(0x1768);
  EXPECT_EQ(t.d(0x012A), before + 1);
}

TEST(QuizNightTest, TheHoleHoldsTheBallAndAddsItsAward) {
  struct Case {
    std::uint16_t lampTwelve;  // DW 0076
    bool modeRuns;
    int heldFrames;
    const char* award;  // D 06E7 when the ball is let go
  };
  // D 06CB starts as D 016D (14); with lamp 12's window five of it.
  // The hold takes 161 frames, then the release task 41 more.
  for (const Case c : {Case{0, false, 202, "000000000000"}, Case{300, false, 202, "000000000070"},
                       Case{0, true, 31, ""}}) {
    QuizNightUnderTest t;
    putDigits(*t.table, 0x06E7, "000000000000");
    t->setDataWord(0x0076, c.lampTwelve);
    if (c.modeRuns) t.d(0x2C74) = 255;
    t->call(0x1587);
    EXPECT_EQ(t.d(0x29EC), 255);
    if (c.award[0] != 0) {
      EXPECT_EQ(digitsAt(*t.table, 0x06E7), c.award);
    }
    t.runTasks(c.heldFrames - 1);
    EXPECT_EQ(t.d(0x29EC), 255) << c.lampTwelve;
    t.runTasks(1);
    EXPECT_EQ(t.d(0x29EC), 0) << c.lampTwelve;
    EXPECT_EQ(t->dataWord(0x29B0), 1416);
    EXPECT_EQ(t->dataWord(0x29AE), 83);
    EXPECT_FALSE(t.lit(6));
  }
}

TEST(QuizNightTest, BothSetsDoneReadyTheFinalAwardThatTheWheelCollects) {
  QuizNightUnderTest t;
  t.d(0x01BE) = t.d(0x01BF) = 255;
  for (const std::uint16_t q : {0x01B7, 0x01B9, 0x01BA, 0x01BC, 0x01BB, 0x01BD}) t.d(q) = 2;
  putDigits(*t.table, 0x0617, "000000000000");
  t->call(0x1587);
  EXPECT_EQ(t.d(0x01B8), 255);
  EXPECT_EQ(t.d(0x29EC), 0);  // the ball goes on at once
  EXPECT_TRUE(t.blinking(27) && t.lit(6));
  EXPECT_EQ(digitsAt(*t.table, 0x0617), "000000000000");
  t->call(0x1219);
  EXPECT_EQ(t.d(0x01B8), 0);
  EXPECT_EQ(t.d(0x29EC), 255);
  t.runTasks(250);
  EXPECT_EQ(t.d(0x01BE), 255);
  t.runTasks(1);
  for (const std::uint16_t x : {0x01B7, 0x01B9, 0x01BA, 0x01BC, 0x01BD, 0x01BB, 0x01BE, 0x01BF}) EXPECT_EQ(t.d(x), 0) << x;
  EXPECT_FALSE(t.blinking(27));
  EXPECT_EQ(t.d(0x29EC), 0);
  EXPECT_EQ(t->dataWord(0x29B0), static_cast<std::uint16_t>(-3500));
}

TEST(QuizNightTest, TheWheelHoleOnlyHoldsTheBallDuringAModeOrTilt) {
  for (const std::uint16_t flag : {0x2C74, 0x1DD2}) {
    QuizNightUnderTest t;
    t.d(flag) = 255;
    t.d(0x0124) = 3;
    t->call(0x1219);
    EXPECT_EQ(t->dataWord(0x0122), 0);  // no spin
    EXPECT_EQ(t.d(0x0124), 3);
    t.runTasks(31);
    EXPECT_EQ(t.d(0x29EC), 0);
    EXPECT_EQ(t->dataWord(0x29B0), static_cast<std::uint16_t>(-3500));
  }
}

// At 120 frames left a timer makes its lamp hurry: lamps 5 and 16 blink
// anew, lamps 12 and 4 add the fast blink to the slow one; at 0 the lamp's
// first blink stops and it goes off (lamp 4 only shows dark).
TEST(QuizNightTest, TheTimersHurryAndEndTheirLamps) {
  struct Case {
    std::uint16_t timer;
    std::uint8_t lamp;
    std::vector<int> hurried, ended;  // the lamp's blink half-periods
    bool litAtEnd;
  };
  const Case cases[] = {{0x0064, 5, {2}, {}, false},
                        {0x0066, 16, {2}, {}, false},
                        {0x0076, 12, {10, 2}, {2}, false},
                        {0x0062, 4, {10, 3}, {3}, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lamp);
    QuizNightUnderTest t;
    t->clearBlinkTable();
    t->lampOn(c.lamp);
    t->blinkLamp(c.lamp, 0, 10);  // as the lamp's shot left it
    t->setDataWord(c.timer, 121);
    t.d(0x0060) = 19;
    frames(t, 1);
    EXPECT_EQ(t.d(0x0060), 0);
    EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::quizNightBlinkTable, c.lamp), c.hurried);
    frames(t, 120);
    EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::quizNightBlinkTable, c.lamp), c.ended);
    EXPECT_EQ(t.lit(c.lamp), c.litAtEnd);
  }
}

// Step 06B6 adds a fast blink of lamp 32 to the one it has.
TEST(QuizNightTest, TheModeStepAddsAFastBlinkToLamp32) {
  QuizNightUnderTest t;
  t->clearBlinkTable();
  t->blinkLamp(32, 0, 10);
  runStep(t, 0x06B6);
  EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::quizNightBlinkTable, 32), (std::vector<int>{10, 3}));
}

TEST(QuizNightTest, BonusStepsMultiplyAndCountThePasses) {
  struct Case {
    std::uint8_t multiplier;
    const char* bonus;
    std::uint8_t first, second;
  };
  for (const Case c : {Case{1, "000000000125", 56, 32}, Case{3, "000000000375", 58, 32}, Case{10, "000000001250", 56, 55}}) {
    QuizNightUnderTest t;
    putDigits(*t.table, bonus, "000000000125");
    t.d(0x0854) = c.multiplier;
    runStep(t, 0x20A4);
    EXPECT_EQ(digitsAt(*t.table, bonus), c.bonus);
    EXPECT_EQ(t.d(0x1AD0), c.first);
    EXPECT_EQ(t.d(0x1AD1), c.second);
  }
  struct Passes {
    std::uint16_t count;
    const char* bonus;
  };
  // No pass at all: the count of 0 stands for 65536 (7 x 65536 = 458752).
  for (const Passes c : {Passes{3, "000000000021"}, Passes{0, "000000458752"}}) {
    QuizNightUnderTest t;
    putDigits(*t.table, bonus, "000000000000");
    t->setDataWord(0x03A3, c.count);
    runStep(t, 0x215B);
    EXPECT_EQ(digitsAt(*t.table, bonus), c.bonus) << c.count;
  }
}

TEST(QuizNightTest, TheCountdownDisplayEndsTheModes) {
  QuizNightUnderTest t;
  t.d(0x01B5) = t.d(0x01B6) = 255;
  t.d(0x2FAF) = 42;
  t.d(0x2FB0) = 56;  // not yet at "0"
  t->call(0x21A4);
  EXPECT_EQ(t.d(0x01B5), 255);
  t.d(0x2FB0) = 55;
  t->call(0x21A4);
  EXPECT_EQ(t.d(0x01B5), 0);
  EXPECT_EQ(t.d(0x01B6), 0);
  EXPECT_EQ(t.d(0x1DCB), 3);
  EXPECT_EQ(t.log.count("playSong 08fd"), 2u);
}

TEST(QuizNightTest, TheDrainHoldsTheBallAndSoundsLater) {
  QuizNightUnderTest t;
  t.d(0x2C74) = 255;
  t->call(0x0150);
  EXPECT_EQ(t.d(0x2C60), 255);
  EXPECT_EQ(t.d(0x29EC), 255);
  EXPECT_EQ(t.d(0x2C74), 0);
  EXPECT_EQ(t.d(0x1DCB), 55);
  EXPECT_EQ(t->dataWord(0x2C17), 369);
  const std::size_t before = t.log.calls.size();
  t.runTasks(6);
  EXPECT_GT(t.log.calls.size(), before);
}

TEST(QuizNightTest, APlayersKeyStartsAGameThroughTheTablesOwnRoutines) {
  const auto t = QuizNightUnderTest::started();
  for (int i = 0; i < 5; ++i) (*t)->frame();
  EXPECT_FALSE((*t)->inGame());
  (*t)->keyboard(0x3B);  // F1: one player
  (*t)->keyboard(0xBB);
  (*t)->frame();
  ASSERT_TRUE((*t)->inGame());
  EXPECT_EQ((*t)->playerCount(), 1);
  EXPECT_EQ((*t)->ballNumber(), 1);
  // The new game's reset and the new ball's lamps and cue.
  EXPECT_EQ(t->d(0x0854), 1);
  EXPECT_TRUE(t->lit(7) && t->lit(10));
  EXPECT_EQ(maskByte(*t, wallMask, 0x4FD8), 0x24);
  EXPECT_GE(t->log.count("playSong 08de"), 1u);  // the game-start cue
  for (int i = 0; i < 100; ++i) (*t)->frame();
  EXPECT_FALSE((*t)->stopped());
}

}  // namespace
}  // namespace lumen
