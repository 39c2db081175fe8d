#include "render/flipper_shapes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace lumen {
namespace {

constexpr std::int32_t side = 64;

// A bar 4 pixels thick and 24 long from (px, py) at `degrees` (y down).
Bytes bar(double px, double py, double degrees) {
  Bytes mask(side * side, 0);
  const double a = degrees * std::numbers::pi / 180;
  for (std::int32_t y = 0; y < side; ++y) {
    for (std::int32_t x = 0; x < side; ++x) {
      const double dx = x - px, dy = y - py;
      const double along = dx * std::cos(a) + dy * std::sin(a);
      const double across = -dx * std::sin(a) + dy * std::cos(a);
      if (along >= 0 && along <= 24 && std::abs(across) <= 2) mask[static_cast<std::size_t>(y * side + x)] = 1;
    }
  }
  return mask;
}

// The pivot is the point the first and last frames turn about, when that
// point is near the record's and inside the box; otherwise the record's.
TEST(FlipperShapes, PivotFromTheTurnOfTheFirstAndLastFrames) {
  struct Case {
    const char* what;
    double turnX, turnY, swing, referenceX, referenceY;
    double pivotX, pivotY;
  };
  const Case cases[] = {
      {"turn found near the reference", 20, 30, 35, 24, 27, 20, 30},
      {"reference exactly at the turn", 20, 30, -35, 20, 30, 20, 30},
      {"turn 9 pixels away: the reference", 20, 30, 35, 29, 30, 29, 30},
      {"swing under 10 degrees: the reference", 20, 30, 8, 23, 30, 23, 30},
      {"turn left of the box: the reference", -2, 30, 35, 3, 30, 3, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const Bytes first = bar(c.turnX, c.turnY, 10);
    const Bytes last = bar(c.turnX, c.turnY, 10 - c.swing);
    const FlipperPivot pivot = flipperPivot(first, last, side, side, c.referenceX, c.referenceY);
    EXPECT_NEAR(pivot.x, c.pivotX, 1.0);
    EXPECT_NEAR(pivot.y, c.pivotY, 1.0);
  }
}

TEST(FlipperShapes, TipAnglesAndTheAngleAtAPosition) {
  for (const double degrees : {0.0, 30.0, -45.0, 170.0}) {
    EXPECT_NEAR(tipAngle(bar(32, 32, degrees), side, 32, 32), degrees * std::numbers::pi / 180, 0.03) << degrees;
  }
  EXPECT_EQ(tipAngle(Bytes(side * side, 0), side, 5, 5), 0.0);
  FlipperShape shape;
  shape.angles = {0.2, -0.3, -0.8};
  // Relative to frame 0, between frames by the position's share of 55.
  const struct {
    std::int16_t position;
    double angle;
  } positions[] = {{-20, 0.0}, {0, 0.0}, {55, -0.5}, {82, -0.5 - 0.5 * 27 / 55.0}, {110, -1.0}, {500, -1.0}};
  for (const auto& p : positions) EXPECT_NEAR(FlipperShapes::angleAt(shape, p.position), p.angle, 1e-9) << p.position;
  // Across the half turn the difference is taken the short way round.
  shape.angles = {3.0, -3.0};
  EXPECT_NEAR(FlipperShapes::angleAt(shape, 55), 2 * std::numbers::pi - 6.0, 1e-9);
}

TEST(FlipperShapes, HolesAreFilledButOpenBaysAreNot) {
  // A ring with a hole, and a cup open at the top, in a 7 x 5 box.
  Bytes mask = {0, 1, 1, 1, 0, 1, 0,  //
                0, 1, 0, 1, 0, 1, 0,  //
                0, 1, 1, 1, 0, 1, 0,  //
                0, 0, 0, 0, 0, 1, 1,  //
                0, 0, 0, 0, 0, 0, 0};
  fillHoles(mask, 7, 5);
  EXPECT_EQ(mask[1 * 7 + 2], 1);
  EXPECT_EQ(mask[1 * 7 + 0], 0);
  EXPECT_EQ(mask[2 * 7 + 6], 0);  // open to the border
}

}  // namespace
}  // namespace lumen
