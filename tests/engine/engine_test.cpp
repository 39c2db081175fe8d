#include "engine/engine.h"

#include <gtest/gtest.h>

#include "base/data_error.h"
#include "physics/slope_zones.h"
#include "tests/engine/stand_ins.h"
#include "tests/support/test_support.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::TableBuilder;
using test::TableUnderTest;

TEST(EngineTest, CallsBoundRoutinesAndNamesMissingOnes) {
  TableUnderTest t(TableBuilder(0).build());
  EXPECT_NO_THROW(t->call(0x69FC));  // the free slot does nothing
  int runs = 0;
  t->bindOwn(0x1234, [&] { ++runs; });
  t->bindOwn(0x1234, [&] { runs += 10; });  // binding again replaces
  t->call(0x1234);
  EXPECT_EQ(runs, 10);
  try {
    t->call(0xBEEF);
    FAIL();
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "table 1: the routine at beef is not written yet");
  }
}

TEST(EngineTest, ASequenceThatNeverWaitsEndsTheTable) {
  TableUnderTest t(TableBuilder(0).build());
  // A jump instruction (2CF1) whose target is itself.
  t->setDataWord(0x7000, 0x2CF1);
  t->setDataWord(0x7002, 0x7000);
  try {
    t->runSequence(0x7000);
    FAIL();
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "table 1: the routine at 2cf1 is reached without end");
  }
  // The table can go on after the error is caught.
  int runs = 0;
  t->bindOwn(0x1234, [&] { ++runs; });
  t->call(0x1234);
  EXPECT_EQ(runs, 1);
}

TEST(EngineTest, BorrowedPartsThatAreMissingEndTheTable) {
  Engine engine(TableBuilder(0).build(), 0);
  try {
    engine.toggleMusic();
    FAIL();
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "table 1: the table music is not written yet");
  }
  EXPECT_THROW(engine.start({}, nullptr), DataError);
}

TEST(EngineTest, AnotherTableNeedsAPlaceForEveryRoutineItBinds) {
  // Until the maps hold every row of the release, the other tables cannot
  // bind the shared routines: the table ends with the translation error.
  try {
    Engine engine(TableBuilder(1).build(), 1);
    FAIL();
  } catch (const DataError& e) {
    EXPECT_EQ(std::string(e.what()).rfind("table 2: no place known for Carnival's ", 0), 0u) << e.what();
  }
}

TEST(EngineTest, TheOffsetsToolListsWhatTheOtherTablesLack) {
  std::string output;
  ASSERT_EQ(test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) + " offsets", &output), 0);
  EXPECT_NE(output.find("table 2 (Turbo Jam): "), std::string::npos);
  EXPECT_NE(output.find("table 4 (Graveyard): "), std::string::npos);
  // Variables the kernel uses: 2F0B has no row, 2F0A has one.
  EXPECT_NE(output.find("\n  data 2f0b\n"), std::string::npos);
  EXPECT_EQ(output.find("\n  data 2f0a\n"), std::string::npos);
  EXPECT_NE(output.find("\n  routine 4d92\n"), std::string::npos);  // bound by the display
  EXPECT_NE(output.find("\n  segment 7194\n"), std::string::npos);  // a mask of the slope zones
}

TEST(EngineTest, CountToWrapsAroundItsLimit) {
  TableUnderTest t(TableBuilder(0).build());
  t->setDataWord(0x3616, 3);
  EXPECT_TRUE(t->countTo(0x3616, 3));
  EXPECT_EQ(t->dataWord(0x3616), 0);
  t->setDataWord(0x3616, 2);
  EXPECT_FALSE(t->countTo(0x3616, 3));
  EXPECT_EQ(t->dataWord(0x3616), 3);
}

class TaskTest : public ::testing::Test {
 protected:
  TaskTest() : t(test::carnivalForFrames().build()) {}
  std::uint16_t slot(int i) { return t->dataWord(static_cast<std::uint16_t>(0x331B + 2 * i)); }
  TableUnderTest t;
  std::vector<std::string> ran;
};

TEST_F(TaskTest, ATaskStartedByAnotherRunsInTheNextFrameUnlessMarked) {
  t->bindOwn(0x0100, [&] {
    ran.push_back("starter");
    t->startTask(0x0200);
    t->endTask();
  });
  t->bindOwn(0x0200, [&] {
    ran.push_back("started");
    t->endTask();
  });
  t->startTask(0x0100);
  EXPECT_EQ(t->dataWord(0x337F), 1);
  t->runTasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"starter"}));
  t->runTasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"starter", "started"}));
  EXPECT_EQ(t->dataWord(0x337F), 0);
  EXPECT_EQ(slot(0), 0x69FC);
  EXPECT_EQ(slot(1), 0x69FC);

  // With the mark target set, the later slot runs in the same pass.
  ran.clear();
  t->bindOwn(0x0100, [&] {
    ran.push_back("starter");
    t->setMarkTarget(true);
    t->startTask(0x0200);
    t->setMarkTarget(false);
  });
  t->startTask(0x0100);
  t->runTasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"starter", "started"}));
}

TEST_F(TaskTest, AMarkedTaskInAnEarlierSlotRunsInARepeatPass) {
  t->setDataWord(0x331B + 2, 0x0100);  // the starter sits in slot 1, slot 0 is free
  t->setDataWord(0x337F, 1);
  t->bindOwn(0x0100, [&] {
    ran.push_back("starter");
    t->setMarkTarget(true);
    t->startTask(0x0200);
    t->setMarkTarget(false);
    t->endTask();
  });
  t->bindOwn(0x0200, [&] {
    ran.push_back("started");
    t->endTask();
  });
  t->runTasks();
  EXPECT_EQ(ran, (std::vector<std::string>{"starter", "started"}));
  EXPECT_EQ(t->dataWord(0x337F), 0);
}

TEST_F(TaskTest, AFullTaskTableStopsTheTable) {
  for (int i = 0; i < 50; ++i) t->startTask(0x0300);
  EXPECT_FALSE(t->stopped());
  const auto before = t->dataSegment();
  t->startTask(0x0300);
  EXPECT_TRUE(t->stopped());
  EXPECT_EQ(t->dataSegment(), before);
}

TEST(SlopeZonesTest, CellsWithWallsTakeTheZoneOfANeighbour) {
  TableBuilder b(0);
  // Level 0: bit 0 at paragraph 4114, bit 1 at 3B74, bit 2 at 7194.
  b.farByte(0x7194, 0, 0x13).farByte(0x7194, 1, 0x05).farByte(0x7194, 2, 0x07).farByte(0x7194, 3, 0x09);
  b.farByte(0x3B74, 0, 0x40).farByte(0x4114, 1, 0x80);  // walls in cells 0 and 1
  b.farByte(0x7194, 5, 0x0B);
  b.farByte(0x3B74, 4, 0xFF).farByte(0x4114, 5, 0xFF).farByte(0x3B74, 6, 0x01);  // 4, 5, 6 walls: 5 keeps 255
  // The last cell may take the byte after the mask.
  b.farByte(0x3B74, 23039, 0xFF).farByte(0x3B74, 23038, 0xFF).farByte(0x7194, 23040, 0x0C);
  Engine engine(b.build(), 0);
  const auto& zones = engine.slopeZones(0);
  ASSERT_EQ(zones.size(), maskBytes);
  EXPECT_EQ(zones[0], 255);   // cells 0 and 1 have walls, there is no cell before
  EXPECT_EQ(zones[1], 0x07);  // from the cell after
  EXPECT_EQ(zones[2], 0x07);  // its own (the cell before has a wall)
  EXPECT_EQ(zones[3], 0x07);  // the cell before comes first
  EXPECT_EQ(zones[5], 255);
  EXPECT_EQ(zones[23039], 0x0C);
  EXPECT_EQ(engine.slopeZones(1)[100], 0);
}

}  // namespace
}  // namespace lumen
