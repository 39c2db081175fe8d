#include <gtest/gtest.h>

#include <map>

#include "base/data_error.h"
#include "physics/table_layout.h"
#include "tools/builders/demo_carnival.h"
#include "tools/builders/iff_builder.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

// A program with the segments a table program has, in a small image: four
// first blocks, three masks, four strips, three masks, then small blocks
// (the last 230 bytes long).
struct LayoutProgram {
  std::vector<std::uint16_t> segments{0x0010, 0x0100, 0x0200, 0x0300, 0x08A0, 0x0E40, 0x13E0, 0x1600, 0x1800,
                                      0x1A00, 0x1C00, 0x21A0, 0x2740, 0x2CE0, 0x2CF0, 0x2D00, 0x2D10, 0x2D20, 0x2D30};
  std::map<std::uint16_t, Bytes> contents;
  std::size_t imageBytes = 0x2D30 * 16 + 230;

  LayoutProgram() {
    for (std::uint16_t strip : {0x13E0, 0x1600, 0x1800, 0x1A00}) contents[strip] = strip320(144, strip & 0xFF);
  }
  static Bytes strip320(int rows, int colour, int width = 320) {
    return test::chunkyPicture(width, rows, Bytes(static_cast<std::size_t>(width * rows), static_cast<std::uint8_t>(colour)),
                               Bytes(768, 7));
  }
  Bytes build() const {
    test::TableBuilder b(0, imageBytes);
    for (std::size_t i = 0; i < segments.size(); ++i) {
      b.codeWord(static_cast<std::uint16_t>(2 * i), segments[i]).relocation(static_cast<std::uint16_t>(2 * i), 0x0010);
    }
    for (const auto& [paragraph, bytes] : contents) {
      for (std::size_t i = 0; i < bytes.size(); ++i) b.farByte(paragraph, static_cast<std::uint32_t>(i), bytes[i]);
    }
    return b.build();
  }
};

TEST(TableLayout, SplitsAProgramIntoStripsMasksAndBlocks) {
  LayoutProgram p;
  p.contents[0x0300] = Bytes(23040, 0x11);
  p.contents[0x21A0] = Bytes(23040, 0x55);
  p.contents[0x1A00] = LayoutProgram::strip320(150, 9);  // only 144 rows are the table's
  const TableLayout layout = readTableLayout(p.build(), "TABLE2.PRG", 1);
  EXPECT_EQ(layout.name, "Turbo Jam");
  EXPECT_EQ(layout.codeBlock.value, 0x0000);
  EXPECT_EQ(layout.block3.value, 0x0200);
  EXPECT_TRUE(layout.smallBlocks.empty());
  EXPECT_EQ(layout.masks[0].bytes, Bytes(23040, 0x11));
  EXPECT_EQ(layout.masks[4].bytes, Bytes(23040, 0x55));
  EXPECT_EQ(layout.masks[6].bytes, Bytes(23040, 0));
  EXPECT_EQ(layout.picture[0], 0xE0);
  EXPECT_EQ(layout.picture[144 * 320], 0x00);
  EXPECT_EQ(layout.picture[576 * 320 - 1], 9);
  EXPECT_EQ(layout.strips[3].height, 150);
  EXPECT_EQ(layout.palette.size(), 256u);
  EXPECT_EQ(layout.block230.value, 0x2D30);
  EXPECT_EQ(layout.firstRemainingBlock.value, 0x2CE0);
}

TEST(TableLayout, RefusesProgramsOfAnotherShape) {
  struct Case {
    const char* what;
    std::function<void(LayoutProgram&)> change;
    const char* message;
  };
  const std::vector<Case> cases{
      {"two masks", [](LayoutProgram& p) { p.segments.erase(p.segments.begin() + 4); p.segments.push_back(0x2D28); },
       "TABLE1.PRG: expected three collision masks"},
      {"a wide strip", [](LayoutProgram& p) { p.contents[0x1600] = LayoutProgram::strip320(144, 1, 336); },
       "TABLE1.PRG: bad image strip"},
      {"few segments", [](LayoutProgram& p) { p.segments.resize(15); }, "TABLE1.PRG: unexpected segment layout"},
      {"no strips",
       [](LayoutProgram& p) {
         for (std::uint16_t s : {0x13E0, 0x1600, 0x1800, 0x1A00}) p.contents[s] = Bytes(16, 0);
       },
       "TABLE1.PRG: expected three collision masks"},
      {"short masks after", [](LayoutProgram& p) { p.segments.insert(p.segments.begin() + 12, 0x2000); },
       "TABLE1.PRG: collision mask block too short"},
  };
  for (const Case& c : cases) {
    LayoutProgram p;
    c.change(p);
    try {
      readTableLayout(p.build(), "TABLE1.PRG", 0);
      ADD_FAILURE() << c.what;
    } catch (const DataError& e) {
      EXPECT_STREQ(e.what(), c.message) << c.what;
    }
  }
  EXPECT_THROW(readTableLayout(std::filesystem::path("/nonexistent/TABLE1.PRG"), 0), DataError);
}

TEST(TableLayout, TheDemoTablesPictureShowsItsWalls) {
  const TableLayout layout = readTableLayout(test::demoCarnival(), "TABLE1.PRG", 0);
  EXPECT_EQ(layout.name, "Carnival");
  EXPECT_EQ(layout.block24448.value, 0x2F94);
  EXPECT_EQ(layout.block24192.value, 0x358C);
  EXPECT_EQ(layout.largeBlock.value, 0x2B00);
  EXPECT_EQ(layout.smallBlocks.size(), 3u);  // the flipper pictures
  // Masks 1 (walls, with the flippers at rest and the bank's targets
  // raised) and 3 (bit 2 and the slope zones) against the picture: every
  // wall pixel is painted as one (walls, bumpers, slingshots, the plunger,
  // the flippers, the targets in their lamps' colours), and nothing else
  // is, but where the return lane's rails run over the playfield.
  const auto bitOf = [](const TableMask& m, int x, int y) { return (m.bytes[static_cast<std::size_t>(y * 40 + x / 8)] >> (7 - (x & 7))) & 1; };
  constexpr std::uint8_t flipper = 19, rail = 22;
  int walls = 0, rails = 0;
  for (int y = 0; y < 576; ++y) {
    for (int x = 0; x < 320; ++x) {
      const std::uint8_t colour = layout.picture[static_cast<std::size_t>(y * 320 + x)];
      if (colour == rail) {
        ++rails;
        ASSERT_EQ(bitOf(layout.masks[2], x, y), 1) << "a rail on the ramps' walls at " << x << "," << y;
        continue;
      }
      const bool painted = (colour >= 2 && colour <= 6) || colour == 9 || colour == flipper || (colour >= 152 && colour <= 154);
      walls += bitOf(layout.masks[0], x, y);
      ASSERT_EQ(bitOf(layout.masks[0], x, y) == 1, painted) << x << "," << y;
    }
  }
  EXPECT_GT(walls, 20000);
  EXPECT_GT(rails, 1000);
  // The ramps' level is walls but for the return lane, open where the rules
  // put the ball on it (its centre) and down to its end.
  for (const auto& [x, y] : {std::pair{10, 260}, std::pair{22, 54}, std::pair{75, 418}}) EXPECT_EQ(bitOf(layout.masks[2], x, y), 0) << x << "," << y;
  EXPECT_EQ(bitOf(layout.masks[2], 160, 300), 1);
}

}  // namespace
}  // namespace lumen
