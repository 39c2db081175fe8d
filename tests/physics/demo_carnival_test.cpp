#include <gtest/gtest.h>

#include "tests/physics/physics_table.h"
#include "tools/builders/demo_carnival.h"

namespace lumen {
namespace {

constexpr std::uint8_t down = 0x50, leftShift = 0x2A, rightShift = 0x36;

struct Flight {
  int minY = 576;
  int minX = 320;
  int drainedAt = -1;  // frame of the fall-out, -1 when the ball stayed up
};

// Serves the demo table's ball, pulls the plunger for 40 frames, and plays
// up to `frames` frames, the flippers held or not.
Flight launch(bool holdFlippers, int frames) {
  test::PhysicsTable t(test::demoCarnival());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  t->seedRandom(1);
  t.release(295, 540);
  t->dataByte(0x338A) = 255;
  for (int i = 0; i < 30; ++i) t->frame();
  EXPECT_EQ(t->dataWord(0x2EE0), 295);
  t.key(down, true, true);
  for (int i = 0; i < 40; ++i) t->frame();
  t.key(down, false, true);
  if (holdFlippers) {
    t.key(leftShift, true);
    t.key(rightShift, true);
  }
  Flight flight;
  for (int frame = 0; frame < frames && flight.drainedAt < 0; ++frame) {
    t->frame();
    flight.minY = std::min<int>(flight.minY, static_cast<std::int16_t>(t->dataWord(0x2EE2)));
    flight.minX = std::min<int>(flight.minX, static_cast<std::int16_t>(t->dataWord(0x2EE0)));
    if (t->dataByte(0x239C) == 255) flight.drainedAt = frame;
  }
  return flight;
}

TEST(DemoCarnival, TheLaunchedBallRunsUpTheLaneAndDrains) {
  const Flight free = launch(false, 3000);
  EXPECT_LT(free.minY, 60);    // up the plunger lane to the top arc
  EXPECT_LT(free.minX, 250);   // and out over the playfield
  EXPECT_GT(free.drainedAt, 60);
  const Flight held = launch(true, 3000);
  EXPECT_LT(held.minY, 60);
  EXPECT_TRUE(held.drainedAt < 0 || held.drainedAt > free.drainedAt + 60) << held.drainedAt << " " << free.drainedAt;
}

TEST(DemoCarnival, IsTheSameEveryTime) { EXPECT_EQ(test::demoCarnival(), test::demoCarnival()); }

}  // namespace
}  // namespace lumen
