/*
 * Tests a new PaletteFrame's zero fill and how fillRect, copyRect and copyRectTransparent clip
 * against every edge and against short sources. It also checks how 6-bit VGA components widen to 8
 * bits. Each expectation compares a whole row taken by rowOf.
 */
#include "render/palette_frame.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace lumen {
namespace {

// Row y covers pixels [y * width, (y + 1) * width); y must lie inside the frame.
std::vector<std::uint8_t> rowOf(const PaletteFrame& frame, std::int32_t y) {
  auto pixels = frame.pixels();
  return {pixels.begin() + y * frame.width(), pixels.begin() + (y + 1) * frame.width()};
}

TEST(PaletteFrame, NewFrameIsZeroAndNegativeSizeIsEmpty) {
  PaletteFrame frame(5, 3);
  EXPECT_EQ(frame.pixels().size(), 15u);
  EXPECT_TRUE(std::all_of(frame.pixels().begin(), frame.pixels().end(), [](auto v) { return v == 0; }));
  PaletteFrame empty(-4, 7);
  EXPECT_EQ(empty.width(), 0);
  EXPECT_TRUE(empty.pixels().empty());
}

TEST(PaletteFrame, FillClipsAgainstEveryEdge) {
  PaletteFrame frame(4, 3);
  frame.fillRect(-2, -1, 4, 3, 7);     // top-left corner, 2 x 2 inside
  frame.fillRect(3, 2, 100, 100, 9);   // bottom-right pixel
  frame.fillRect(1, 1, -3, 2, 5);      // negative size: nothing
  frame.fillRect(0, 0, INT32_MAX, 0, 5);
  // Here x + width would overflow 32 bits; the rows below show this fill writes nothing.
  frame.fillRect(INT32_MAX, 0, INT32_MAX, 1, 5);  // no overflow
  EXPECT_EQ(rowOf(frame, 0), (std::vector<std::uint8_t>{7, 7, 0, 0}));
  EXPECT_EQ(rowOf(frame, 1), (std::vector<std::uint8_t>{7, 7, 0, 0}));
  EXPECT_EQ(rowOf(frame, 2), (std::vector<std::uint8_t>{0, 0, 0, 9}));
}

TEST(PaletteFrame, CopyUsesTheSourceRowStepAndClips) {
  // A 3 x 3 block out of a source with 5 bytes per row, placed half outside.
  std::vector<std::uint8_t> source(15);
  std::iota(source.begin(), source.end(), 1);
  PaletteFrame frame(4, 3);
  // The source holds 1 to 15 in rows of 5, placed at (2, -1). Source row 0 falls above the frame
  // and column 2 past its right edge. So frame row 0 gets 6, 7 and row 1 gets 11, 12.
  frame.copyRect(source, 5, 2, -1, 3, 3);
  EXPECT_EQ(rowOf(frame, 0), (std::vector<std::uint8_t>{0, 0, 6, 7}));
  EXPECT_EQ(rowOf(frame, 1), (std::vector<std::uint8_t>{0, 0, 11, 12}));
  EXPECT_EQ(rowOf(frame, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));

  PaletteFrame left(3, 1);
  // At x = -2 the first two source columns are cut, so the row starts at 3.
  left.copyRect(source, 5, -2, 0, 5, 1);
  EXPECT_EQ(rowOf(left, 0), (std::vector<std::uint8_t>{3, 4, 5}));
}

TEST(PaletteFrame, CopyNeverReadsPastAShortSource) {
  std::vector<std::uint8_t> source{1, 2, 3, 4, 5};  // claims 3 rows of 4 bytes
  PaletteFrame frame(4, 3);
  // Only five bytes exist, so the copy stops after the fifth pixel and the rest stays 0.
  frame.copyRect(source, 4, 0, 0, 4, 3);
  EXPECT_EQ(rowOf(frame, 0), (std::vector<std::uint8_t>{1, 2, 3, 4}));
  EXPECT_EQ(rowOf(frame, 1), (std::vector<std::uint8_t>{5, 0, 0, 0}));
  EXPECT_EQ(rowOf(frame, 2), (std::vector<std::uint8_t>{0, 0, 0, 0}));
}

TEST(PaletteFrame, TransparentIndexLeavesTheFrame) {
  std::vector<std::uint8_t> source{4, 0, 6, 0, 8, 9};
  PaletteFrame frame(3, 2);
  frame.fillRect(0, 0, 3, 2, 1);
  frame.copyRectTransparent(source, 3, 0, 0, 3, 2, 0);
  EXPECT_EQ(rowOf(frame, 0), (std::vector<std::uint8_t>{4, 1, 6}));
  EXPECT_EQ(rowOf(frame, 1), (std::vector<std::uint8_t>{1, 8, 9}));
}

TEST(VgaPalette, SixBitComponentsWidenToFullRange) {
  EXPECT_EQ(widenVgaComponent(0), 0);
  EXPECT_EQ(widenVgaComponent(1), 4);
  // 16 widens to 16 * 4 + 16 / 16 = 65, the rule checked over the whole palette below.
  EXPECT_EQ(widenVgaComponent(16), 65);
  EXPECT_EQ(widenVgaComponent(32), 130);
  EXPECT_EQ(widenVgaComponent(63), 255);
  // The VGA's colour registers keep only 6 bits.
  EXPECT_EQ(widenVgaComponent(64 + 63), 255);

  std::array<std::uint8_t, 768> vga{};
  for (std::size_t i = 0; i < vga.size(); ++i) vga[i] = static_cast<std::uint8_t>(i % 64);
  Palette palette{};
  widenVgaPalette(vga, palette);
  for (std::size_t i = 0; i < vga.size(); ++i) {
    ASSERT_EQ(palette[i], vga[i] * 4 + vga[i] / 16) << i;
  }
}

}  // namespace
}  // namespace lumen
