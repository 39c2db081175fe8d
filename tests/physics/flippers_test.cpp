#include <gtest/gtest.h>

#include <functional>

#include "base/data_error.h"
#include "physics/flippers.h"
#include "physics/masks.h"
#include "tests/physics/physics_table.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::FlipperRecord;
using test::PhysicsTable;

// A left flipper (type 2) and a right one (type 1), 4 words wide and 8 rows
// high, their contact boxes around the pivots at (100, 500) and (220, 500).
test::TableBuilder twoFlippers() {
  auto b = test::carnivalForPhysics();
  FlipperRecord left{.type = 2, .x = 96, .y = 490, .widthWords = 4, .height = 8, .boxX0 = 90, .boxX1 = 160,
                     .boxY0 = 480, .boxY1 = 520, .referenceX = 100, .referenceY = 500, .bytesPerFrame = 3 * 64,
                     .heldAcceleration = -24, .releasedAcceleration = 12, .heldLimit = -90, .lastFrame = 11,
                     .lastPosition = 605};
  FlipperRecord right = left;
  right.type = 1;
  right.x = 160;
  right.boxX0 = 160;
  right.boxX1 = 230;
  right.referenceX = 220;
  b.flipper(0, right).flipper(1, left).endFlippers(2);
  // Frame f of each picture: every byte f + 1 (right) or 0x80 + f (left).
  for (std::uint32_t f = 0; f < 12; ++f) {
    for (std::uint32_t i = 0; i < 64; ++i) {
      b.farByte(0x4C54, 64 * f + i, static_cast<std::uint8_t>(f + 1));
      b.farByte(0x4FC2, 64 * f + i, static_cast<std::uint8_t>(0x80 + f));
    }
  }
  return b;
}

struct Watched : Engine {
  using Engine::Engine;
  void onImageWrite(std::uint16_t, std::uint16_t, std::uint8_t) override { ++writes; }
  int writes = 0;
};

TEST(Flippers, SwingUpWhileHeldAndFallBackWhenReleased) {
  PhysicsTable t(twoFlippers().build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  CollisionMasks masks(*t);
  Flippers flippers(*t, masks);
  const auto frameOf = [&](int n) { return t->dataWord(static_cast<std::uint16_t>(0x6950 + 60 * n + 30)); };
  const auto speedOf = [&](int n) { return static_cast<std::int16_t>(t->dataWord(static_cast<std::uint16_t>(0x6950 + 60 * n + 26))); };
  // Held: at least the limit's speed (five sixths of -90) at once, then
  // faster by five sixths of 24 a step, to the last frame.
  t->dataByte(0x2F28) = 2;
  std::vector<std::uint16_t> frames;
  for (int i = 0; i < 6; ++i) {
    flippers.move();
    frames.push_back(frameOf(1));
  }
  EXPECT_EQ(frames, (std::vector<std::uint16_t>{1, 3, 5, 7, 10, 11}));
  EXPECT_EQ(speedOf(1), 0);
  EXPECT_EQ(t->dataWord(0x6950 + 60 + 28), 605);
  EXPECT_EQ(frameOf(0), 0);  // the right flipper rests
  // Released it falls back, and at the first frame's range stops at rest.
  t->dataByte(0x2F28) = 0;
  int steps = 0;
  for (; frameOf(1) != 0 && steps < 20; ++steps) flippers.move();
  EXPECT_EQ(steps, 11);
  EXPECT_EQ(speedOf(1), 0);
  EXPECT_EQ(t->dataWord(0x6950 + 60 + 28), 0);
  flippers.move();
  EXPECT_EQ(t->dataWord(0x6950 + 60 + 28), 0);
  // With the flippers off (between balls) the keys move nothing.
  t->dataByte(0x33CF) = 0;
  t->dataByte(0x2F28) = 3;
  flippers.move();
  EXPECT_EQ(frameOf(0), 0);
  EXPECT_EQ(frameOf(1), 0);
}

TEST(Flippers, TheCurrentFrameIsDrawnIntoTheWallMask) {
  const auto program = twoFlippers().build();
  Watched e(program, 0);
  e.bindOwn(0x0004, [] {});
  e.bindOwn(0x01CD, [] {});
  e.start({0, 0, 1, 0, 0, 0}, nullptr);
  const int startWrites = e.writes;
  // Twelve frames ORed and the current one drawn, for each flipper.
  EXPECT_EQ(startWrites, 2 * 13 * 64);
  const auto maskByte = [&](int x, int y) { return e.farByte(e.seg<0x3B74>(), static_cast<std::uint16_t>(y * 40 + x / 8)); };
  EXPECT_EQ(maskByte(160, 490), 1);
  EXPECT_EQ(maskByte(96 + 63, 497), 0x80);
  // The picture paragraphs and the five-sixths constants of the start.
  EXPECT_EQ(e.dataWord(0x6950 + 58), e.seg<0x4C54>());
  EXPECT_EQ(e.dataWord(0x6950 + 60 + 58), e.seg<0x4FC2>());
  EXPECT_EQ(static_cast<std::int16_t>(e.dataWord(0x6950 + 36)), -20);
  EXPECT_EQ(e.dataWord(0x6950 + 24), 64);
  CollisionMasks masks(e);
  Flippers flippers(e, masks);
  e.setDataWord(0x6950 + 30, 7);
  flippers.redraw();
  EXPECT_EQ(maskByte(160, 490), 8);
  EXPECT_EQ(maskByte(160 + 63, 497), 8);
  EXPECT_EQ(maskByte(96, 490), 0x80);
  EXPECT_EQ(e.writes - startWrites, 64);
  flippers.redraw();  // unchanged: nothing drawn
  EXPECT_EQ(e.writes - startWrites, 64);
}

TEST(Flippers, AMovingFlipperPushesTheBall) {
  struct Case {
    std::uint16_t x, y;
    int record;
    std::int16_t speed;
    std::uint16_t leverMode;
    int angle;
    std::int16_t pushX, pushY;
  };
  for (const Case& c : {
           Case{140, 495, 1, -50, 0, 1, 250, 2050},    // left flipper, right of its pivot
           Case{99, 495, 1, -50, 0, 1, 0, 0},          // left of the left pivot: no push
           Case{180, 505, 0, -50, 0, 1, 250, 2050},    // right flipper, left of its pivot
           Case{220, 505, 0, -50, 0, 1, 0, 0},         // at the right pivot: no push
           Case{140, 495, 1, -50, 1, 1, -2000, 750},   // lever mode
           Case{140, 495, 1, -50, 0, 2, 312, 2562},    // the higher ANGLE: five quarters
           Case{300, 300, 1, -50, 0, 1, 0, 0},         // outside every box
       }) {
    PhysicsTable t(twoFlippers().build());
    const auto record = static_cast<std::uint16_t>(0x6950 + 60 * c.record);
    t->setDataWord(static_cast<std::uint16_t>(record + 26), static_cast<std::uint16_t>(c.speed));
    t->setDataWord(static_cast<std::uint16_t>(record + 22), c.leverMode);
    if (c.angle == 2) t->setAngle(2);
    CollisionMasks masks(*t);
    Flippers(*t, masks).push(c.x, c.y);
    EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x6894)), c.pushX) << c.x << "," << c.y;
    EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x6896)), c.pushY) << c.x << "," << c.y;
  }
}

TEST(Flippers, FlippersThatCannotBeDrawnAreDataErrors) {
  struct Case {
    const char* what;
    std::function<void(test::TableBuilder&)> damage;
    const char* message;
  };
  const std::vector<Case> cases{
      {"a list without end",
       [](test::TableBuilder& b) {
         for (std::uint32_t p = 0; p < 0x10000; p += 60) b.data(static_cast<std::uint16_t>(0x6950 + p), 1);
       },
        "table 1: a flipper list does not end"},
      {"a picture larger than the table", [](test::TableBuilder& b) { b.dataWord(0x6950 + 8, 3000); },
       "table 1: a flipper picture is larger than the table"},
      {"more frames than a byte tells", [](test::TableBuilder& b) { b.dataWord(0x6950 + 32, 255); },
       "table 1: a flipper has too many frames"},
      // 2 x 46341 x 46341 bytes is 9266 past 2^32.
      {"a picture whose size passes 32 bits",
       [](test::TableBuilder& b) { b.dataWord(0x6950 + 6, 46341).dataWord(0x6950 + 8, 46341); },
       "table 1: a flipper picture is larger than the table"},
      {"pictures that together draw more than a program holds",
       [](test::TableBuilder& b) {
         for (const std::uint16_t record : {0x6950, 0x6950 + 60}) {
           b.dataWord(record + 6, 4).dataWord(record + 8, 2880).dataWord(record + 32, 254);
         }
       },
       "table 1: a flipper list has more pictures than a table program holds"},
  };
  for (const Case& c : cases) {
    auto b = twoFlippers();
    c.damage(b);
    PhysicsTable t(b.build());
    CollisionMasks masks(*t);
    try {
      // Moving walks the list without looking at the pictures.
      Flippers flippers(*t, masks);
      flippers.move();
      flippers.start();
      ADD_FAILURE() << c.what;
    } catch (const DataError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
}

}  // namespace
}  // namespace lumen
