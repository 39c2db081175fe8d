#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "tools/builders/demo_carnival.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// Carnival's demo table in a game: started and launched by keys, the
// flippers then held up, and the ball thrown from place to place at the
// playfield's shapes; every routine the table calls is noted with its frame,
// and every change of the ball's level.
class CarnivalGame {
 public:
  CarnivalGame() {
    table_.start();
    table_.engine().observeCalls([this](std::uint16_t routine) { calls_.push_back({table_.frames(), routine}); });
  }
  Engine& e() { return table_.engine(); }
  std::uint32_t frame() const { return table_.frames(); }
  int x() { return static_cast<std::int16_t>(e().dataWord(0x2EE0)); }
  int y() { return static_cast<std::int16_t>(e().dataWord(0x2EE2)); }
  int level() { return e().dataByte(0x331A) == 0 ? 0 : 1; }
  bool held() { return e().dataByte(0x2F2A) == 255; }

  // Plays frames until `done` says so (true) or `limit` frames have passed
  // (false).
  bool playUntil(const std::function<bool()>& done, int limit) {
    for (int i = 0; i < limit; ++i) {
      table_.run(keys_, 1);
      if (const int now = level(); now != levels_.back().second) levels_.push_back({frame(), now});
      lowest_ = std::min(lowest_, y());
      if (done()) return true;
    }
    return false;
  }
  bool playUntilCalled(std::uint16_t routine, int limit) {
    const std::uint32_t from = frame();
    return playUntil([this, routine, from] { return calledSince(routine, from); }, limit);
  }
  bool calledSince(std::uint16_t routine, std::uint32_t from) const {
    return std::any_of(calls_.begin(), calls_.end(), [&](const auto& c) { return c.first > from && c.second == routine; });
  }
  // The ball put at a corner position with a speed (1/1024 pixel a sub-step).
  void thrown(int atX, int atY, int vx, int vy) {
    e().putBall(static_cast<std::uint16_t>(atX), static_cast<std::uint16_t>(atY));
    e().dataByte(0x2F2A) = 0;
    e().setDataWord(0x2EEC, static_cast<std::uint16_t>(vx));
    e().setDataWord(0x2EEE, static_cast<std::uint16_t>(vy));
    lowest_ = 576;
  }
  // The ball dropped onto the left flipper, held up, where it waits.
  void park() { thrown(110, 440, 0, 0); }
  // The score record of the kicker that scored last (DW 239D).
  std::uint16_t kicker() { return e().dataWord(0x239D); }
  std::uint8_t wallMask(std::uint16_t offset) { return e().farByte(e().segment(0x3B74), offset); }
  std::vector<std::pair<std::uint32_t, int>> levelsSince(std::uint32_t from) const {
    std::vector<std::pair<std::uint32_t, int>> since;
    for (const auto& l : levels_) {
      if (l.first > from) since.push_back(l);
    }
    return since;
  }
  int lowestY() const { return lowest_; }
  std::string score() {
    std::string digits;
    for (std::uint16_t i = 0; i < 12; ++i) digits += static_cast<char>('0' + e().dataByte(static_cast<std::uint16_t>(0x45B6 + i)));
    return digits;
  }

 private:
  HeadlessTable table_{test::demoCarnivalGame(), test::demoFile("TABLE1.MOD"), defaultStart(0, 3)};
  std::vector<RecordingEvent> keys_ =
      parseKeyScript("10 down f1\n11 up f1\n100 down plunger\n140 up plunger\n145 down left\n145 down right\n");
  std::vector<std::pair<std::uint32_t, std::uint16_t>> calls_;
  std::vector<std::pair<std::uint32_t, int>> levels_{{0, 0}};
  int lowest_ = 576;
};

// Kicker score records as the playfield writes them.
constexpr std::uint16_t bumperRecord = 0x7C40, slingRecord = 0x7C50;

TEST(CarnivalPlayfield, AScriptedGamePassesThroughEveryMechanism) {
  CarnivalGame g;

  // The launch: up the shooter lane, out at its top, down through the
  // second top lane onto a bumper.
  ASSERT_TRUE(g.playUntilCalled(0x25C2, 200));
  ASSERT_TRUE(g.playUntilCalled(0x2264, 60));
  ASSERT_TRUE(g.playUntilCalled(0x272B, 60));
  ASSERT_TRUE(g.playUntilCalled(0x2BD1, 60)) << "a bumper";
  EXPECT_EQ(g.kicker(), bumperRecord);

  // The other three top lanes, dropped into from above: the four lamps lit
  // complete the lanes.
  for (const auto& [corner, routine] : {std::pair{109, 0x26CE}, std::pair{169, 0x2788}, std::pair{199, 0x27E5}}) {
    g.thrown(corner, 20, 0, 0);
    EXPECT_TRUE(g.playUntilCalled(static_cast<std::uint16_t>(routine), 60)) << std::hex << routine;
  }
  EXPECT_EQ(g.e().dataWord(0x009E), 1) << "lanes completed once";

  // The scoop with no award lit sends the ball to the pocket at the top
  // left; the rules lift it onto the ramps' level there, and the return
  // lane brings it back to the playfield above the left slingshot.
  std::uint32_t from = g.frame();
  g.thrown(242, 60, 0, 0);
  ASSERT_TRUE(g.playUntilCalled(0x1CDA, 60));
  EXPECT_EQ(g.x(), 15);
  EXPECT_EQ(g.y(), 47);
  ASSERT_TRUE(g.playUntil([&] { return g.level() == 1; }, 80)) << "tasks 1175 and 119F";
  EXPECT_EQ(g.frame(), from + 72) << "frames to the lift";
  ASSERT_TRUE(g.playUntil([&] { return g.level() == 0; }, 200));
  EXPECT_GT(g.y(), 370) << "at the lane's end";
  EXPECT_LT(g.x(), 100);
  EXPECT_EQ(g.levelsSince(from).size(), 2u);

  // The loop both ways round: up the left leg and down the right one, then
  // up the right and down the left. Each leg's zone acts only after the
  // other's.
  g.thrown(10, 240, 0, -5000);
  ASSERT_TRUE(g.playUntilCalled(0x16B6, 30));
  ASSERT_TRUE(g.playUntilCalled(0x18AF, 40));
  EXPECT_TRUE(g.playUntil([&] { return g.e().dataByte(0x3597) == 255; }, 20)) << "lamp 6 blinks, then is lit";
  g.thrown(60, 240, 0, -5000);
  ASSERT_TRUE(g.playUntilCalled(0x18AF, 30));
  ASSERT_TRUE(g.playUntilCalled(0x16B6, 40));
  EXPECT_EQ(g.e().dataByte(0x00C8), 1) << "one loop counted";

  // The spinner, passed on the right: it lights the scoop's award.
  g.thrown(240, 130, 0, 500);
  ASSERT_TRUE(g.playUntilCalled(0x134C, 40));
  EXPECT_EQ(g.e().dataByte(0x008E), 255);

  // The bank: each target hit from the left drops 20 frames later (its
  // patch cleared from the wall mask); the third completes the bank, and
  // 71 frames on all three rise again.
  struct Shot {
    int cornerY;
    std::uint16_t routine, flag, patch;
  };
  for (const Shot& s : {Shot{276, 0x13AE, 0x008B, 0x2B5A}, Shot{294, 0x142E, 0x008C, 0x2E2B}, Shot{312, 0x14AE, 0x008D, 0x30FC}}) {
    SCOPED_TRACE(s.routine);
    EXPECT_EQ(g.wallMask(s.patch), 0xFF);
    g.thrown(100, s.cornerY, 2000, -300);
    ASSERT_TRUE(g.playUntilCalled(s.routine, 30));
    EXPECT_EQ(g.e().dataByte(s.flag), 255);
    g.park();
    g.playUntil([] { return false; }, 21);
    EXPECT_EQ(g.wallMask(s.patch), 0x00) << "down";
  }
  ASSERT_TRUE(g.playUntil([&] { return g.wallMask(0x2B5A) == 0xFF; }, 80)) << "task 164B";
  for (const std::uint16_t patch : {std::uint16_t{0x2B5A}, std::uint16_t{0x2E2B}, std::uint16_t{0x30FC}}) EXPECT_EQ(g.wallMask(patch), 0xFF) << "raised";
  EXPECT_EQ(g.e().dataByte(0x008A), 1) << "one bank completed";

  // A slingshot kicks.
  g.thrown(60, 360, -800, 800);
  ASSERT_TRUE(g.playUntilCalled(0x2BD1, 40));
  EXPECT_EQ(g.kicker(), slingRecord);

  // The saucer on the right holds the ball and shoots it out down and left.
  g.thrown(257, 250, 0, 500);
  ASSERT_TRUE(g.playUntilCalled(0x2299, 40));
  EXPECT_TRUE(g.held());
  EXPECT_EQ(g.x(), 257);
  EXPECT_EQ(g.y(), 310);
  ASSERT_TRUE(g.playUntil([&] { return !g.held(); }, 250)) << "tasks 242A and 244C";
  g.playUntil([] { return false; }, 10);
  EXPECT_LT(g.x(), 250);
  EXPECT_GT(g.y(), 320);

  // The centre hole captures the ball onto the ramps' level at the foot of
  // the return lane, shoots it up the lane, and the lane brings it back.
  from = g.frame();
  g.thrown(94, 300, 0, 500);
  ASSERT_TRUE(g.playUntilCalled(0x1F92, 30));
  ASSERT_TRUE(g.playUntilCalled(0x2137, 5));
  EXPECT_EQ(g.level(), 1);
  EXPECT_TRUE(g.held());
  ASSERT_TRUE(g.playUntil([&] { return !g.held(); }, 160)) << "tasks 2137 and 218F";
  ASSERT_TRUE(g.playUntil([&] { return g.level() == 0; }, 300));
  EXPECT_LT(g.lowestY(), 120) << "up the lane";
  EXPECT_GT(g.y(), 370);
  EXPECT_EQ(g.levelsSince(from).size(), 2u);

  EXPECT_EQ(g.score(), "000000116160");
}

}  // namespace
}  // namespace lumen
