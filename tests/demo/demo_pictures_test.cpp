// The demo picture set and the chooser's table panels, drawn from the demo
// table programs: each table's playfield, ball and panel show that table.
#include "tools/builders/demo_pictures.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <memory>
#include <set>

#include "base/bytes.h"
#include "data/iff.h"
#include "render/png.h"
#include "render/table_screen.h"
#include "replay/table_runner.h"
#include "support/test_support.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_intro.h"
#include "tools/builders/table_translation.h"

namespace lumen {
namespace {

constexpr int tableWidth = 320, tableRows = 576;

// Table 1 to 4 of the demo, opened as the game opens it.
std::unique_ptr<TableScreen> openTable(int table) {
  return std::make_unique<TableScreen>(test::demoTable(table), test::demoFile("TABLE" + std::to_string(table) + ".MOD"),
                                       defaultStart(table - 1, 0),
                                       table == 1 ? nullptr : test::TableTranslation::forTable(table - 1).maps());
}

bool sameColour(const std::uint8_t* rgba, const Palette& palette, std::uint8_t index) {
  return rgba[0] == palette[3 * index] && rgba[1] == palette[3 * index + 1] && rgba[2] == palette[3 * index + 2];
}

class DemoPictures : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    set_ = new test::TempDir;
    test::writeDemoPictures(set_->path());
  }
  static void TearDownTestSuite() { delete set_; }
  static PngImage picture(const std::string& name) { return readPng(set_->path() / (name + ".png")); }

  static test::TempDir* set_;
};
test::TempDir* DemoPictures::set_ = nullptr;

// Each table's playfield shows its picture twice as large, through its
// colours with every lamp unlit and with every lamp lit, the lamps lit where
// the game's lamp map puts them; the flippers, which move over it, are left
// out. The ball is the table's own, clear around it.
TEST_F(DemoPictures, EachTablesPlayfieldAndBallComeFromItsProgram) {
  std::set<Bytes> playfields;
  for (int table = 1; table <= 4; ++table) {
    SCOPED_TRACE(table);
    const std::string number = std::to_string(table);
    const auto screen = openTable(table);
    const Bytes& shown = screen->graphics().picture;
    const Palette unlit = screen->lampColours(false), lit = screen->lampColours(true);
    const PngImage off = picture("playfield" + number + "_off"), on = picture("playfield" + number + "_on");
    ASSERT_TRUE(off.valid && on.valid);
    ASSERT_EQ(off.width, 2 * tableWidth);
    ASSERT_EQ(off.height, 2 * tableRows);
    ASSERT_EQ(on.width, off.width);
    ASSERT_EQ(on.height, off.height);
    playfields.insert(off.pixels);
    playfields.insert(on.pixels);

    Bytes inFlipper(shown.size(), 0);
    for (const FlipperShape& shape : screen->flipperShapes().shapes()) {
      const Bytes& drawn = shape.masks[shape.pictureFrame];
      for (int r = 0; r < shape.height; ++r) {
        for (int c = 0; c < shape.width; ++c) {
          const auto at = static_cast<std::size_t>((shape.y + r) * tableWidth + shape.x + c);
          inFlipper[at] = 1;
          if (drawn[static_cast<std::size_t>(r * shape.width + c)] == 0) continue;
          const std::size_t i = 4 * (static_cast<std::size_t>(2 * (shape.y + r)) * 640 + 2 * static_cast<std::size_t>(shape.x + c));
          EXPECT_FALSE(sameColour(&off.pixels[i], unlit, shape.colour)) << "flipper pixel " << shape.x + c << "," << shape.y + r;
        }
      }
    }
    int wrong = 0, lampsLit = 0;
    for (int y = 0; y < tableRows; y += 3) {
      for (int x = 0; x < tableWidth; x += 2) {
        const auto at = static_cast<std::size_t>(y * tableWidth + x);
        if (inFlipper[at] != 0) continue;
        const std::uint8_t index = shown[at];
        for (int k = 0; k < 4; ++k) {
          const std::size_t i = 4 * (static_cast<std::size_t>(2 * y + k / 2) * 640 + static_cast<std::size_t>(2 * x + k % 2));
          wrong += sameColour(&off.pixels[i], unlit, index) && sameColour(&on.pixels[i], lit, index) ? 0 : 1;
        }
        if (screen->lampMap()[at] != 0 && !sameColour(&on.pixels[4 * (static_cast<std::size_t>(2 * y) * 640 + 2 * static_cast<std::size_t>(x))], unlit, index)) {
          ++lampsLit;
        }
      }
    }
    EXPECT_EQ(wrong, 0);
    EXPECT_GT(lampsLit, 100) << "lamp pixels that light up";

    const PngImage ball = picture("ball" + number);
    const TableGraphics& graphics = screen->graphics();
    ASSERT_TRUE(ball.valid);
    ASSERT_EQ(ball.width, 2 * graphics.ballWidth);
    ASSERT_EQ(ball.height, 2 * graphics.ballHeight);
    for (std::size_t i = 0; i < graphics.ball.size(); ++i) {
      const std::size_t x = i % 15, y = i / 15;
      const std::uint8_t* rgba = &ball.pixels[4 * ((2 * y + 1) * 30 + 2 * x + 1)];
      EXPECT_EQ(rgba[3], graphics.ballMask[i] ? 255 : 0) << i;
      if (graphics.ballMask[i]) {
        EXPECT_TRUE(sameColour(rgba, unlit, graphics.ball[i])) << i;
      }
    }
  }
  EXPECT_EQ(playfields.size(), 8u) << "each table's two pictures its own";
  EXPECT_TRUE(picture("plunger").valid);
  EXPECT_TRUE(picture("font").valid);
}

// The mean colour of each table pixel block that one pixel of a panel's
// miniature stands for, through the table's unlit colours, against the
// panel's pixel: the mean distance over the miniature.
double miniatureDistance(const IffPicture& panel, const TableScreen& screen) {
  const Palette colours = screen.lampColours(false);
  const Bytes& shown = screen.graphics().picture;
  double total = 0;
  for (int y = 0; y < test::panelMiniatureHeight; ++y) {
    for (int x = 0; x < test::panelMiniatureWidth; ++x) {
      std::array<double, 3> mean{};
      int count = 0;
      for (int ty = y * tableRows / test::panelMiniatureHeight; ty < (y + 1) * tableRows / test::panelMiniatureHeight; ++ty) {
        for (int tx = x * tableWidth / test::panelMiniatureWidth; tx < (x + 1) * tableWidth / test::panelMiniatureWidth; ++tx) {
          for (std::size_t c = 0; c < 3; ++c) mean[c] += colours[3 * shown[static_cast<std::size_t>(ty * tableWidth + tx)] + c];
          ++count;
        }
      }
      const std::uint8_t index = panel.pixels[static_cast<std::size_t>(
          (test::panelMiniatureY + y) * panel.width + test::panelMiniatureX + x)];
      for (std::size_t c = 0; c < 3; ++c) total += std::abs(mean[c] / count - panel.colourMap[index][c]);
    }
  }
  return total / (3.0 * test::panelMiniatureWidth * test::panelMiniatureHeight);
}

// The chooser's four table panels in the demo menu program each show a
// miniature of their own table's playfield, in colours chosen for it: each
// is nearer to its own table than to any other. The set's panel pictures
// are the same panels at twice the size, each its own.
TEST_F(DemoPictures, TheChoosersPanelsShowEachTable) {
  const Bytes intro = test::demoFile("INTRO.PRG");
  const std::span<const std::uint8_t> image = std::span(intro).subspan(test::introHeaderBytes);
  std::array<std::unique_ptr<TableScreen>, 4> screens;
  for (int t = 0; t < 4; ++t) screens[static_cast<std::size_t>(t)] = openTable(t + 1);
  std::set<Bytes> panels, pictures;
  std::vector<std::array<std::uint8_t, 3>> firstColours;
  for (std::size_t t = 0; t < 4; ++t) {
    SCOPED_TRACE(t + 1);
    const std::uint16_t paragraph = le16(&image[2048 + 0x589E + 2 * (3 + t)]);
    const IffPicture panel = decodeIff(image.subspan(std::size_t{paragraph} * 16));
    ASSERT_TRUE(panel.valid);
    ASSERT_EQ(panel.width, 640);
    ASSERT_EQ(panel.height, 95);
    ASSERT_EQ(panel.colourMap.size(), 16u);
    panels.insert(panel.pixels);
    const double own = miniatureDistance(panel, *screens[t]);
    EXPECT_LT(own, 24.0);
    for (std::size_t other = 0; other < 4; ++other) {
      if (other != t) {
        EXPECT_LT(own, miniatureDistance(panel, *screens[other])) << "table " << other + 1;
      }
    }
    // The chooser's own colours stay where its left panel and letters use
    // them, the same in every panel.
    if (t == 0) firstColours = panel.colourMap;
    for (std::size_t fixed : {0, 1, 2, 3, 4, 5, 6, 7, 12, 14}) EXPECT_EQ(panel.colourMap[fixed], firstColours[fixed]) << fixed;
    const PngImage hd = picture("table" + std::to_string(t + 1));
    ASSERT_TRUE(hd.valid);
    EXPECT_EQ(hd.width, 880);
    EXPECT_EQ(hd.height, 190);
    pictures.insert(hd.pixels);
  }
  EXPECT_EQ(panels.size(), 4u);
  EXPECT_EQ(pictures.size(), 4u);
}

}  // namespace
}  // namespace lumen
