#include "replay/headless_table.h"

#include <gtest/gtest.h>

#include <string>

#include "data/sha256.h"
#include "engine/engine.h"
#include "replay/key_script.h"
#include "tests/engine/stand_ins.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

// A Carnival program and the demo folder's music, with the ball physics and
// the routines of the game flow stood in for, started in attract mode with
// the players keys open.
class HeadlessTableTest : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessTable> make(std::uint64_t seed = 7) {
    auto table = std::make_unique<HeadlessTable>(std::make_unique<Engine>(test::carnivalForFrames().build(), 0),
                                                 test::demoFile("TABLE1.MOD"), defaultStart(0, seed));
    table->engine().attachPhysics(std::make_unique<test::PhysicsDouble>(log));
    test::bindStandIns(table->engine(), log);
    table->start();
    table->engine().dataByte(0x33E3) = 255;
    return table;
  }
  test::CallLog log;
};

TEST_F(HeadlessTableTest, KeysReachTheKernelBeforeTheirFrame) {
  auto table = make();
  Engine& engine = table->engine();
  const auto events = parseKeyScript(
      "2 down left\n"
      "3 up left\n"
      "10 down f1\n"  // one player: a game starts
      "11 up f1\n"
      "30 down plunger\n"
      "40 up plunger\n");
  table->run(events, 2);
  EXPECT_EQ(engine.dataByte(0x2F28) & 2, 0);
  table->run(events, 1);  // frame 2 gets the left flipper key
  EXPECT_EQ(engine.dataByte(0x2F28) & 2, 2);
  table->run(events, 1);
  EXPECT_EQ(engine.dataByte(0x2F28) & 2, 0);
  table->run(events, 10);
  EXPECT_EQ(engine.dataByte(0x3713), 0) << "F1 starts a game";
  EXPECT_EQ(engine.dataByte(0x3716), 1);
  table->run(events, 16);  // up to frame 30: the plunger not yet pulled
  EXPECT_EQ(engine.dataByte(0x354F), 0);
  table->run(events, 1);
  EXPECT_EQ(engine.dataWord(0x23A7), 0x5E0D) << "Down is the extended key 0xE0 0x50";
  EXPECT_EQ(engine.dataByte(0x354F), 255);
  table->run(events, 10);
  EXPECT_EQ(engine.dataWord(0x23A7), 0x5E6A);
  EXPECT_EQ(engine.dataByte(0x354F), 0);
  EXPECT_EQ(table->frames(), 41u);

  // The table's own recording holds the keys at the frames they came before.
  EXPECT_EQ(std::vector<RecordingEvent>(table->recording().events.begin(), table->recording().events.end()), events);
  EXPECT_EQ(table->recording().frames, 41u);
  EXPECT_EQ(table->recording().seed, 7u);
}

TEST_F(HeadlessTableTest, WhilePausedOnlyEscapeAndPReachTheTable) {
  auto table = make();
  Engine& engine = table->engine();
  table->run(parseKeyScript("0 down f1\n1 up f1\n"), 5);
  table->key(45, true);  // P pauses the game
  table->run({}, 1);
  ASSERT_EQ(engine.pauseState(), 1);
  table->key(1, true);  // the left flipper's press goes to the pause menu
  EXPECT_EQ(engine.dataByte(0x2F28) & 2, 0);
  table->key(1, false);
  table->key(13, true);  // Escape asks whether to quit
  table->run({}, 1);
  EXPECT_EQ(engine.pauseState(), 2);
}

TEST_F(HeadlessTableTest, TheSameKeysAndSeedGiveTheSameTable) {
  const auto events = parseKeyScript("5 down f1\n6 up f1\n20 down plunger\n50 up plunger\n60 down right\n");
  auto first = make();
  auto second = make();
  first->run(events, 200);
  second->run(events, 120);
  second->run(events, 80);
  EXPECT_EQ(sha256Hex(first->engine().dataSegment()), sha256Hex(second->engine().dataSegment()));
  EXPECT_EQ(first->recording(), second->recording());
}

// The demo folder's own table, played whole: its ball physics, game flow
// and rules.
class DemoTableTest : public ::testing::Test {
 protected:
  void SetUp() override {
    table = std::make_unique<HeadlessTable>(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"),
                                            defaultStart(0, 1994));
    table->start();
    table->run({}, 1);
  }
  std::unique_ptr<HeadlessTable> table;
};

TEST_F(DemoTableTest, ThePlungerLaunchesTheBallAndItDrains) {
  Engine& engine = table->engine();
  const auto events = parseKeyScript("10 down f1\n11 up f1\n60 down plunger\n120 up plunger\n");
  table->run(events, 119);
  ASSERT_EQ(engine.dataByte(0x3713), 0) << "F1 starts a game";
  const std::int16_t restingY = static_cast<std::int16_t>(engine.dataWord(0x2EE2));
  std::int16_t highest = restingY;
  bool drained = false;
  for (int frame = 120; frame < 120 + 60 * 120 && !drained; ++frame) {
    table->run(events, 1);
    highest = std::min(highest, static_cast<std::int16_t>(engine.dataWord(0x2EE2)));
    drained = engine.dataByte(0x33CE) == 255;
  }
  EXPECT_LT(highest, restingY - 100) << "the ball leaves the plunger lane";
  EXPECT_TRUE(drained) << "with no flipper touched the ball drains within two minutes";
}

TEST_F(DemoTableTest, TwoRunsWithTheSameKeysAreTheSame) {
  const auto events = parseKeyScript("10 down f1\n11 up f1\n60 down plunger\n120 up plunger\n300 down left\n");
  HeadlessTable again(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), defaultStart(0, 1994));
  again.start();
  again.run({}, 1);
  table->run(events, 1200);
  again.run(events, 1200);
  EXPECT_EQ(sha256Hex(table->engine().dataSegment()), sha256Hex(again.engine().dataSegment()));
  EXPECT_EQ(table->recording(), again.recording());
}

}  // namespace
}  // namespace lumen
