#include "tables/graveyard.h"

#include <gtest/gtest.h>

#include <array>
#include <sstream>
#include <memory>
#include <vector>
#include <string>

#include "base/data_error.h"
#include "engine/derived_offset_maps.h"
#include "support/test_support.h"
#include "tables/tables.h"
#include "tests/tables/carnival_under_test.h"
#include "tests/tables/graveyard_under_test.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::digitsAt;
using test::GraveyardUnderTest;
using test::putDigits;

constexpr std::uint16_t score = 0x4BA4;
constexpr std::uint16_t bonus = 0x38B1;

TEST(GraveyardTest, TheBuiltInMapsSayWhatTheyLack) {
  try {
    makeTable(3, test::TableBuilder(3).build());
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("table 4: no place known for Carnival's"), std::string::npos) << e.what();
  }
  // With the maps that place them, the same program makes a Graveyard.
  EXPECT_NE(makeTable(3, test::graveyardProgram(), test::graveyardMaps()), nullptr);
}

TEST(GraveyardTest, ANewBallFindsTheTableReset) {
  GraveyardUnderTest t;
  EXPECT_EQ(t->dataByte(0x0261), 1);
  EXPECT_EQ(t->dataByte(0x023B), 39);
  EXPECT_EQ(t->dataWord(0x01EA), 10);
  EXPECT_EQ(t->dataByte(0x020A), 255);
  EXPECT_EQ(digitsAt(*t.table, 0x1D3B), "000000000002");
  EXPECT_EQ(digitsAt(*t.table, 0x0299), "000000000007");
  const std::uint8_t lane = t->dataByte(0x0211);
  EXPECT_TRUE(lane >= 1 && lane <= 3);
  EXPECT_TRUE(t.blinking(lane));
}

TEST(GraveyardTest, RampsCountTwiceAtFirstAndAwardEveryTenth) {
  GraveyardUnderTest t;
  struct Step {
    std::uint16_t count, milestone;
    const char* shown;  // the count's three digit cells
  };
  // The first ramp counts 2; the ninth reaches the milestone 10.
  const Step steps[] = {{2, 10, "**2"}, {3, 10, "**3"}, {9, 10, "**9"}, {10, 20, "**9"}, {11, 20, "*11"},
                        {20, 30, "*20"}};
  std::uint16_t ramps = 0;
  for (const Step& s : steps) {
    while (t->dataWord(0x01EC) < s.count) {
      t->call(0x2D9E);
      ++ramps;
    }
    EXPECT_EQ(t->dataWord(0x01EC), s.count);
    EXPECT_EQ(t->dataWord(0x01EA), s.milestone) << s.count;
    std::string shown;
    for (std::uint16_t i = 0; i < 3; ++i) {
      const std::uint8_t c = t->dataByte(static_cast<std::uint16_t>(0x1E40 + i));
      shown.push_back(c == 42 ? '*' : static_cast<char>('0' + c - 55));
    }
    EXPECT_EQ(shown, s.shown) << s.count;
    if (s.count == 10) {
      EXPECT_EQ(ramps, 9);
      EXPECT_EQ(t->dataByte(0x0229), 255);  // the extra-ball award waits at the hole
      EXPECT_EQ(t->dataByte(0x0228), 0);
      EXPECT_TRUE(t.blinking(8) && t.blinking(7));
    }
  }
  EXPECT_EQ(t->dataByte(0x0228), 255);  // the 20th gives the lamp-12 award
  EXPECT_EQ(digitsAt(*t.table, 0x01EE), "000000000020");
}

TEST(GraveyardTest, TheUpperHoleCollectsEveryWaitingAwardInOrder) {
  GraveyardUnderTest t;
  for (const std::uint16_t award : {0x0229, 0x022D, 0x022C, 0x0228, 0x0227}) t->dataByte(award) = 255;
  putDigits(*t.table, bonus, "000000000150");
  putDigits(*t.table, score, "000000000000");
  t->call(0x1C68);
  for (const std::uint16_t award : {0x0229, 0x022D, 0x022C, 0x0228, 0x0227}) EXPECT_EQ(t->dataByte(award), 0) << award;
  EXPECT_EQ(t->dataByte(0x0226), 1);    // the extra ball
  EXPECT_EQ(t->dataByte(0x022E), 255);  // lamp 13's award
  EXPECT_EQ(digitsAt(*t.table, bonus), "000000000300");  // doubled before the last three records
  EXPECT_EQ(digitsAt(*t.table, score), "000000000005");  // five records
  EXPECT_EQ(t->dataByte(0x024A), 1);  // only the first started its sequence
  EXPECT_EQ(t->dataByte(0x38B0), 0);
  EXPECT_EQ(t->dataByte(0x0274), 255);  // held until the sequence lets it go
  EXPECT_EQ(t->dataByte(0x390F), 255);
}

TEST(GraveyardTest, TheUpperHoleWithNothingWaitingScoresItsValueAndKicksOut) {
  GraveyardUnderTest t;
  putDigits(*t.table, score, "000000000000");
  t->dataByte(0x0274) = 0;
  t->call(0x1C68);
  // Record 07A0 plus the hole's value; its sequence started, so the ball
  // waits for it.
  EXPECT_EQ(digitsAt(*t.table, score), "000000000008");
  EXPECT_EQ(t->dataByte(0x024A), 1);
}

// D 38FA says a mode runs; D 126F and D 1270 only choose which jackpot
// grows. The upper hole keeps the mode for its kick-out, the scoop defers
// its two mode awards to their tasks, and those wait while a mode runs.
TEST(GraveyardTest, AModeRunsWhileItsFlagIsSetWhateverTheJackpotFlags) {
  struct Case {
    std::uint8_t runs, modeOne, modeTwo;
    std::uint8_t kept, whichMode;  // D 0271 and D 026F after the upper hole
  };
  for (const Case& c : {Case{255, 0, 0, 255, 0}, Case{255, 0, 255, 255, 255}, Case{0, 255, 255, 0, 0x11}}) {
    SCOPED_TRACE(c.runs * 1000 + c.modeOne);
    const auto modes = [&](GraveyardUnderTest& t) {
      t->dataByte(0x38FA) = c.runs;
      t->dataByte(0x126F) = c.modeOne;
      t->dataByte(0x1270) = c.modeTwo;
    };
    GraveyardUnderTest hole;
    modes(hole);
    hole->dataByte(0x026F) = 0x11;
    hole->call(0x1C68);
    EXPECT_EQ(hole->dataByte(0x0271), c.kept);
    EXPECT_EQ(hole->dataByte(0x026F), c.whichMode);

    // The scoop's step scores record 05E0: held back for task 35B5 while a
    // mode runs.
    GraveyardUnderTest t;
    modes(t);
    t->dataByte(0x020D) = 255;
    t->call(0x2506);
    EXPECT_EQ(test::taskStarted(*t.table, 0x35B5), c.runs == 255);
    // The task gives the award once no mode runs.
    if (c.runs != 255) t->startTask(0x35B5);
    t->runTasks();
    EXPECT_EQ(t->dataByte(0x025F), c.runs == 255 ? 0 : 255);
    t->dataByte(0x38FA) = 0;
    t->runTasks();
    EXPECT_EQ(t->dataByte(0x025F), 255);
    EXPECT_FALSE(test::taskStarted(*t.table, 0x35B5));
  }
}

// A group of lamps that stops blinking and blinks anew stops them all
// first: the freed entries go to the group in its order.
TEST(GraveyardTest, LampGroupsStopBlinkingBeforeAnyBlinksAnew) {
  struct Case {
    const char* what;
    std::vector<std::uint8_t> lit, group;
    std::uint8_t blinking;  // a lamp of the group that already blinks
    std::uint16_t routine;
  };
  const Case cases[] = {{"upper targets", {4, 5}, {4, 5, 6}, 5, 0x2CD8},
                        {"ramp lock", {}, {15, 25}, 25, 0x2826},
                        {"skill lanes", {1, 2}, {1, 2, 3}, 2, 0x19E7}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    GraveyardUnderTest t;
    t->dataByte(0x0211) = 0;
    t->clearBlinkTable();
    for (const std::uint8_t lamp : c.lit) t->lampOn(lamp);
    t->blinkLamp(c.blinking, 0, 8);
    t->call(c.routine);
    std::vector<std::uint16_t> entries;
    for (const std::uint8_t lamp : c.group) {
      entries.push_back(test::blinkEntry(*t.table, test::graveyardBlinkTable, lamp).value_or(0));
    }
    for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1], entries[i]) << i;
    EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::graveyardBlinkTable, c.blinking).size(), 1u);
  }
}

// The record of player n lies 67 bytes after player n - 1's, whatever the
// flow's record-size constant says.
TEST(GraveyardTest, PlayerRecordsAreSixtySevenBytesApart) {
  GraveyardUnderTest t;
  t->setCodeWord(static_cast<std::uint16_t>(t->R<0x05D4>() + 1), 40);
  t->call(0x0008);  // a new game saves all eight records
  putDigits(*t.table, 0x0D02 + 2 * 67, "000000000000");
  putDigits(*t.table, 0x0D02 + 2 * 67 + 12, "000000000777");  // player 3's bonus
  t->dataByte(0x3CEA) = 3;
  t->restorePlayer();
  EXPECT_EQ(digitsAt(*t.table, bonus), "000000000777");
  // The match reads the tens digit of each player's recorded score.
  t->dataByte(0x3CE6) = 3;
  t->dataByte(0x0D02 + 2 * 67 + 10) = 6;
  t->call(0x07F4);
  EXPECT_EQ(t->dataByte(0x23AA + 4), 55 + 6);
}

TEST(GraveyardTest, TheMultiplierGoesOneTwoFourSixEightTen) {
  GraveyardUnderTest t;
  const std::uint8_t expected[] = {2, 4, 6, 8, 10, 10};
  for (const std::uint8_t multiplier : expected) {
    t->dataByte(0x0220) = 255;
    t->call(0x21C2);
    EXPECT_EQ(t->dataByte(0x0261), multiplier);
    EXPECT_EQ(t->dataByte(0x26A3), 55 + multiplier);
  }
  EXPECT_EQ(t->dataByte(0x023B), 44);
  for (std::uint16_t lamp = 39; lamp <= 43; ++lamp) EXPECT_TRUE(t.lit(lamp)) << lamp;
  // At the end of the ball the bonus is multiplied and "10" is shown.
  putDigits(*t.table, bonus, "000000000125");
  t->setDataWord(0x7100, 0x35FF);
  t->setDataWord(0x7102, 0);
  t->setDataWord(0x7104, 0);
  t->runSequence(0x7100);
  EXPECT_EQ(digitsAt(*t.table, bonus), "000000001250");
  EXPECT_EQ(t->dataByte(0x2424), 56);
  EXPECT_EQ(t->dataByte(0x2425), 55);
}

TEST(GraveyardTest, TheRampBonusStepAddsItsValueOncePerRamp) {
  struct Case {
    std::uint16_t ramps;
    const char* bonus;
  };
  // No ramp at all: the count of 0 stands for 65536 (5 x 65536 = 327680).
  for (const Case& c : {Case{3, "000000000015"}, Case{0, "000000327680"}}) {
    GraveyardUnderTest t;
    t->setDataWord(0x01EC, c.ramps);
    putDigits(*t.table, bonus, "000000000000");
    t->setDataWord(0x7100, 0x3418);
    t->setDataWord(0x7102, 0);
    t->runSequence(0x7100);
    EXPECT_EQ(digitsAt(*t.table, bonus), c.bonus) << c.ramps;
  }
}

TEST(GraveyardTest, TheNineTargetBankLightsTheScoopAward) {
  GraveyardUnderTest t;
  const std::uint16_t targets[] = {0x103E, 0x10BA, 0x1136, 0x11B2, 0x122E, 0x12AA, 0x1326, 0x13A2, 0x141E};
  for (const std::uint16_t target : targets) t->call(target);
  t->call(0x103E);  // a target hit twice counts once
  EXPECT_EQ(t->dataByte(0x0208), 255);
  EXPECT_EQ(t->dataByte(0x020D), 255);
  EXPECT_TRUE(t.blinking(31) && t.blinking(16));  // step 0's lamp and the scoop
  for (std::uint16_t i = 0; i < 11; ++i) EXPECT_EQ(t->dataByte(static_cast<std::uint16_t>(0x023C + i)), 0);
  // The scoop collects the step; the ladder moves on.
  t->call(0x2506);
  EXPECT_EQ(t->dataByte(0x020D), 0);
  EXPECT_EQ(t->dataByte(0x020C), 1);
  EXPECT_TRUE(t.lit(31));
  EXPECT_FALSE(t.blinking(16));
}

// Step 3681 runs the big pictures from 151 down to its argument, one a
// frame; the pictures lie in the segment named by CW 3697.
TEST(GraveyardTest, TheBigPicturesRunDownToTheArgumentOneAFrame) {
  GraveyardUnderTest t;
  constexpr std::uint8_t lit = 9;
  constexpr std::uint8_t unlit = 3;
  t->codeByte(static_cast<std::uint16_t>(t->R<0x4AFA>() + 1)) = lit;
  t->codeByte(static_cast<std::uint16_t>(t->R<0x4B01>() + 1)) = unlit;
  t->setDW<0x36FA>(t->R<0x69FC>());  // no text handler
  const std::uint16_t pictures = 0x2000;  // a segment inside the data segment, 40 bytes a picture
  const auto pictureByte = [&](std::uint16_t k, std::uint16_t row, std::uint16_t column) -> std::uint8_t& {
    return t->dataByte(static_cast<std::uint16_t>(pictures + 40 * k + 5 * row + column));
  };
  // 0x88 lights plane 0's two byte columns, 0x22 plane 2's, 0x44 only the
  // odd pixels, which the display does not keep.
  pictureByte(150, 0, 0) = 0x80;
  pictureByte(149, 0, 0) = 0x22;
  pictureByte(149, 7, 4) = 0x88;
  pictureByte(149, 3, 2) = 0x44;
  t->setCodeWord(0x3697, static_cast<std::uint16_t>(Program::loadSegment + t->dataParagraph() + pictures / 16));
  t->setDataWord(0x7100, 0x3681);
  t->setDataWord(0x7102, 149);
  t->setDataWord(0x7104, 0);
  t->runSequence(0x7100);
  EXPECT_EQ(t->dataWord(0x38FF), 0x369D);
  auto& plane0 = t->displayPlane(0);
  auto& plane2 = t->displayPlane(2);
  t->displayTick();  // 151
  EXPECT_EQ(t->codeWord(0x3699), 151);
  EXPECT_EQ(plane0[168], unlit);
  t->displayTick();  // 150: one dot at the top left
  EXPECT_EQ(plane0[168], lit);
  EXPECT_EQ(plane0[169], unlit);
  EXPECT_EQ(plane2[168], unlit);
  EXPECT_EQ(t->dataWord(0x38FF), 0x369D);
  t->displayTick();  // 149, the last: the handler gives way
  EXPECT_EQ(t->codeWord(0x3699), 149);
  EXPECT_NE(t->dataWord(0x38FF), 0x369D);
  EXPECT_EQ(plane0[168], unlit);
  EXPECT_EQ(plane2[168], lit);
  EXPECT_EQ(plane2[169], lit);
  const std::size_t lastRow = 168 + 7 * 168 + 8;  // eighth dot row, fifth byte
  EXPECT_EQ(plane0[lastRow], lit);
  EXPECT_EQ(plane0[lastRow + 1], lit);
  EXPECT_EQ(plane2[lastRow], unlit);
  const std::size_t odd = 168 + 3 * 168 + 4;
  for (int p : {0, 2}) {
    EXPECT_EQ(t->displayPlane(p)[odd], unlit);
    EXPECT_EQ(t->displayPlane(p)[odd + 1], unlit);
  }
  // Nothing right of the picture's ten byte columns or below its eight rows.
  EXPECT_EQ(plane0[168 + 10], 0);
  EXPECT_EQ(plane0[168 + 8 * 168], 0);
}

TEST(GraveyardTest, TheSkillLaneAndTheLaneGroupChooseTheHoleAward) {
  GraveyardUnderTest t;
  const std::uint8_t skill = t->dataByte(0x0211);
  putDigits(*t.table, 0x0212, "000000000000");
  t->call(static_cast<std::uint16_t>(0x17CD + (skill - 1) * 0x010D));
  EXPECT_EQ(digitsAt(*t.table, 0x0212), "000000000000");  // D 01C6 is 0 here
  EXPECT_EQ(t->dataByte(0x0211), 0);
  EXPECT_EQ(t->dataByte(0x020A), 255);
  for (const std::uint16_t lane : {0x17CD, 0x18DA, 0x19E7}) t->call(lane);
  EXPECT_EQ(t->dataByte(0x0207), 255);
  EXPECT_EQ(t->dataByte(0x0227), 255);  // the first completion: lamp 11
  EXPECT_EQ(t->dataWord(0x0248), 1);
  EXPECT_TRUE(t.blinking(11) && t.blinking(7));
}

TEST(GraveyardTest, APlayerRecordRoundTrips) {
  GraveyardUnderTest t;
  putDigits(*t.table, score, "000012345678");
  putDigits(*t.table, 0x01EE, "000000000042");
  t->setDataWord(0x01EC, 17);
  t->setDataWord(0x01EA, 20);
  t->dataByte(0x020C) = 2;
  t->lampOn(5);
  t->lampOn(27);
  t->savePlayer(67);  // player 2's record
  EXPECT_EQ(digitsAt(*t.table, 0x0D02 + 67), "000012345678");
  t->resetTable();
  t->lampOff(5);
  t->lampOff(27);
  t->dataByte(0x3CEA) = 2;
  t->restorePlayer();
  EXPECT_EQ(digitsAt(*t.table, score), "000012345678");
  EXPECT_EQ(digitsAt(*t.table, 0x01EE), "000000000042");
  EXPECT_EQ(t->dataWord(0x01EC), 17);
  EXPECT_EQ(t->dataWord(0x01EA), 20);
  EXPECT_TRUE(t.lit(5) && t.lit(27) && t.lit(31) && t.lit(32));
  EXPECT_FALSE(t.lit(33));
}

TEST(GraveyardTest, TheMatchDigitCountsDownWithSlowingStepsAndWraps) {
  GraveyardUnderTest t;
  // The delay list at D 0000: 1, 2, 3, then 1s (the first is read twice).
  for (std::uint16_t i = 0; i < 40; ++i) t->setDataWord(static_cast<std::uint16_t>(2 * i), i < 3 ? i + 1 : 1);
  t->call(0x07F4);
  EXPECT_EQ(t->dataWord(0x38FF), 0x08A4);
  const std::uint16_t first = t->dataWord(0x23D2);
  // The player's tens digit is the one the 36 steps end on.
  const auto last = static_cast<std::uint16_t>((first + 4) % 10);
  t->dataByte(0x23AA) = static_cast<std::uint8_t>(last + 55);
  std::vector<int> changes;
  std::uint16_t digit = first;
  for (int frame = 1; frame <= 200 && t->dataWord(0x38FF) == 0x08A4; ++frame) {
    t->displayTick();
    if (t->dataWord(0x23D2) == digit) continue;
    EXPECT_EQ(t->dataWord(0x23D2), digit == 0 ? 9 : digit - 1);
    digit = t->dataWord(0x23D2);
    changes.push_back(frame);
  }
  ASSERT_EQ(changes.size(), 36u);
  EXPECT_EQ((std::vector<int>{changes[0], changes[1], changes[2], changes[3], changes[4]}),
            (std::vector<int>{1, 2, 4, 7, 8}));
  EXPECT_EQ(digit, last);
  EXPECT_EQ(t->codeByte(0x08A3), 255);  // the player matched
  EXPECT_EQ(t->dataWord(0x38A8), 3);     // the flasher
}

TEST(GraveyardTest, TheLitLockHoldsTheBonusAndTheTimersPutOutTheirLamps) {
  GraveyardUnderTest t;
  t->call(0x2826);  // the ramp lock is lit for 2100 frames
  EXPECT_EQ(t->dataByte(0x025A), 255);
  EXPECT_TRUE(t.blinking(15) && t.blinking(25) && t.blinking(18));
  t->call(0x2506);  // the left hole collects it
  EXPECT_EQ(t->dataByte(0x025C), 255);  // the bonus is held
  EXPECT_EQ(t->dataByte(0x025D), 255);  // the ball is given back
  EXPECT_EQ(t->dataByte(0x025A), 0);
  EXPECT_TRUE(t.lit(15));
  EXPECT_EQ(t->DW<0x2EE0>(), 300);  // kicked out at the bottom
  // While the bonus is held the lock's time stands still; the timed shot's
  // lamps hurry at 90 frames (a fast blink beside the slow one) and go out
  // at 0, which stops the first of the two.
  t->clearBlinkTable();
  t->call(0x2FF7);
  EXPECT_EQ(t->dataWord(0x024D), 450);
  for (int frame = 0; frame < 360; ++frame) t->call(0x3189);
  EXPECT_EQ(t->dataWord(0x0257), 2100);
  EXPECT_EQ(t->dataWord(0x024D), 90);
  EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::graveyardBlinkTable, 19), (std::vector<int>{16, 1}));
  EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::graveyardBlinkTable, 17), (std::vector<int>{16, 1}));
  for (int frame = 0; frame < 90; ++frame) t->call(0x3189);
  EXPECT_EQ(t->dataByte(0x0222), 0);
  EXPECT_EQ(t->dataByte(0x0221), 0);
  EXPECT_FALSE(t.lit(19));
  EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::graveyardBlinkTable, 19), (std::vector<int>{1}));
  EXPECT_EQ(t->dataByte(0x0220), 255);  // lamp 24's timer runs 570
}

TEST(GraveyardTest, FlippersRotateTheUnlockedLampGroups) {
  GraveyardUnderTest t;
  t->dataByte(0x020A) = 0;
  t->dataByte(0x020B) = 255;  // the upper targets are locked
  t->lampOn(1);
  t->lampOff(2);
  t->lampOff(3);
  t->lampOn(4);
  t->dataByte(0x38A3) = 255;
  t->call(0x0F7E);
  EXPECT_TRUE(t.lit(3));
  EXPECT_FALSE(t.lit(1) || t.lit(2));
  EXPECT_TRUE(t.lit(4));
  EXPECT_EQ(t->dataByte(0x38A3), 0);
  t->call(0x0F7E);  // no new press: nothing
  EXPECT_TRUE(t.lit(3));
}

TEST(GraveyardTest, ADamagedPictureRecordEndsTheTableWithAMessage) {
  std::vector<std::uint8_t> program = test::graveyardProgram();
  GraveyardUnderTest t(program);
  t->setDataWord(0x1233 + 6, 0xFFFF);  // the width
  try {
    t->call(0x1784);
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "table 4: the picture record at 1233 is damaged");
  }
}

// The frame-ready Graveyard: F1 starts a game through the shared flow, the
// ball is served and the rules score while frames run.
TEST(GraveyardTest, AGameStartsAndPlaysFramesOnTheFrameReadyTable) {
  test::GraveyardInPlay t;
  t.frames(10);
  EXPECT_FALSE(t->inGame());
  t.press(0x3B);  // F1: one player
  t.frames(100);
  ASSERT_FALSE(t->stopped());
  EXPECT_TRUE(t->inGame());
  EXPECT_EQ(t->playerCount(), 1);
  EXPECT_EQ(t->ballNumber(), 1);
  EXPECT_EQ(t->dataByte(0x38E7), 255);  // the flippers work once the ball is served
  const std::uint8_t lane = t->dataByte(0x0211);
  EXPECT_TRUE(lane >= 1 && lane <= 3);
  t->call(0x1738);  // the ball leaves the shooter lane
  t->call(0x103E);  // a bank target
  t.frames(30);
  ASSERT_FALSE(t->stopped());
  EXPECT_EQ(t->dataByte(test::graveyardLamps + 20), 255);
  EXPECT_EQ(t->dataByte(0x023C), 0);  // its timer has put the hit back
  t->call(0x1C68);  // the upper hole with nothing waiting scores its record
  t.frames(30);
  ASSERT_FALSE(t->stopped());
  EXPECT_NE(digitsAt(*t.table, score), "000000000000");
}

// The frame-ready Graveyard played by tiltmania-tool run with a key script:
// a game of one player, the ball launched, the flippers worked (the program
// has no playfield: the ball flies off and the game stays on its first
// ball, the same way every time). Its rows
// place what "tiltmania-tool offsets" says the built-in maps lack for table
// 4, so a lack the report missed ends the run. The same run twice gives the
// same report.
TEST(GraveyardTest, AScriptedGameThroughTheRunnerIsPinned) {
  const std::string tool = test::shellQuote((test::binaryDir() / "tiltmania-tool").string());
  std::string report;
  ASSERT_EQ(test::runCommand(tool + " offsets", &report), 0) << report;
  std::vector<SharedOffset> lacks;
  const std::size_t from = report.find("table 4 (Graveyard)");
  ASSERT_NE(from, std::string::npos) << report;
  std::istringstream lines(report.substr(report.find('\n', from) + 1));
  for (std::string line; std::getline(lines, line) && line.starts_with("  ");) {
    // "  KIND WORDS XXXX"
    ASSERT_GE(line.size(), 8u) << line;
    const std::string kind = line.substr(2, line.size() - 7);
    const auto offset = static_cast<std::uint16_t>(std::stoul(line.substr(line.size() - 4), nullptr, 16));
    for (const OffsetKind k : {OffsetKind::data, OffsetKind::codeVariable, OffsetKind::routine, OffsetKind::segment}) {
      if (offsetKindWord(k) == kind) lacks.push_back({k, offset});
    }
  }
  ASSERT_FALSE(lacks.empty()) << report;
  const std::string rows = test::graveyardMapRows(lacks);
  test::TempDir dir;
  test::writeBytes(dir / "TABLE4.PRG",
                   test::graveyardForFrames(combineMaps(OffsetMaps::instance(), OffsetMaps(rows))));
  test::writeBytes(dir / "TABLE4.MOD", test::demoFile("TABLE4.MOD"));
  test::writeBytes(dir / "rows.txt", std::vector<std::uint8_t>(rows.begin(), rows.end()));
  const std::string script = "10 down f1\n11 up f1\n60 down plunger\n120 up plunger\n200 down left\n210 up left\n"
                             "300 down right\n310 up right\n";
  test::writeBytes(dir / "keys.txt", std::vector<std::uint8_t>(script.begin(), script.end()));
  const std::string command = tool + " run " +
                              test::shellQuote((dir / "TABLE4.PRG").string()) + " --table 4 --maps " +
                              test::shellQuote((dir / "rows.txt").string()) + " --keys " +
                              test::shellQuote((dir / "keys.txt").string()) + " --frames 600 --seed 7 2>&1";
  std::string first, second;
  ASSERT_EQ(test::runCommand(command, &first), 0) << first;
  ASSERT_EQ(test::runCommand(command, &second), 0) << second;
  EXPECT_EQ(first, second);
  for (const char* part : {"\"table\": 4, \"seed\": 7, \"frames\": 600, \"stopped\": false",
                           "\"ball\": {\"x\": 0, \"y\": -8723, \"level\": 1}",
                           "\"players\": 1, \"player\": 1, \"ball_number\": 1", "\"game_over\": false"}) {
    EXPECT_NE(first.find(part), std::string::npos) << part << " in " << first;
  }
}

}  // namespace
}  // namespace lumen
