// Recordings replay a game from its inputs, so the same program, seed and
// keys must leave the same table behind, byte for byte.
#include <gtest/gtest.h>

#include "tests/physics/physics_table.h"
#include "tools/builders/demo_carnival.h"

namespace lumen {
namespace {

std::uint64_t fnv1a(const std::vector<std::uint8_t>& bytes) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (std::uint8_t b : bytes) hash = (hash ^ b) * 0x100000001b3ull;
  return hash;
}

// 10,000 frames on the demo table: launches, flippers and nudges on a fixed
// pattern, and a new ball served whenever one drains.
std::vector<std::uint8_t> play(std::uint64_t seed, int* serves = nullptr) {
  test::PhysicsTable t(test::demoCarnival());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  t->seedRandom(seed);
  const auto serve = [&] {
    t->putBall(295, 540);
    t->dataByte(0x2F2A) = 0;
    t->dataByte(0x239C) = 0;
    t->dataByte(0x338A) = 255;
    t->setDrainFlag(false);
  };
  serve();
  for (int frame = 0; frame < 10000; ++frame) {
    const int phase = frame % 700;
    if (phase == 30) t.key(0x50, true, true);
    if (phase == 30 + 20 + frame / 700 % 20) t.key(0x50, false, true);
    if (phase % 97 == 50) t.key(0x2A, true);
    if (phase % 97 == 62) t.key(0x2A, false);
    if (phase % 89 == 20) t.key(0x36, true);
    if (phase % 89 == 35) t.key(0x36, false);
    if (phase == 400) t.key(0x39, true);
    if (phase == 404) t.key(0x39, false);
    t->frame();
    if (t->dataByte(0x239C) == 255) {
      serve();
      if (serves != nullptr) ++*serves;
    }
  }
  return t->dataSegment();
}

TEST(Determinism, TheSameInputsGiveTheSameTable) {
  int serves = 0;
  const auto first = play(2026, &serves);
  EXPECT_GE(serves, 3);  // the balls did play and drain
  EXPECT_EQ(first, play(2026));
  EXPECT_NE(first, play(2027));
  EXPECT_EQ(fnv1a(first), 0x45638bde009b7e01ull);
}

}  // namespace
}  // namespace lumen
