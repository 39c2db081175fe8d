#include "tables/graveyard.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <vector>
#include <string>

#include "data/data_error.h"
#include "engine/shared_offsets.h"
#include "tables/tables.h"
#include "tests/engine/stand_ins.h"
#include "tests/tables/carnival_under_test.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::digitsAt;
using test::putDigits;

constexpr std::uint16_t score = 0x4BA4;
constexpr std::uint16_t bonus = 0x38B1;
constexpr std::uint16_t lampStates = 0x3B6D;
constexpr std::uint16_t nothing = 0x5A78;  // Graveyard's handler that does nothing

// The maps of this test's Graveyard program: the known rows, and for every
// other Carnival offset the shared code names, the place this program gives
// it. Carnival's variables that the rows do not place lie 8000 further (the
// blink table right below the lamp states, as in Carnival), the routines
// from C000 on, the code variables 8000 further, the segments where
// Carnival has them.
std::shared_ptr<const OffsetMaps> graveyardMaps() {
  auto maps = std::make_shared<OffsetMaps>(offsetMapRows);
  std::uint16_t nextRoutine = 0xC000;
  for (const SharedOffset& o : sharedOffsets()) {
    if (maps->lookup(o.kind, 3, o.offset)) continue;
    switch (o.kind) {
      case OffsetKind::data: maps->dataMap[2][o.offset] = static_cast<std::uint16_t>(o.offset + 0x8000); break;
      case OffsetKind::codeVariable:
        maps->codeVariableMap[2][o.offset] = static_cast<std::uint16_t>(o.offset + 0x8000);
        break;
      case OffsetKind::routine:
        maps->routineMap[2][o.offset] = nextRoutine;
        nextRoutine = static_cast<std::uint16_t>(nextRoutine + 4);
        break;
      case OffsetKind::segment: maps->commonMap[2][o.offset] = o.offset; break;
    }
  }
  maps->dataMap[2][0x3555] = lampStates - 0x3C;
  // Graveyard's own match stands where Carnival's set-up and draw are.
  maps->routineMap[2][0x07FA] = 0x07F4;
  maps->routineMap[2][0x089F] = 0x08A4;
  return maps;
}

// A score record with a song (28 bytes): amounts and a sequence.
void scoreRecordAt(test::TableBuilder& b, std::uint16_t at, std::uint8_t scoreDigit, std::uint16_t sequence) {
  b.dataWord(at, 0x7F00);
  b.data(static_cast<std::uint16_t>(at + 2 + 11), scoreDigit);
  b.dataWord(static_cast<std::uint16_t>(at + 26), sequence);
}

// Graveyard's program of this test: the rules' score records (each adds 1
// to the score and starts a sequence that does nothing), the game data's amounts and the picture records.
std::vector<std::uint8_t> graveyardProgram() {
  test::TableBuilder b(3);
  b.dataWord(0x7000, nothing);  // a sequence that does nothing
  for (const std::uint16_t r : {0x033D, 0x0376, 0x048F, 0x04AB, 0x04C7, 0x0537, 0x0553, 0x056F, 0x058C, 0x05A8, 0x05C4,
                                0x05E0, 0x0618, 0x0634, 0x0650, 0x066C, 0x0688, 0x06A4, 0x06C0, 0x06DC, 0x06F8, 0x0714,
                                0x0730, 0x074C, 0x0768, 0x0784, 0x07A0, 0x07BC, 0x07D8, 0x07F4, 0x0810, 0x082C, 0x0848,
                                0x0864, 0x0880}) {
    scoreRecordAt(b, r, 1, 0x7000);
  }
  b.data(0x089C + 11, 1);   // the ramp value grows by 1
  b.data(0x08A8 + 11, 5);   // each ramp is worth 5 in the bonus
  b.data(0x02A5 + 11, 7);   // the hole's base value
  b.data(0x00EE + 11, 2);   // the jackpots' start
  // The scoop ladder: step k lights lamp 31 + k, calls nothing, scores 05E0.
  for (std::uint16_t k = 0; k < 8; ++k) {
    const auto step = static_cast<std::uint16_t>(0x0305 + 7 * k);
    b.data(step, static_cast<std::uint8_t>(31 + k));
    b.dataWord(static_cast<std::uint16_t>(step + 1), nothing);
    b.dataWord(static_cast<std::uint16_t>(step + 3), 0x05E0);
    b.dataWord(static_cast<std::uint16_t>(step + 5), 0x0376);
  }
  return b.build();
}

// A Graveyard on the test program with stand-in songs and sound, the
// lamps' colour queue empty and the player record size in its place.
struct GraveyardUnderTest {
  test::CallLog log;
  test::SoundDouble sound{log};
  std::unique_ptr<Graveyard> table;

  GraveyardUnderTest() : table(std::make_unique<Graveyard>(graveyardProgram(), graveyardMaps())) {
    table->attachSongs(std::make_unique<test::SongsDouble>(log));
    table->setSoundDriver(&sound);
    table->seedRandom(1994);
    table->setCodeWord(static_cast<std::uint16_t>(table->R<0x05D4>() + 1), 67);
    table->setDW<0x3314>(table->at<0x2F2C>());
    table->setCodeWord(static_cast<std::uint16_t>(table->R<0x5B2A>() + 1), 50);
    for (std::uint16_t i = 0; i < 50; ++i) {
      table->setDataWord(static_cast<std::uint16_t>(table->at<0x331B>() + 2 * i), table->R<0x69FC>());
    }
    table->dataByte(0x3CEA) = 1;  // the first player
    table->dataByte(0x3CE6) = 1;
    table->resetTable();
  }
  Graveyard* operator->() { return table.get(); }
  bool lit(std::uint16_t lamp) { return table->dataByte(static_cast<std::uint16_t>(lampStates + lamp)) == 255; }
  bool blinking(std::uint8_t lamp) {
    for (std::uint16_t e = 0; e < 15; ++e) {
      if (table->dataByte(static_cast<std::uint16_t>(lampStates - 0x3C + 4 * e)) == lamp) return true;
    }
    return false;
  }
  std::size_t sequencesStarted() { return log.count("playSong 7f00"); }
};

TEST(GraveyardTest, TheBuiltInMapsSayWhatTheyLack) {
  try {
    makeTable(3, test::TableBuilder(3).build());
    FAIL() << "no error";
  } catch (const DataError& e) {
    EXPECT_NE(std::string(e.what()).find("table 4: no place known for Carnival's"), std::string::npos) << e.what();
  }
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

}  // namespace
}  // namespace lumen
