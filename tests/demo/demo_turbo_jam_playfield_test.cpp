// Turbo Jam's demo playfield played: the lap loop, the banks, the holes,
// the kickers, the banked track and the upper flipper, each reached by the
// ball and seen in the table's routines and variables.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "tables/flow.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_translation.h"

namespace lumen {
namespace {

// The demo Turbo Jam played from a key script: the first frame each of
// the rules' routines was reached and the score records of the kickers
// that scored.
class TurboJamPlayfieldTest : public ::testing::Test {
 protected:
  TurboJamPlayfieldTest()
      : table(std::make_unique<HeadlessTable>(test::demoTable(2), test::demoFile("TABLE2.MOD"), defaultStart(1, 1),
                                              test::TableTranslation::forTable(1).maps())),
        e(table->engine()) {
    table->start();
    e.observeCalls([this](std::uint16_t routine) {
      first.try_emplace(routine, table->frames());
      if (routine == kickerScored) kicks.insert(e.DW<0x239D>());
    });
  }
  void play(const std::vector<RecordingEvent>& events, std::uint32_t frames, const std::function<void()>& eachFrame = {}) {
    for (std::uint32_t f = 0; f < frames; ++f) {
      table->run(events, 1);
      if (eachFrame) eachFrame();
    }
  }
  bool reached(std::uint16_t routine) const { return first.contains(routine); }
  std::uint32_t at(std::uint16_t routine) const { return first.at(routine); }
  std::uint16_t ballX() { return e.DW<0x2EE0>(); }
  std::uint16_t ballY() { return e.DW<0x2EE2>(); }
  std::int16_t ballVy() { return static_cast<std::int16_t>(e.DW<0x2EEE>()); }
  // Record 2 of the flipper list: the upper flipper.
  std::uint16_t upperFlipperFrame() { return e.dataWord(static_cast<std::uint16_t>(e.at<0x6950>() + 2 * 60 + 30)); }

  static constexpr std::uint16_t kickerScored = 0x2512;
  std::unique_ptr<HeadlessTable> table;
  Engine& e;
  std::map<std::uint16_t, std::uint32_t> first;
  std::set<std::uint16_t> kicks;
};

// A game started, the ball launched and three shots of the left flipper:
// the launch runs the whole lap loop, the shots reach the three kinds of
// target, the release hole with its kick-out, the upper hole, the jam
// lane, the bumpers and the slingshots.
TEST_F(TurboJamPlayfieldTest, AScriptedBallPassesThroughEveryShapeOfTheField) {
  const auto events = parseKeyScript(
      "10 down f1\n12 up f1\n100 down plunger\n160 up plunger\n"
      "344 down left\n374 up left\n497 down left\n527 up left\n681 down left\n711 up left\n");
  std::set<std::pair<std::int16_t, std::int16_t>> slopes;
  std::uint32_t heldFrames = 0;
  play(events, 1100, [&] {
    if (e.dataByte(0x2D3A) != 255) slopes.emplace(static_cast<std::int16_t>(e.DW<0x2EF6>()), static_cast<std::int16_t>(e.DW<0x2EF4>()));
    if (reached(0x193E) && !reached(0x1A81)) {
      ++heldFrames;
      EXPECT_EQ(e.dataByte(0x2D3A), 255);
      EXPECT_EQ(std::make_pair(ballX(), ballY()), std::make_pair(std::uint16_t{256}, std::uint16_t{41}));
    }
  });
  // The launch: out of the shooter lane, along the top straight and down
  // the left one (the lap pair), past the lane hole's marker into it.
  const std::uint16_t launch[] = {0x11D1, 0x2158, 0x2231, 0x224E, 0x1EC5, 0x1D1F};
  for (std::size_t i = 0; i + 1 < std::size(launch); ++i) {
    ASSERT_TRUE(reached(launch[i]) && reached(launch[i + 1])) << std::hex << launch[i];
    EXPECT_LT(at(launch[i]), at(launch[i + 1])) << std::hex << launch[i];
  }
  EXPECT_LT(at(0x1D1F), 300u);
  // The top bank, the timed targets, the rail bank (all three: its reset
  // task runs), the holes, the jam lane.
  for (const std::uint16_t routine : {0x128E, 0x1FC0, 0x12E6, 0x133E, 0x1396, 0x14D9, 0x193E, 0x1C04, 0x1EC6}) {
    EXPECT_TRUE(reached(routine)) << std::hex << routine;
  }
  // The release hole holds the ball at the kick-out for its delay, then
  // shoots it; the kick-out's path crosses the upper hole.
  EXPECT_EQ(at(0x1A81) - at(0x193E), 20u);
  EXPECT_EQ(heldFrames, 20u);
  EXPECT_LT(at(0x1A81), at(0x1C04));
  // Kicks from the bumpers (material 7) and the slingshots (material 3),
  // each scoring its own record.
  const test::TableTranslation& layout = test::TableTranslation::forTable(1);
  EXPECT_EQ(kicks, (std::set<std::uint16_t>{layout.data(0x7C40), layout.data(0x7C50)}));
  // The banked track's slopes beside the field's.
  EXPECT_EQ(slopes, (std::set<std::pair<std::int16_t, std::int16_t>>{{0, 16}, {0, 8}, {-3, 14}, {-4, 12}}));
  // Laps: the launch's two and the flipper's orbit's, the first counting
  // twice; the display's text shows the count.
  EXPECT_EQ(e.dataWord(0x0056), 5);
  EXPECT_EQ(e.dataByte(0x19B5), 42);
  EXPECT_EQ(e.dataByte(0x19B6), 42);
  EXPECT_EQ(e.dataByte(0x19B7), 55 + 5);
  EXPECT_EQ(table->flow()->scoreText(1), "747610");
}

// The third flipper record answers to the right flipper keys: held, it
// swings up to its last frame and strikes a ball lying on it up the field
// into the top bank; released, it falls back.
TEST_F(TurboJamPlayfieldTest, TheUpperFlipperSwingsAndStrikesTheBall) {
  auto events = parseKeyScript("10 down f1\n12 up f1\n100 down plunger\n160 up plunger\n");
  play(events, 300);
  ASSERT_EQ(upperFlipperFrame(), 0);
  // The ball dropped onto the flipper's blade, left to settle there.
  e.putBall(250, 300);
  play({}, 14);
  EXPECT_GT(ballX(), 236);
  EXPECT_GT(ballY(), 308);
  EXPECT_LT(ballY(), 320);
  first.clear();
  table->key(2, true);  // right Shift
  std::int16_t fastest = 0;
  std::uint16_t highestFrame = 0;
  play({}, 12, [&] {
    fastest = std::min(fastest, ballVy());
    highestFrame = std::max(highestFrame, upperFlipperFrame());
  });
  EXPECT_EQ(highestFrame, 11);
  EXPECT_LT(fastest, -4000) << "the ball is struck up the field";
  EXPECT_LT(ballY(), 120);
  table->key(2, false);
  play({}, 30);
  EXPECT_EQ(upperFlipperFrame(), 0);
  // Straight up into the top bank's right target.
  EXPECT_TRUE(reached(0x128E));
}

// The same ball's third shot a little earlier goes up the jam lane: past
// its marker to the lane hole at its top, which lights the lane's stage
// lamp and completes a stage.
TEST_F(TurboJamPlayfieldTest, AShotUpTheJamLaneReachesTheLaneHoleAfterItsMarker) {
  const auto events = parseKeyScript(
      "10 down f1\n12 up f1\n100 down plunger\n160 up plunger\n"
      "344 down left\n374 up left\n497 down left\n527 up left\n651 down left\n681 up left\n");
  std::uint32_t laneHole = 0;
  play(events, 650);
  e.observeCalls([&](std::uint16_t routine) {
    first.try_emplace(routine, table->frames());
    if (routine == 0x1D1F && laneHole == 0) {
      laneHole = table->frames();
      EXPECT_EQ(e.dataWord(0x331C), 0x1EC6) << "the zone passed before";
    }
  });
  play(events, 60);
  ASSERT_NE(laneHole, 0u);
  EXPECT_LT(at(0x1EC6), laneHole);
  EXPECT_EQ(e.dataByte(0x3633), 255);  // lamp 22, the lane's stage lamp
  // With the lap pair's two conditions (the orbit came round within the
  // pair's window) the lane's completes the first stage: lamp 56.
  EXPECT_EQ(e.dataWord(0x108B), 1);
  EXPECT_EQ(e.dataByte(0x3655), 255);
  EXPECT_EQ(e.dataWord(0x1081), 0);
  EXPECT_TRUE(reached(0x1EC7));
}

}  // namespace
}  // namespace lumen
