#include "tables/turbo_jam.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/data_error.h"
#include "tables/tables.h"
#include "tests/tables/carnival_under_test.h"
#include "tests/tables/turbo_jam_under_test.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::digitsAt;
using test::putDigits;
using test::TurboJamUnderTest;

constexpr std::uint16_t score = 0x464D;
constexpr std::uint16_t bonus = 0x3361;
constexpr std::uint16_t jackpot = 0x096A;

// Three display cells as text: digits, '*' for the blank cell.
std::string cells(TurboJamUnderTest& t, std::uint16_t at) {
  std::string shown;
  for (std::uint16_t i = 0; i < 3; ++i) {
    const std::uint8_t c = t->dataByte(static_cast<std::uint16_t>(at + i));
    shown.push_back(c == 42 ? '*' : static_cast<char>('0' + c - 55));
  }
  return shown;
}

TEST(TurboJamTest, TheBuiltInMapsSayWhatTheyLack) {
  try {
    makeTable(1, test::TableBuilder(1).build());
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("table 2: no place known for Carnival's"), std::string::npos) << e.what();
  }
  EXPECT_NE(dynamic_cast<TurboJam*>(makeTable(1, test::turboJamProgram(), test::turboJamMaps()).get()), nullptr);
}

TEST(TurboJamTest, ANewBallFindsTheTableReset) {
  TurboJamUnderTest t;
  EXPECT_EQ(t->dataWord(0x10A5), 30);  // next lap milestone
  EXPECT_EQ(t->dataWord(0x10A3), 40);  // lap record target
  EXPECT_EQ(t->dataByte(0x095D), 1);   // multiplier
  for (const std::uint16_t x : {0x2047, 0x2062, 0x2058}) EXPECT_EQ(t->dataByte(x), 56) << x;
  EXPECT_EQ(digitsAt(*t.table, jackpot), "000000000050");  // the new game put the jackpot at its base
}

// The laps counted through one zone of the pair (the other's window never
// open): the first lap counts twice; 10 starts mode B, 20 lights the extra
// ball; the milestone every 20 from 30 lights lamp 5 and is shown in the
// ten laps before it; the lap record from 40 is shown from ten laps before.
TEST(TurboJamTest, LapsCountMilestonesAndTheLapRecord) {
  TurboJamUnderTest t;
  struct Step {
    std::uint16_t laps, milestone, lapRecord;
    const char *count, *milestoneShown, *recordShown;
    bool modeB, lamp1, lamp5;
  };
  // nullptr: the text is not written yet.
  const Step steps[] = {
      {2, 30, 40, "**2", nullptr, nullptr, false, false, false},
      {9, 30, 40, "**9", nullptr, nullptr, false, false, false},
      {10, 30, 40, "*10", nullptr, nullptr, true, false, false},
      {20, 30, 40, "*20", nullptr, nullptr, true, true, false},
      {21, 30, 40, "*21", "*30", nullptr, true, true, false},
      {29, 30, 40, "*29", "*30", nullptr, true, true, false},
      {30, 50, 40, "*30", "*30", "*40", true, true, true},
      {40, 50, 60, "*40", "*30", "*60", true, true, true},
      {41, 50, 60, "*41", "*50", "*60", true, true, true},
      {100, 110, 120, "100", "*90", "120", true, true, true},
  };
  int passes = 0;
  for (const Step& s : steps) {
    while (t->dataWord(0x0056) < s.laps) {
      t->call(0x2231);
      ++passes;
    }
    SCOPED_TRACE(s.laps);
    EXPECT_EQ(t->dataWord(0x0056), s.laps);
    EXPECT_EQ(passes + 1, s.laps);  // only the first counts twice
    const std::string value = std::to_string(3 * s.laps);  // the lap value, 3 a lap
    EXPECT_EQ(digitsAt(*t.table, 0x0058), std::string(12 - value.size(), '0') + value);
    EXPECT_EQ(t->dataWord(0x10A5), s.milestone);
    EXPECT_EQ(t->dataWord(0x10A3), s.lapRecord);
    EXPECT_EQ(cells(t, 0x19B5), s.count);
    if (s.milestoneShown != nullptr) {
      EXPECT_EQ(cells(t, 0x1924), s.milestoneShown);
    }
    if (s.recordShown != nullptr) {
      EXPECT_EQ(cells(t, 0x1937), s.recordShown);
    }
    EXPECT_EQ(t->dataByte(0x10A7) == 255, s.modeB);
    EXPECT_EQ(t.lit(1), s.lamp1);
    EXPECT_EQ(t.lit(5), s.lamp5);
  }
}

TEST(TurboJamTest, StepLap0WrapsTo65536LapsInTheBonus) {
  TurboJamUnderTest t;
  // Step 26C8 adds the lap bonus (4 a lap) DW 0056 times, 65536 times at 0.
  for (const auto& [laps, expected] : std::vector<std::pair<std::uint16_t, const char*>>{
           {3, "000000000012"}, {0, "000000262144"}}) {
    t->setDataWord(0x0056, laps);
    putDigits(*t.table, bonus, "000000000000");
    t->call(0x26C8);
    EXPECT_EQ(digitsAt(*t.table, bonus), expected) << laps;
    EXPECT_EQ(digitsAt(*t.table, 0x0064), expected) << laps;
  }
}

// Passing the second zone of the pair while the first's window is open
// steps the ten-lamp ladder up to its limit and lights two stage
// conditions; the tenth step lights the release lamp 9 and the jackpot lamp
// 15 for 1200 frames.
TEST(TurboJamTest, TheLapPairStepsTheTenLampLadderUpToItsLimit) {
  TurboJamUnderTest t;
  t->call(0x2231);
  EXPECT_EQ(t->dataWord(0x107D), 390);
  t->call(0x224E);  // the limit is 0: no step
  EXPECT_EQ(t->dataWord(0x1079), 0);
  EXPECT_EQ(t->dataWord(0x107D), 0);
  EXPECT_EQ(t->dataWord(0x1081), 255);
  EXPECT_EQ(t->dataWord(0x1083), 255);
  t->setDataWord(0x107B, 10);
  for (std::uint16_t step = 1; step <= 11; ++step) {
    t->call(step % 2 != 0 ? 0x2231 : 0x224E);
    EXPECT_EQ(t->dataWord(0x1079), step < 10 ? step : 10) << step;
  }
  for (std::uint16_t n = 32; n <= 41; ++n) EXPECT_TRUE(t.lit(n)) << n;
  EXPECT_TRUE(t.lit(9));
  EXPECT_TRUE(t.lit(15));
  EXPECT_EQ(t->dataWord(0x1075), 1200);
  // The two blink half a turn apart.
  EXPECT_EQ((t.blink(9).first + 15) % 30, t.blink(15).first);
  for (int i = 0; i < 1200; ++i) t->call(0x241A);
  EXPECT_FALSE(t.lit(15));
  EXPECT_FALSE(t.blinking(15));
  EXPECT_TRUE(t.lit(9));
}

// Each bank target lights its lamp, blinking for 10 frames; a target hit
// again while its flag is set does nothing. The third lamp completes the
// bank: the jackpot grows, the bank lamp lights, and 40 frames later the
// bank's lamps and flags are clear again.
TEST(TurboJamTest, ABankOfThreeTargetsCompletesAndResets) {
  TurboJamUnderTest t;
  t->call(0x11DE);
  EXPECT_TRUE(t.lit(16));
  EXPECT_EQ(t->dataByte(0x1067), 255);
  EXPECT_EQ(t.blink(16), std::make_pair(0, 1));
  EXPECT_EQ(digitsAt(*t.table, score), "000000000010");
  EXPECT_EQ(digitsAt(*t.table, bonus), "000000000005");
  t->call(0x11DE);  // the flag is set: nothing
  EXPECT_EQ(digitsAt(*t.table, score), "000000000010");
  t.taskFrames(11);
  EXPECT_FALSE(t.blinking(16));
  EXPECT_EQ(t->dataByte(0x1067), 0);  // may be hit again
  EXPECT_TRUE(t.lit(16));
  t->call(0x1236);
  t->call(0x128E);
  EXPECT_EQ(t->dataByte(0x1068), 255);
  EXPECT_EQ(t->dataByte(0x1069), 255);
  EXPECT_TRUE(t.lit(24));
  EXPECT_TRUE(t.blinking(24));
  EXPECT_EQ(digitsAt(*t.table, jackpot), "000000000060");  // grown by D 03D0, 10 here
  t.taskFrames(41);
  for (std::uint16_t n = 16; n <= 18; ++n) {
    EXPECT_FALSE(t.lit(n)) << n;
    EXPECT_FALSE(t.blinking(static_cast<std::uint8_t>(n))) << n;
  }
  for (std::uint16_t x = 0x1067; x <= 0x1069; ++x) EXPECT_EQ(t->dataByte(x), 0) << x;
  EXPECT_TRUE(t.lit(24));
  EXPECT_FALSE(t.blinking(24));
}

// The four stage lamps (22 to 25) lit by the lane hole, the upper hole and
// the two banks complete a stage: the ten-lamp ladder's limit grows by two
// (its next two lamps blink half a turn apart), the six-lamp ladder steps,
// and the four lamps blink and go out.
TEST(TurboJamTest, FourStageLampsExtendTheLaddersAndClear) {
  TurboJamUnderTest t;
  t->setDataWord(0x331C, 0x1EC6);
  t->call(0x1D1F);
  EXPECT_TRUE(t.lit(22));
  t->call(0x1C04);
  EXPECT_TRUE(t.lit(23));
  for (const std::uint16_t target : {0x11DE, 0x1236, 0x128E}) t->call(target);
  EXPECT_TRUE(t.lit(24));
  t->clearBlinkTable();
  t->dataByte(0x007A) = 7;
  for (const std::uint16_t target : {0x12E6, 0x133E, 0x1396}) t->call(target);
  for (std::uint16_t n = 22; n <= 25; ++n) {
    EXPECT_FALSE(t.lit(n)) << n;
    EXPECT_EQ(t.blink(static_cast<std::uint8_t>(n)), std::make_pair(0, 2)) << n;
  }
  EXPECT_EQ(t->dataWord(0x107B), 2);
  EXPECT_EQ(t.blink(32), std::make_pair(7, 15));
  EXPECT_EQ(t.blink(33), std::make_pair(22, 15));
  EXPECT_EQ(t->dataWord(0x1087), 1);
  EXPECT_TRUE(t.lit(26));
  t.taskFrames(46);
  for (std::uint16_t n = 22; n <= 25; ++n) EXPECT_FALSE(t.blinking(static_cast<std::uint8_t>(n))) << n;
}

// The sixth stage flashes the six-lamp ladder for 30 frames; then it clears
// and lights lamp 2 (the bonus hold at the release hole).
TEST(TurboJamTest, TheSixLampLadderFlashesAndLightsTheBonusHold) {
  TurboJamUnderTest t;
  t->setDataWord(0x1087, 5);
  for (std::uint16_t n = 23; n <= 25; ++n) t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + n)) = 255;
  t->setDataWord(0x331C, 0x1EC6);
  t->call(0x1D1F);
  EXPECT_EQ(t->dataWord(0x1089), 30);
  EXPECT_TRUE(t.blinking(31));
  for (int i = 0; i < 30; ++i) t->call(0x241A);
  EXPECT_EQ(t->dataWord(0x1087), 0);
  for (std::uint16_t n = 26; n <= 31; ++n) EXPECT_FALSE(t.blinking(static_cast<std::uint8_t>(n))) << n;
  EXPECT_TRUE(t.lit(2));
  EXPECT_TRUE(t.blinking(2));
}

// A timed target lights and blinks for 20 frames, in which it cannot be hit
// again; the three lit together award a multiplier (lamp 4 at the upper
// hole) and lock the group for 40 frames, after which they go out.
TEST(TurboJamTest, TheTimedTargetsAwardTheMultiplierAndLock) {
  TurboJamUnderTest t;
  t->call(0x1EE3);
  EXPECT_TRUE(t.lit(8));
  EXPECT_EQ(t->dataWord(0x106D), 20);
  EXPECT_EQ(t.blink(8), std::make_pair(0, 1));
  const int before = t.records();
  t->call(0x1EE3);  // its timer runs: nothing
  EXPECT_EQ(t.records(), before);
  for (int i = 0; i < 20; ++i) t->call(0x241A);
  EXPECT_FALSE(t.blinking(8));
  EXPECT_TRUE(t.lit(8));
  t->call(0x1F4F);
  t->call(0x1FC0);
  EXPECT_EQ(t->dataByte(0x1077), 1);
  EXPECT_TRUE(t.lit(4));
  EXPECT_EQ(t.blink(4), std::make_pair(0, 10));
  EXPECT_EQ(t->dataWord(0x1073), 40);
  EXPECT_EQ(t->dataWord(0x1071), 0);  // the group completed: no timer
  t->call(0x1EE3);  // locked: no second award, the target only blinks again
  EXPECT_EQ(t->dataByte(0x1077), 1);
  EXPECT_EQ(t->dataWord(0x106D), 20);
  t->dataByte(0x3353) = 255;  // a flipper press while locked leaves their timers
  t->call(0x109E);
  EXPECT_EQ(t->dataWord(0x106F), 20);
  for (int i = 0; i < 40; ++i) t->call(0x241A);
  EXPECT_EQ(t->dataWord(0x1073), 0);
  for (std::uint16_t n = 6; n <= 8; ++n) {
    EXPECT_FALSE(t.lit(n)) << n;
    EXPECT_FALSE(t.blinking(static_cast<std::uint8_t>(n))) << n;
  }
}

TEST(TurboJamTest, NoMoreThanEightMultiplierAwardsWait) {
  TurboJamUnderTest t;
  t->dataByte(0x1077) = 3;
  t->dataByte(0x1078) = 5;
  for (std::uint16_t n = 6; n <= 8; ++n) t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + n)) = 255;
  t->call(0x1EE3);  // a target whose lamp is lit still completes the group
  EXPECT_EQ(t->dataByte(0x1077), 3);
  EXPECT_EQ(t->dataWord(0x1073), 40);
}

// Each multiplier award at the upper hole raises the multiplier and takes
// the next step of the ladder, lamps 42 to 48 (records 087D + 28 i); the
// eighth and every later award score the last record, 0941, and show lamp
// 49. The step records score 100 times the step's number here.
TEST(TurboJamTest, TheMultiplierLadderStopsAtLamp49) {
  TurboJamUnderTest t;
  for (int award = 1; award <= 10; ++award) {
    SCOPED_TRACE(award);
    t->dataByte(0x1077) = 1;
    t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + 4)) = 255;
    t->clearBlinkTable();
    const int before = t.records();
    t->call(0x1C04);
    const int step = award < 8 ? award : 8;
    EXPECT_EQ((t.records() - before) / 100, step);
    EXPECT_EQ(t->dataByte(static_cast<std::uint16_t>(0x3647 + step - 1)), 255);
    EXPECT_EQ(t->dataByte(0x095D), 1 + award);
    EXPECT_EQ(t->dataByte(0x1078), award);
    EXPECT_EQ(t->dataByte(0x1077), 0);
    EXPECT_FALSE(t.lit(4));
  }
  EXPECT_EQ(t->dataByte(0x2047), 56 + 10);
  // At the end of the ball the bonus is multiplied (step 2602); a
  // multiplier of 0 leaves it as it is.
  for (const auto& [multiplier, expected] : std::vector<std::pair<std::uint8_t, const char*>>{
           {3, "000000000450"}, {1, "000000000150"}, {0, "000000000150"}}) {
    putDigits(*t.table, bonus, "000000000150");
    t->dataByte(0x095D) = multiplier;
    t->call(0x2602);
    EXPECT_EQ(digitsAt(*t.table, bonus), expected) << int{multiplier};
    EXPECT_EQ(t->dataByte(0x1DD1), 55 + multiplier);
  }
}

// Step 0711 starts the shared match with Turbo Jam's step delay of 11
// frames, written as two words (the second, at 07E3, clears 07E4 too), and
// the match's length from the constant of Carnival's routine 0866.
TEST(TurboJamTest, TheMatchTakesTurboJamsDelayAndLength) {
  TurboJamUnderTest t;
  t->codeByte(0x07E4) = 0x77;
  t->setCodeWord(static_cast<std::uint16_t>(t->R<0x0866>() + 1), 4);
  t->call(0x0711);
  EXPECT_EQ(t->codeWord(0x07E0), 11);
  EXPECT_EQ(t->codeWord(0x07E2), 11);
  EXPECT_EQ(t->codeByte(0x07E4), 0);
  EXPECT_EQ(t->DW<0x33E7>(), t->R<0x089F>());  // the draw runs
  EXPECT_EQ(t->matchLength(), 4);
  EXPECT_EQ(t->nextMatchDigit(7), 7);
}

// The hole behind the lanes, entered from lane 1EC6, collects the jackpot
// when lamp 15 is lit (the jackpot back at its base, the release lamp 3
// lit for 1200 frames); from lane 1EC5 it collects the extra ball of lamp 1.
TEST(TurboJamTest, TheLaneHoleCollectsTheJackpotAndTheExtraBall) {
  TurboJamUnderTest t;
  t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + 15)) = 255;
  t->setDataWord(0x331C, 0x1EC6);
  t->call(0x1D1F);
  // The jackpot of 50 grew by 2 before it was collected (with its record,
  // 1), by 2 after.
  EXPECT_EQ(digitsAt(*t.table, jackpot), "000000000052");
  EXPECT_EQ(digitsAt(*t.table, score), "000000000053");
  EXPECT_FALSE(t.lit(15));
  EXPECT_TRUE(t.lit(3));
  EXPECT_TRUE(t.blinking(3));
  t.taskFrames(1201);
  EXPECT_FALSE(t.lit(3));
  EXPECT_FALSE(t->hasExtraBall());
  t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + 1)) = 255;
  t->setDataWord(0x331C, 0x1EC5);
  t->call(0x1D1F);
  EXPECT_TRUE(t->hasExtraBall());
  EXPECT_TRUE(t.lit(55));
  EXPECT_FALSE(t.lit(1));
  // After any other zone the hole does nothing.
  t->setDataWord(0x331C, 0x2231);
  const std::vector<std::uint8_t> data = t->dataSegment();
  t->call(0x1D1F);
  EXPECT_TRUE(t->dataSegment() == data);
}

// The stage award (both lap-pair conditions and the lane hole) lights the
// next stage lamp 56 to 67 (by the count's low byte), and a bonus lamp on
// every odd one; the lap's
// record follows the stage count up to 0721 + 29 x 11.
TEST(TurboJamTest, StagesLightUpTo67AndSetTheLapRecord) {
  TurboJamUnderTest t;
  struct Case {
    std::uint16_t stages, lamp, bonusLamps;
  };
  for (const Case c : {Case{0, 56, 0}, Case{1, 57, 1}, Case{10, 66, 0}, Case{11, 67, 1}, Case{12, 67, 0},
                       Case{0x0105, 61, 1}}) {  // the lamp from the count's low byte
    SCOPED_TRACE(c.stages);
    t->setDataWord(0x108B, c.stages);
    t->setDataWord(0x10A1, 0);
    t->dataByte(test::turboJamLamps + 68) = 0;
    t->setDataWord(0x1081, 255);
    t->setDataWord(0x1083, 255);
    t->setDataWord(0x331C, 0x1EC6);
    t->clearBlinkTable();
    t->call(0x1D1F);
    EXPECT_EQ(t->dataWord(0x108B), c.stages + 1);
    EXPECT_EQ(t->dataWord(0x1085), 0);
    EXPECT_EQ(t->dataWord(0x10A1), c.bonusLamps);
    EXPECT_EQ(t.lit(68), c.bonusLamps != 0);
    EXPECT_EQ(t.lit(c.lamp), c.lamp < 67);  // from 67 on the lamp is only shown
  }
  // The lap's record by the stage count: here the only one with a bonus.
  for (const auto& [stages, step] : std::vector<std::pair<std::uint16_t, int>>{{0, 0}, {5, 5}, {11, 11}, {40, 11}}) {
    SCOPED_TRACE(stages);
    t->setDataWord(0x108B, stages);
    putDigits(*t.table, bonus, "000000000000");
    const auto lastBonusDigit = static_cast<std::uint16_t>(0x0721 + 29 * step + 25);
    t->dataByte(lastBonusDigit) = 1;
    t->call(0x2231);
    t->dataByte(lastBonusDigit) = 0;
    EXPECT_EQ(digitsAt(*t.table, bonus), "000000000001");
  }
}

// A group of lamps that stops blinking and blinks anew stops them all
// first: the freed entries go to the group in its order.
TEST(TurboJamTest, TheTopBankStopsAllItsLampsBeforeTheyBlink) {
  TurboJamUnderTest t;
  t->clearBlinkTable();
  for (std::uint16_t lamp = 51; lamp <= 54; ++lamp) t->lampOn(lamp);
  t->blinkLamp(52, 0, 8);
  t->lampOn(11);
  t->call(0x1C04);  // lights lamp 50: the bank is complete
  std::vector<std::uint16_t> entries;
  for (std::uint8_t lamp = 50; lamp <= 54; ++lamp) {
    entries.push_back(test::blinkEntry(*t.table, test::turboJamBlinkTable, lamp).value_or(0));
  }
  for (std::size_t i = 1; i < entries.size(); ++i) EXPECT_LT(entries[i - 1], entries[i]) << i;
  EXPECT_EQ(test::blinkHalfPeriods(*t.table, test::turboJamBlinkTable, 52), (std::vector<int>{1}));
}

// The release hole by its lamps: what it collects, how long it holds the
// ball, and which task kicks it out.
TEST(TurboJamTest, TheReleaseHoleCollectsItsLampsAndHoldsTheBall) {
  struct Case {
    const char* name;
    std::vector<std::uint16_t> lamps;
    bool modeRuns;
    std::uint16_t delay;
    bool ladderCleared, bonusHeld, awardFlag;
  };
  const Case cases[] = {
      {"nothing lit", {}, false, 20, false, false, false},
      {"a mode runs", {}, true, 80, false, false, false},
      {"lamp 3", {3}, false, 20, false, false, true},
      {"lamps 3 and 9", {3, 9}, false, 150, false, false, false},
      {"lamp 9 (mode A starts)", {9}, false, 80, true, false, false},
      {"lamp 2", {2}, false, 20, false, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TurboJamUnderTest t;
    for (const std::uint16_t n : c.lamps) t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + n)) = 255;
    t->dataByte(0x33AA) = c.modeRuns ? 255 : 0;
    t->setDataWord(0x1079, 4);
    t->call(0x193E);
    EXPECT_EQ(t->releaseDelay(), c.delay);
    EXPECT_FALSE(t.lit(3));
    EXPECT_EQ(t->dataWord(0x1079) == 0, c.ladderCleared);
    EXPECT_EQ(t->dataByte(0x10A8) == 255, c.ladderCleared);  // mode A starts with the cleared ladder
    EXPECT_EQ(t->dataByte(0x10AA) == 255, c.bonusHeld);
    EXPECT_EQ(t->dataByte(0x33BF) == 255, c.awardFlag);
    // The ball is held until the delay has passed, then shot out in the
    // same frame.
    t.taskFrames(c.delay);
    EXPECT_EQ(t->dataByte(0x2D3A), 255);
    t.taskFrames(1);
    EXPECT_EQ(t->dataByte(0x2D3A), 0);
    EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2CFC)), -2100);
    EXPECT_EQ(t->dataWord(0x2CFE), 800);
  }
}

TEST(TurboJamTest, WhileBlockedTheReleaseHoleStartsNoTask) {
  TurboJamUnderTest t;
  t->dataByte(0x10A9) = 255;
  const std::uint16_t tasks = t->DW<0x337F>();
  t->call(0x193E);
  EXPECT_EQ(t->DW<0x337F>(), tasks);
}

// A mode asked for while another runs waits in its task until that one
// ends (the countdown display's rule, or step 06F6), or gives up when the
// ball drains.
TEST(TurboJamTest, AModeWaitsForTheOtherToEnd) {
  TurboJamUnderTest t;
  t->setDataWord(0x107B, 4);
  t->setDataWord(0x331C, 0x1EC6);
  t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + 9)) = 255;
  t->call(0x193E);  // lamp 9: the ladder is cleared and mode A starts
  EXPECT_EQ(t->dataByte(0x10A8), 255);
  EXPECT_EQ(t->dataByte(0x33AA), 255);
  while (t->dataWord(0x0056) < 10) t->call(0x2231);  // the tenth lap asks for mode B
  EXPECT_EQ(t->dataByte(0x10A7), 0);
  t.taskFrames(5);
  EXPECT_EQ(t->dataByte(0x10A7), 0);
  // The countdown shows "*0": the mode ends, and mode B follows.
  t->dataByte(0x378A) = 42;
  t->dataByte(0x378B) = 55;
  t->call(0x2711);
  EXPECT_EQ(t->dataByte(0x10A8), 0);
  EXPECT_EQ(t.log.count("playSong 0aa1"), 1u);
  t->dataByte(0x33AA) = 0;  // step 06F6 at the end of the mode's sequence
  t.taskFrames(1);
  EXPECT_EQ(t->dataByte(0x10A7), 255);
  EXPECT_EQ(t->dataByte(0x33AA), 255);
  EXPECT_EQ(t.log.count("playSong 0aa7"), 1u);
  // A mode A asked for now waits, and gives up when the ball drains.
  t->call(0x0602);
  t->call(0x0175);
  t->dataByte(0x33AA) = 255;
  const std::uint16_t tasks = t->DW<0x337F>();
  t.taskFrames(1);
  EXPECT_EQ(t->DW<0x337F>(), tasks - 1);
  EXPECT_EQ(t->dataByte(0x10A8), 0);
}

// A player's laps, ladders and lamps go into their record and come back on
// their next ball; the stage lamps in progress do not, and the two awards
// the modes grow are read from the record, never stored.
TEST(TurboJamTest, APlayersRecordKeepsLapsLaddersAndLamps) {
  TurboJamUnderTest t;
  putDigits(*t.table, score, "000000123456");
  putDigits(*t.table, 0x0058, "000000000042");
  t->setDataWord(0x0056, 14);
  t->setDataWord(0x10A5, 50);
  t->setDataWord(0x108B, 14);  // past the last stage lamp
  t->setDataWord(0x1087, 3);
  t->setDataWord(0x1079, 3);
  t->setDataWord(0x107B, 6);
  t->setDataWord(0x10A1, 2);
  for (const std::uint16_t n : {9, 22, 23, 11, 50, 51}) t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + n)) = 255;
  putDigits(*t.table, 0x1373, "000000000777");
  t->savePlayer(92);  // player 2's record
  const std::uint16_t record2 = 0x00B3 + 92;
  EXPECT_EQ(digitsAt(*t.table, static_cast<std::uint16_t>(record2 + 0x0103 - 0x00B3)), "000000000000");
  putDigits(*t.table, static_cast<std::uint16_t>(record2 + 0x0103 - 0x00B3), "000000000005");
  t->resetTable();
  t->clearBlinkTable();
  for (std::uint16_t n = 1; n <= 67; ++n) t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + n)) = 0;
  t->dataByte(0x007A) = 4;
  t->dataByte(0x37B1) = 2;
  t->restorePlayer();
  EXPECT_EQ(digitsAt(*t.table, score), "000000123456");
  EXPECT_EQ(digitsAt(*t.table, 0x0058), "000000000042");
  EXPECT_EQ(digitsAt(*t.table, 0x1373), "000000000005");
  for (const auto& [word, value] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
           {0x0056, 14}, {0x10A5, 50}, {0x10A3, 40}, {0x108B, 14}, {0x1087, 3}, {0x1079, 3}, {0x107B, 6}, {0x10A1, 2}}) {
    EXPECT_EQ(t->dataWord(word), value) << word;
  }
  EXPECT_TRUE(t.lit(9));
  EXPECT_EQ(t.blink(9), std::make_pair(19, 15));
  EXPECT_FALSE(t.lit(22));
  EXPECT_FALSE(t.lit(23));
  EXPECT_TRUE(t.lit(11));
  EXPECT_EQ(t.blink(11), std::make_pair(0, 15));
  EXPECT_EQ(t.blink(50), std::make_pair(4, 15));
  EXPECT_EQ(t.blink(51), std::make_pair(19, 15));
  for (std::uint16_t n = 26; n <= 31; ++n) EXPECT_EQ(t.lit(n), n < 29) << n;
  for (std::uint16_t n = 32; n <= 41; ++n) {
    EXPECT_EQ(t.lit(n), n < 35) << n;
    EXPECT_EQ(t.blinking(static_cast<std::uint8_t>(n)), n >= 35 && n < 38) << n;
  }
  EXPECT_EQ(t.blink(35), std::make_pair(19, 15));
  EXPECT_EQ(t.blink(36), std::make_pair(4, 15));
  for (std::uint16_t n = 56; n <= 67; ++n) EXPECT_TRUE(t.lit(n)) << n;
}

// A damaged record (counts past the ladders' lamps) lights only the ladders'
// own lamps and leaves the rest of the table alone.
TEST(TurboJamTest, ADamagedRecordLightsOnlyTheLaddersLamps) {
  TurboJamUnderTest t;
  for (const auto& [field, value] : std::vector<std::pair<std::uint16_t, std::uint16_t>>{
           {0x00DB, 0xFFFF}, {0x00E1, 0xFFF0}, {0x00E3, 0x8000}}) {
    t->setDataWord(field, value);
  }
  t->dataByte(0x1DD1) = 0x33;
  t->restorePlayer();
  EXPECT_EQ(t->dataWord(0x1079), 0xFFF0);  // restored as stored
  for (std::uint16_t n = 26; n <= 41; ++n) EXPECT_TRUE(t.lit(n)) << n;
  for (const std::uint16_t n : {25, 42, 43, 55}) EXPECT_FALSE(t.lit(n)) << n;
  EXPECT_EQ(t->dataByte(0x1DD1), 0x33);
}

// A flipper press turns the lamps of each bank (and of the timed targets
// while unlocked) one place on and clears the banks' hit flags.
TEST(TurboJamTest, AFlipperPressRotatesTheBanks) {
  TurboJamUnderTest t;
  const auto set = [&](std::uint16_t n, bool on) {
    t->dataByte(static_cast<std::uint16_t>(test::turboJamLamps + n)) = on ? 255 : 0;
  };
  set(16, true);
  set(20, true);
  set(21, true);
  set(7, true);
  t->setDataWord(0x106F, 12);
  t->dataByte(0x1067) = 255;
  t->dataByte(0x3353) = 255;
  t->call(0x109E);
  EXPECT_EQ(t->dataByte(0x3353), 0);
  const std::vector<bool> expected{false, false, true, true, true, false, true, false, false};
  const std::vector<std::uint16_t> lamps{16, 17, 18, 19, 20, 21, 6, 7, 8};
  for (std::size_t i = 0; i < lamps.size(); ++i) EXPECT_EQ(t.lit(lamps[i]), expected[i]) << lamps[i];
  EXPECT_EQ(t->dataByte(0x1067), 0);
  EXPECT_EQ(t->dataWord(0x106F), 0);
  // Without a press nothing turns.
  t->call(0x109E);
  EXPECT_TRUE(t.lit(18));
}

TEST(TurboJamTest, TheShooterLaneStartsTheBallOnlyFromItsOwnZone) {
  TurboJamUnderTest t;
  t->dataByte(0x33AB) = 255;
  t->setDataWord(0x331C, 0x2231);
  t->call(0x2158);
  EXPECT_EQ(t->dataByte(0x33AB), 255);
  t->setDataWord(0x331C, 0x11D1);
  t->call(0x2158);
  EXPECT_EQ(t->dataByte(0x33AB), 0);
  EXPECT_EQ(t->dataByte(0x2119), 1);
  EXPECT_EQ(t.log.count("playSong 0a44"), 1u);
}

}  // namespace
}  // namespace lumen
