// Carnival's playfield in the demo folder, played by keys alone: a game
// whose keys the tests' player presses (the plunger when the ball waits in
// the shooter lane, a flipper when the ball comes down to it, each after a
// delay drawn from a seeded generator) passes through every mechanism of the
// table, which the table's routines, the ball's level, the wall mask and the
// table's variables show. No mechanism needs the ball placed by hand.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "demo/demo_player.h"
#include "engine/engine.h"
#include "replay/headless_table.h"
#include "tools/builders/demo_carnival.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// Where Carnival's playfield has its shooter lane and flippers.
constexpr test::PlayerField carnivalField{292, 520, 60, 140, 145, 230, 440, 40, 500};

// The routines the playfield's shapes call, by name.
struct Mechanism {
  const char* name;
  std::uint16_t routine;
};
constexpr std::array<Mechanism, 17> mechanisms{{{"shooter", 0x25C2},
                                                {"exit", 0x2264},
                                                {"lane1", 0x26CE},
                                                {"lane2", 0x272B},
                                                {"lane3", 0x2788},
                                                {"lane4", 0x27E5},
                                                {"kicker", 0x2BD1},
                                                {"loopLeft", 0x16B6},
                                                {"loopRight", 0x18AF},
                                                {"spinner", 0x134C},
                                                {"target1", 0x13AE},
                                                {"target2", 0x142E},
                                                {"target3", 0x14AE},
                                                {"scoop", 0x1CDA},
                                                {"saucer", 0x2299},
                                                {"hole", 0x1F92},
                                                {"holeLift", 0x2137}}};
constexpr std::uint16_t loopLeft = 0x16B6, loopRight = 0x18AF, scoop = 0x1CDA, saucer = 0x2299, hole = 0x1F92, kicker = 0x2BD1;
// The bank's targets: each one's routine and its patch in the wall mask.
constexpr std::array<std::pair<std::uint16_t, std::uint16_t>, 3> bank{{{0x13AE, 0x2B5A}, {0x142E, 0x2E2B}, {0x14AE, 0x30FC}}};
// Kicker score records as the playfield writes them.
constexpr std::uint16_t bumperRecord = 0x7C40, slingRecord = 0x7C50;

// One seeded game played to a frame, with what the table did on the way:
// every routine called with its frame (and the kicker's record), every
// change of the ball's level, every target's patch dropped from the wall
// mask or raised again, and where the ball was at the end of the frame of
// each hole's call.
struct Game {
  struct Call {
    std::uint32_t frame;
    std::uint16_t routine;
  };
  struct Ball {
    std::uint32_t frame;
    std::uint16_t routine;
    int x, y;
    bool held;
  };
  std::vector<Call> calls;
  std::set<std::uint16_t> kickers;
  using Level = std::tuple<std::uint32_t, int, int, int>;  // frame, level, the ball's x and y
  std::vector<Level> levels;
  std::vector<std::uint32_t> releases;  // frames the ball was let go (shooter lane, holes)
  std::vector<std::tuple<std::uint32_t, int, bool>> patches;  // frame, target, down
  std::vector<Ball> holes;
  std::uint16_t lanesCompleted = 0;
  std::uint8_t loops = 0;
  std::string score;

  // The first call of each mechanism reached, "name@frame", in the order
  // of `mechanisms`.
  std::string reached() const {
    std::string out;
    for (const Mechanism& m : mechanisms) {
      const auto it = std::find_if(calls.begin(), calls.end(), [&](const Call& c) { return c.routine == m.routine; });
      if (it != calls.end()) out += std::string(out.empty() ? "" : " ") + m.name + "@" + std::to_string(it->frame);
    }
    return out;
  }
  // The loop's legs passed one after the other within 40 frames: up the
  // left and down the right, and the other way round.
  std::pair<int, int> loopsEachWay() const {
    int leftFirst = 0, rightFirst = 0;
    const Call* last = nullptr;
    for (const Call& c : calls) {
      if (c.routine != loopLeft && c.routine != loopRight) continue;
      if (last != nullptr && last->routine != c.routine && c.frame - last->frame < 40) ++(c.routine == loopRight ? leftFirst : rightFirst);
      last = &c;
    }
    return {leftFirst, rightFirst};
  }
  bool calledWithin(std::uint16_t routine, std::uint32_t from, std::uint32_t to) const {
    return std::any_of(calls.begin(), calls.end(), [&](const Call& c) { return c.routine == routine && c.frame >= from && c.frame <= to; });
  }
};

Game play(unsigned seed, std::uint32_t frames) {
  HeadlessTable table{test::demoCarnivalGame(), test::demoFile("TABLE1.MOD"), defaultStart(0, 3)};
  Engine& e = table.engine();
  Game g;
  std::uint32_t frame = 0;
  std::vector<std::uint16_t> holesNow;
  e.observeCalls([&](std::uint16_t routine) {
    g.calls.push_back({frame, routine});
    if (routine == kicker) g.kickers.insert(e.dataWord(0x239D));
    if (routine == scoop || routine == saucer || routine == hole) holesNow.push_back(routine);
  });
  table.start();
  test::DemoPlayer player(seed, carnivalField);
  const auto level = [&] { return e.dataByte(0x331A) == 0 ? 0 : 1; };
  const auto down = [&](int i) { return e.farByte(e.segment(0x3B74), bank[static_cast<std::size_t>(i)].second) == 0; };
  std::array<bool, 3> wasDown{};
  int wasLevel = 0;
  bool wasHeld = false;
  for (; frame < frames; ++frame) {
    table.run(player.keys(frame, e), 1);
    const int x = static_cast<std::int16_t>(e.dataWord(0x2EE0)), y = static_cast<std::int16_t>(e.dataWord(0x2EE2));
    const bool held = e.dataByte(0x2F2A) == 255;
    for (const std::uint16_t routine : holesNow) g.holes.push_back({frame, routine, x, y, held});
    holesNow.clear();
    if (level() != wasLevel) g.levels.push_back({frame, wasLevel = level(), x, y});
    if (wasHeld && !held) g.releases.push_back(frame);
    wasHeld = held;
    for (int i = 0; i < 3; ++i) {
      if (down(i) != wasDown[static_cast<std::size_t>(i)]) g.patches.emplace_back(frame, i, wasDown[static_cast<std::size_t>(i)] = down(i));
    }
  }
  g.lanesCompleted = e.dataWord(0x009E);
  g.loops = e.dataByte(0x00C8);
  for (std::uint16_t i = 0; i < 12; ++i) g.score += static_cast<char>('0' + e.dataByte(static_cast<std::uint16_t>(0x45B6 + i)));
  return g;
}

TEST(CarnivalPlayfield, AKeyGamePassesThroughEveryMechanism) {
  // Seed 151 reaches every mechanism within 7480 frames: of 700 seeds
  // tried, the only one whose game also completes the lanes and goes round
  // the loop both ways.
  const Game g = play(151, 7480);
  EXPECT_EQ(g.reached(),
            "shooter@286 exit@316 lane1@3603 lane2@3784 lane3@390 lane4@7471 kicker@407 loopLeft@2194 loopRight@2959 spinner@1175 "
            "target1@1800 target2@2288 target3@1884 scoop@2401 saucer@632 hole@6381 holeLift@6381");
  EXPECT_EQ(g.kickers, (std::set<std::uint16_t>{bumperRecord, slingRecord})) << "a bumper and a slingshot";
  EXPECT_EQ(g.lanesCompleted, 1) << "the four top lanes lit";
  EXPECT_EQ(g.loopsEachWay(), (std::pair{2, 1}));
  EXPECT_EQ(g.loops, 1) << "one loop counted";
  EXPECT_EQ(g.score, "000000504630");

  // The bank: each target drops 20 frames after it is hit; the third
  // completes the bank, and 71 frames on all three rise again (task 164B).
  using Patch = std::tuple<std::uint32_t, int, bool>;
  ASSERT_GE(g.patches.size(), 6u);
  EXPECT_EQ(std::vector<Patch>(g.patches.begin(), g.patches.begin() + 6),
            (std::vector<Patch>{{1820, 0, true}, {1904, 2, true}, {2308, 1, true}, {2359, 0, false}, {2359, 1, false}, {2359, 2, false}}));
  for (const auto& [frame, target, down] : g.patches) {
    if (down) {
      EXPECT_TRUE(g.calledWithin(bank[static_cast<std::size_t>(target)].first, frame - 20, frame - 20)) << frame;
    }
  }

  // The holes: the saucer holds the ball where it sits, the scoop sends it
  // to the pocket at the top left, the centre hole holds it on the ramps'
  // level at the foot of the return lane.
  for (const Game::Ball& b : g.holes) {
    SCOPED_TRACE(b.frame);
    const auto at = std::tuple(b.x, b.y, b.held);
    if (b.routine == saucer) {
      EXPECT_EQ(at, std::tuple(257, 310, true));
    } else if (b.routine == scoop) {
      EXPECT_EQ(at, std::tuple(15, 47, false));
    } else {
      EXPECT_EQ(at, std::tuple(3, 253, true));
    }
    if (b.held) {
      EXPECT_TRUE(std::any_of(g.releases.begin(), g.releases.end(), [&](std::uint32_t r) { return r > b.frame && r < b.frame + 250; })) << "let go";
    }
  }
  // Let go: from the shooter lane at the start, by the saucer (113 frames
  // on), by the centre hole up the return lane (130 frames on), and from
  // the shooter lane after each ball lost.
  EXPECT_EQ(g.releases, (std::vector<std::uint32_t>{91, 745, 1024, 1301, 2837, 3150, 3426, 6511, 6738}));

  // The level changes: up onto the ramps' level after a scoop (the rules
  // lift the ball in the pocket) or at the centre hole's capture, and down
  // again at the return lane's end above the left slingshot.
  EXPECT_EQ(g.levels, (std::vector<Game::Level>{{2502, 1, 15, 47},
                                                 {2557, 0, 45, 395},
                                                 {5978, 1, 15, 47},
                                                 {6034, 0, 45, 396},
                                                 {6381, 1, 3, 253},
                                                 {6606, 0, 50, 408},
                                                 {7369, 1, 15, 47},
                                                 {7425, 0, 45, 395}}));
  for (const auto& [frame, level, x, y] : g.levels) {
    SCOPED_TRACE(frame);
    if (level == 1) {
      EXPECT_TRUE(g.calledWithin(scoop, frame - 101, frame - 101) || g.calledWithin(hole, frame, frame)) << "101 frames after a scoop, or at the hole";
    } else {
      EXPECT_GT(y, 370);
      EXPECT_LT(x, 100);
    }
  }
}

}  // namespace
}  // namespace lumen
