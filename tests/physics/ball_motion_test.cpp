#include <gtest/gtest.h>

#include <random>

#include "base/data_error.h"
#include "physics/ball_motion.h"
#include "physics/probe_ring.h"
#include "tests/physics/physics_table.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::PhysicsTable;
using test::TableBuilder;

constexpr std::uint8_t space = 0x39, down = 0x50, slowBall = 4;

// Marks the wall pixel that probe n of a ball at (x, y) tests.
void wallAtProbe(TableBuilder& b, int x, int y, int n, int material = 6) {
  b.materialPixel(0, x + 7 + probes[static_cast<std::size_t>(n)].dx, y + 7 + probes[static_cast<std::size_t>(n)].dy,
                  material);
}

TEST(BallMotion, TheStartPreparesTheGamesConstants) {
  PhysicsTable t(test::carnivalForPhysics().build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  // The sine table's bytes swapped: a quarter turn is 16384.
  EXPECT_EQ(t->dataWord(0x4600 + 2 * 512), 16384);
  EXPECT_EQ(t->dataWord(0x4A00), 16384);
  // Five sixths of the speed limits and kicks, and of each surface's word
  // at +6 (the threshold), rounded toward zero; the other words stay.
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x68A2)), -6000);
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x68AE)), -60);
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x231B + 16 * 6 + 6)), -20);
  EXPECT_EQ(t->dataWord(0x231B + 16 * 6 + 4), 512);
  EXPECT_EQ(t->baseFlipperStrengths()[1], 6000);
}

TEST(BallMotion, ContactAngleIsTheMeanOfTheProbesThatHit) {
  struct Case {
    std::vector<int> probes;
    std::uint16_t angle;
  };
  // Hits on both sides of angle 0 average across it, not to the far side.
  for (const Case& c : {Case{{43, 0}, 2027}, Case{{42, 43, 0, 1}, 2028}, Case{{11}, 512}, Case{{10, 11, 12}, 512},
                        Case{{21, 22, 23}, 1024}, Case{{32, 33, 34}, 1536}}) {
    auto b = test::carnivalForPhysics();
    for (int n : c.probes) wallAtProbe(b, 100, 100, n);
    PhysicsTable t(b.build());
    t.release(100, 100);
    BallMotion(*t).subStep();
    EXPECT_EQ(t->dataWord(0x6890), c.angle) << c.probes.front();
    EXPECT_EQ(t->dataByte(0x6892), c.probes.size());
    EXPECT_EQ(t->dataByte(0x2EDA), 6);
  }
}

TEST(BallMotion, AWallBouncesTheBallBackAndAGrazeSlides) {
  // A wall right of the ball, the ball moving into it at 2 pixels a step.
  auto b = test::carnivalForPhysics();
  for (int y = 80; y < 140; ++y) b.materialPixel(0, 115, y, 6);
  PhysicsTable t(b.build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.release(100, 100, 2048, 0);
  BallMotion motion(*t);
  motion.subStep();
  // The normal speed comes back less a half (restitution 512), nothing
  // tangential; five sixths of the threshold keep it a bounce.
  EXPECT_EQ(t->dataWord(0x6890), 0);
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EEC)), -1024);
  EXPECT_EQ(t->dataWord(0x2EEE), 0);
  EXPECT_EQ(t->dataWord(0x2EF0), 116);  // the contact point: the ring's pixel at angle 0
  EXPECT_EQ(t->dataWord(0x2EF2), 108);

  // Slowly into the wall: below the threshold the normal speed is dropped
  // and the ball slides along it.
  t.release(100, 100, 10, -700);
  motion.subStep();
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EEC)), 0);
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EEE)), -656);
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EDE)), -350 + 2);
}

TEST(BallMotion, AProbeBelowTheTableReadsOnButMakesNoContact) {
  // Row 576 of the wall mask is the first row of the mask after it.
  auto b = test::carnivalForPhysics();
  b.maskPixel(0x4114, 107, 0);
  PhysicsTable t(b.build());
  t.release(100, 561, 0, 500);
  BallMotion(*t).subStep();
  EXPECT_EQ(t->dataByte(0x6892), 1);  // probe 11 hit
  EXPECT_EQ(t->dataWord(0x6890), 512);
  EXPECT_EQ(t->dataWord(0x2EF0), 0);  // but no contact
  EXPECT_EQ(t->dataWord(0x2EEE), 500);
}

TEST(BallMotion, SpinDecaysTwoAStepWithoutChangingSign) {
  struct Case {
    std::int16_t spin;
    std::vector<std::int16_t> after;
  };
  for (const Case& c : {Case{7, {5, 3, 1, 0, 0}}, Case{-7, {-5, -3, -1, 0, 0}}, Case{2, {0, 0}}, Case{-1, {0}}}) {
    PhysicsTable t(test::carnivalForPhysics().build());
    t.release(150, 300);
    t->setDataWord(0x2EDE, static_cast<std::uint16_t>(c.spin));
    BallMotion motion(*t);
    for (std::int16_t expected : c.after) {
      motion.subStep();
      EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EDE)), expected) << c.spin;
    }
  }
}

TEST(BallMotion, FourSubStepsAFrameOrThreeWithTheSlowBall) {
  for (const bool slow : {false, true}) {
    PhysicsTable t(test::carnivalForPhysics().build());
    t.inGame();
    t.release(150, 100);
    if (slow) t->dataByte(0x2F28) = slowBall;
    t->frame();
    EXPECT_EQ(t->trail().size(), slow ? 3u : 4u);
    for (int i = 0; i < 5; ++i) t->frame();
    EXPECT_EQ(t->trail().size(), 15u);
    // Held, the ball leaves no trail.
    t->dataByte(0x2F2A) = 255;
    t->frame();
    EXPECT_EQ(t->trail().size(), 0u);
  }
}

// The ball on a plain slope with no walls follows the integer formulas of
// its motion: per sub-step y += vy, x += vx (1/1024 pixel), then the slope's
// acceleration is added to the speed; the slope is looked up after each
// frame's sub-steps.
TEST(BallMotion, AFreeBallFollowsTheFormulasFor600Frames) {
  constexpr std::int16_t ax = -2, ay = 3;
  auto b = test::carnivalForPhysics();
  b.slopes(0x6A80, {{ax, ay}});
  PhysicsTable t(b.build());
  t.inGame();
  t.release(100, 300, 600, -900);
  t->setDataWord(0x2EDE, 1000);

  std::int32_t x = 100 * 1024, y = 300 * 1024;
  std::int16_t vx = 600, vy = -900, accelX = 0, accelY = 0, spin = 1000;
  bool fellOut = false;
  for (int frame = 0; frame < 600; ++frame) {
    t->frame();
    for (int step = 0; step < 4; ++step) {
      y = static_cast<std::int32_t>(static_cast<std::uint32_t>(y) + static_cast<std::uint32_t>(vy));
      x = static_cast<std::int32_t>(static_cast<std::uint32_t>(x) + static_cast<std::uint32_t>(vx));
      fellOut = fellOut || y / 1024 >= 576;
      vy = static_cast<std::int16_t>(vy + accelY);
      vx = static_cast<std::int16_t>(vx + accelX);
      spin = static_cast<std::int16_t>(spin > 0 ? std::max(spin - 2, 0) : std::min(spin + 2, 0));
    }
    accelX = ax;
    accelY = ay;
    ASSERT_EQ(t.x32(), x) << "frame " << frame;
    ASSERT_EQ(t.y32(), y) << "frame " << frame;
    ASSERT_EQ(t->dataWord(0x2EE0), static_cast<std::uint16_t>(x / 1024));
    ASSERT_EQ(t->dataWord(0x2EE2), static_cast<std::uint16_t>(y / 1024));
    ASSERT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EEC)), vx);
    ASSERT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EEE)), vy);
    ASSERT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EDE)), spin);
    ASSERT_EQ(t->dataByte(0x239C) == 255, fellOut) << "frame " << frame;
  }
  EXPECT_TRUE(fellOut);
  EXPECT_GE(t.log.count("R 0215"), 1u);
  EXPECT_TRUE(t->drainFlag());
}

TEST(BallMotion, ThePlungerPullsToThirtyTwoAndFires) {
  auto b = test::carnivalForPhysics();
  b.dataBytes(0x0C3D, {9, 30, 0, 3});  // the plunger's sound
  PhysicsTable t(b.build());
  t.inGame();
  t->dataByte(0x338A) = 255;  // a new ball may be launched
  t->seedRandom(77);
  t.key(down, true, true);
  std::vector<int> frames;
  for (int i = 0; i < 40; ++i) {
    t->frame();
    frames.push_back(t->dataByte(0x23A6));
  }
  EXPECT_EQ(t->dataByte(0x23A5), 32);
  EXPECT_EQ(t->dataByte(0x23A6), 13);
  EXPECT_EQ(frames[4], 0);   // strength 5
  EXPECT_EQ(frames[5], 0);   // strength 6: 6 / 2 - 3
  EXPECT_EQ(frames[9], 2);   // strength 10
  std::mt19937_64 random(77);
  const auto r = static_cast<int>(random() & 255);
  const auto spin = static_cast<int>(random() & 15);
  t.key(down, false, true);
  // The release routine runs at the end of the frame's main step, after the
  // ball steps; the speed is the launch's until the next frame.
  const auto before = t.log.calls.size();
  t->frame();
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EEE)), -138 * 32 - r);
  EXPECT_EQ(t->dataWord(0x2EEC), 0);
  EXPECT_EQ(t->dataWord(0x2EDE), spin);
  EXPECT_EQ(t->dataByte(0x23A5), 0);
  EXPECT_EQ(t->dataByte(0x23A6), 0);
  EXPECT_EQ(t->dataWord(0x23A7), 0x5E0D);
  EXPECT_EQ(std::count(t.log.calls.begin() + static_cast<std::ptrdiff_t>(before), t.log.calls.end(), "playNote 9 30 64 4"), 1);

  // Without a ball to launch the release only sounds; at strength 0 it
  // only selects the pull again.
  t->dataByte(0x338A) = 0;
  t.key(down, true, true);
  for (int i = 0; i < 3; ++i) t->frame();
  t.key(down, false, true);
  t->setDataWord(0x2EEE, 0);
  t->dataByte(0x2F2A) = 255;
  t->frame();
  EXPECT_EQ(t->dataWord(0x2EEE), 0);
  EXPECT_EQ(t.log.count("playNote 9 30 6 4"), 1u);
  t.key(down, false, true);
  t->frame();
  EXPECT_EQ(t.log.count("playNote 9 30 0 4"), 0u);
  EXPECT_EQ(t->dataWord(0x23A7), 0x5E0D);
}

TEST(BallMotion, NudgesFillTheTiltMeterThatWarnsAndTilts) {
  PhysicsTable t(test::carnivalForPhysics().build());
  t.inGame();
  const auto nudge = [&] {
    t.key(space, true);
    t->frame();
    t.key(space, false);
  };
  nudge();
  EXPECT_EQ(t->dataWord(0x2312), 60);
  EXPECT_EQ(t.log.count("R 0fc5"), 0u);
  for (int i = 0; i < 29; ++i) t->frame();
  nudge();
  EXPECT_EQ(t->dataWord(0x2312), 90);
  EXPECT_EQ(t.log.count("R 0fc5"), 1u);
  for (int i = 0; i < 9; ++i) t->frame();
  EXPECT_EQ(t->takeHappenings(), Engine::Happenings{});
  nudge();
  EXPECT_EQ(t->dataWord(0x2312), 140);
  EXPECT_EQ(t.log.count("R 0fa0"), 1u);
  EXPECT_EQ(t->dataByte(0x2311), 255);
  EXPECT_EQ(t->takeHappenings(), (Engine::Happenings{0, 1})) << "the player is told of the tilt";
  // Tilted, the nudge does nothing more.
  nudge();
  EXPECT_EQ(t->dataWord(0x2312), 139);
  EXPECT_EQ(t->takeHappenings(), Engine::Happenings{});

  // Held without a release between, the key nudges once.
  PhysicsTable held(test::carnivalForPhysics().build());
  held.inGame();
  held.key(space, true);
  held->frame();
  held.key(space, true);
  held->frame();
  EXPECT_EQ(held->dataWord(0x2312), 59);
}

// The table lifts and settles the same whether the ball moves or is held
// (waiting for the serve or in a hole).
TEST(BallMotion, TheHeldNudgeKeyLiftsTheTable) {
  for (const std::uint8_t held : {0, 255}) {
    SCOPED_TRACE(held);
    PhysicsTable t(test::carnivalForPhysics().build());
    t->start({0, 0, 1, 0, 0, 0}, nullptr);
    t.inGame();
    t.release(100, 100);
    t->dataByte(0x2F2A) = held;
    t.key(space, true);
    for (int i = 0; i < 10; ++i) t->frame();
    // Five sixths of 120 a sub-step, up to 2048: 4 pixels.
    EXPECT_EQ(t->dataWord(0x2314), 2048);
    EXPECT_EQ(t->dataByte(0x2316), 4);
    t.key(space, false);
    t->frame();
    EXPECT_EQ(t->dataWord(0x2314), 2048 - 4 * 60);
    EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2318)), -60);
    for (int i = 0; i < 10; ++i) t->frame();
    EXPECT_EQ(t->dataWord(0x2314), 0);
    EXPECT_EQ(t->dataWord(0x2318), 0);
  }
}

// A wall of a kicker's material right of a ball at (100, 100), and the
// kicker's box around the contact point.
PhysicsTable kickerTable(int material) {
  auto b = test::carnivalForPhysics();
  for (int y = 80; y < 140; ++y) b.materialPixel(0, 115, y, material);
  b.boxList(material == 7 ? 0x0CF3 : 0x0D1B, {{110, 90, 120, 120, 0x7B00}}, 0xFFFF);
  b.dataWord(0x7B00, 0x7B40).dataBytes(0x7B02, {0, 0, 0, 0, 0, 0, 0, 0, 0, 2, 5, 0});
  b.dataBytes(0x7B40, {3, 40, 0, 1});
  b.dataBytes(0x45B6, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 9, 5});  // the score: 95
  PhysicsTable t(b.build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  return t;
}

TEST(BallMotion, KickersKickAndScore) {
  // Material 7: the kick is added to the bounce; the frame scores 250.
  auto t = kickerTable(7);
  t.release(100, 100, 2048, 0);
  BallMotion motion(*t);
  motion.subStep();
  EXPECT_EQ(t->dataByte(0x239B), 255);
  EXPECT_EQ(t->dataWord(0x239D), 0x7B00);
  // (-4096 + five sixths of -1800) less 256/320 of itself, turned back.
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x2EEC)), (-4096 - 1500 + (4096 + 1500) * 256 / 320) / 2);
  EXPECT_EQ(t->takeHappenings().kicks, 0u) << "a hit is told when it scores";
  motion.perFrame();
  EXPECT_EQ(t->takeHappenings(), (Engine::Happenings{1, 0}));
  motion.perFrame();
  EXPECT_EQ(t->takeHappenings().kicks, 0u);
  EXPECT_EQ(t->dataByte(0x239B), 0);
  const std::vector<std::uint8_t> score(&t->dataByte(0x45B6), &t->dataByte(0x45B6) + 12);
  EXPECT_EQ(score, (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 0, 0, 0, 3, 4, 5}));
  EXPECT_EQ(t->dataByte(0x33DE), 255);
  EXPECT_EQ(t.log.count("playNote 3 40 0 2"), 1u);
  EXPECT_EQ(t.log.count("R 2bd1"), 1u);

  // Material 3 kicks with its own kick, but not when the impact (the
  // negative normal speed) lies above DW 68AA: then nothing scores.
  auto kicked = kickerTable(3);
  kicked.release(100, 100, 2048, 0);
  BallMotion(*kicked).subStep();
  EXPECT_EQ(kicked->dataByte(0x239B), 255);
  EXPECT_EQ(static_cast<std::int16_t>(kicked->dataWord(0x2EEC)), (-4096 - 1250 + (4096 + 1250) * 256 / 320) / 2);
  auto cancelled = kickerTable(3);
  cancelled->setDataWord(0x68AA, static_cast<std::uint16_t>(-5000));
  cancelled.release(100, 100, 2048, 0);
  BallMotion(*cancelled).subStep();
  EXPECT_EQ(cancelled->dataByte(0x239B), 0);
  EXPECT_EQ(static_cast<std::int16_t>(cancelled->dataWord(0x2EEC)), (-4096 + 4096 * 256 / 320) / 2);

  // Tilted, kickers neither kick nor score.
  auto tilted = kickerTable(7);
  tilted->dataByte(0x2311) = 255;
  tilted.release(100, 100, 2048, 0);
  BallMotion(*tilted).subStep();
  EXPECT_EQ(tilted->dataByte(0x239B), 0);
}

TEST(BallMotion, ZonesContactsAndLevelSwitches) {
  auto b = test::carnivalForPhysics();
  b.boxList(0x0D9B, {{150, 300, 170, 320, 0x7000}, {150, 300, 200, 400, 0x7010}}, 0);
  b.boxList(0x0EA3, {{100, 100, 300, 500, 0x7020}}, 0);
  b.boxList(0x0D71, {{50, 50, 60, 60, 0x7030}}, 0);
  b.boxList(0x0F17, {{10, 10, 20, 20}}, 0xFFFF, false);
  PhysicsTable t(b.build());
  for (const std::uint16_t routine : {0x7000, 0x7010, 0x7020, 0x7030}) {
    t->bindOwn(routine, [&t, routine] { t.log.note("zone " + std::to_string(routine)); });
  }
  BallMotion motion(*t);
  const auto at = [&](int x, int y) {
    t->setDataWord(0x2EE0, static_cast<std::uint16_t>(x));
    t->setDataWord(0x2EE2, static_cast<std::uint16_t>(y));
    motion.zonesAndContacts();
  };
  at(150, 300);  // the point (158, 308): the first box
  at(150, 300);  // the same zone: not called again
  EXPECT_EQ(t.log.count("zone 28672"), 1u);
  EXPECT_EQ(t->dataWord(0x3316), 0x7000);
  EXPECT_EQ(t->dataWord(0x3318), 0x7000);
  at(170, 300);  // only the second box
  EXPECT_EQ(t.log.count("zone 28688"), 1u);
  at(0, 0);
  EXPECT_EQ(t->dataWord(0x3316), 0);
  at(150, 300);
  EXPECT_EQ(t.log.count("zone 28672"), 2u);
  t->dataByte(0x2311) = 255;  // tilted: the tilted list
  at(150, 300);
  EXPECT_EQ(t.log.count("zone 28704"), 1u);

  // A contact point inside a contact box calls its routine once; tilted,
  // it is kept, also when a zone routine of the same frame has just tilted.
  const auto contactKept = [&](int x, int y, std::size_t calls) {
    t->setDataWord(0x2EF0, 55);
    t->setDataWord(0x2EF2, 55);
    at(x, y);
    EXPECT_EQ(t.log.count("zone 28720"), calls);
    EXPECT_EQ(t->dataWord(0x2EF0), 55);
    t->dataByte(0x2311) = 0;
  };
  contactKept(0, 0, 0);
  at(0, 0);
  at(0, 0);
  EXPECT_EQ(t.log.count("zone 28720"), 1u);
  EXPECT_EQ(t->dataWord(0x2EF0), 0);
  t->bindOwn(0x7000, [&t] { t->dataByte(0x2311) = 255; });
  contactKept(150, 300, 1);

  // The ball's point in a switch box moves it to the ramps; their list has
  // no box, so it stays there.
  t->setDataWord(0x2EE0, 5);
  t->setDataWord(0x2EE2, 5);
  motion.perFrame();
  EXPECT_EQ(t->dataByte(0x331A), 255);
  motion.perFrame();
  EXPECT_EQ(t->dataByte(0x331A), 255);
}

TEST(BallMotion, ListsThatNeverEndAreDataErrors) {
  // A zone list with no end: every word of the data 0x0101, boxes that miss
  // the ball.
  PhysicsTable t(test::carnivalForPhysics().build());
  std::fill(t->dataSegment().begin(), t->dataSegment().end(), 1);
  t->dataByte(0x331A) = 0;
  t->dataByte(0x2311) = 0;
  t->dataByte(0x2316) = 0;
  t->setDataWord(0x2EE0, 150);
  t->setDataWord(0x2EE2, 300);
  try {
    BallMotion(*t).zonesAndContacts();
    FAIL();
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "table 1: the list at 0d9b does not end");
  }
}

}  // namespace
}  // namespace lumen
