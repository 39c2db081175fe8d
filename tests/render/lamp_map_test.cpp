#include "render/lamp_map.h"

#include <gtest/gtest.h>

namespace lumen {
namespace {

// A picture of colour 0 with drawings in colours 1 to 3; colour c is lamp c + 4.
class LampMap : public testing::Test {
 protected:
  LampMap() {
    for (int c = 1; c < 4; ++c) lamps_[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(c + 4);
  }
  void put(int x, int y, std::uint8_t colour) { picture_[static_cast<std::size_t>(y * lampMapWidth + x)] = colour; }
  // A square outline, two pixels thick, around an inside of side n.
  void ring(int x, int y, int n, std::uint8_t colour) {
    for (int i = 0; i < n + 4; ++i) {
      for (int t = 0; t < 2; ++t) {
        put(x + i, y + t, colour), put(x + i, y + n + 2 + t, colour);
        put(x + t, y + i, colour), put(x + n + 2 + t, y + i, colour);
      }
    }
  }
  std::uint8_t lampAt(const Bytes& map, int x, int y) const { return map[static_cast<std::size_t>(y * lampMapWidth + x)]; }

  Bytes picture_ = Bytes(static_cast<std::size_t>(lampMapWidth) * lampMapHeight, 0);
  std::array<std::uint8_t, 256> lamps_{};
};

TEST_F(LampMap, SmallEnclosedGapsTakeTheirLampLargeOnesDoNot) {
  ring(20, 20, 10, 1);    // 100 pixels inside
  ring(100, 100, 40, 2);  // 1600 inside: too large to fill
  const Bytes map = buildLampMap(picture_, lamps_);
  EXPECT_EQ(lampAt(map, 27, 27), 5);
  EXPECT_EQ(lampAt(map, 122, 122), 0);
  EXPECT_EQ(lampAt(map, 103, 103), 6) << "grown two pixels inwards";
  EXPECT_EQ(lampAt(map, 104, 104), 0);
  EXPECT_EQ(lampAt(map, 98, 110), 6) << "and outwards";
  EXPECT_EQ(lampAt(map, 97, 110), 0);
}

TEST_F(LampMap, GrowsTwoPixelsAndBreaksTiesByTheFirstToLead) {
  put(200, 300, 3);  // a lone lamp pixel becomes a 5 x 5 square
  put(60, 500, 2);   // lamp 6 above left of a pixel, lamp 5 below right: 6 was counted first
  put(62, 502, 1);
  const Bytes map = buildLampMap(picture_, lamps_);
  const struct {
    int x, y;
    std::uint8_t lamp;
  } cases[] = {{198, 298, 7}, {202, 302, 7}, {197, 300, 0}, {200, 303, 0}, {61, 501, 6}};
  for (const auto& c : cases) EXPECT_EQ(lampAt(map, c.x, c.y), c.lamp) << c.x << "," << c.y;
}

TEST_F(LampMap, SmoothingFillsAPixelThreeNeighboursAgreeOn) {
  for (int x = 10; x < 30; ++x) put(x, 50, 1), put(x, 52, 1);
  put(20, 51, 1);
  put(21, 51, 0);
  put(22, 51, 3);  // the row between, with a hole whose three neighbours are lamp 5
  put(19, 51, 3);
  const Bytes map = buildLampMap(picture_, lamps_);
  EXPECT_EQ(lampAt(map, 21, 51), 5);
}

}  // namespace
}  // namespace lumen
