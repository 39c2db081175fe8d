#include "render/prompt_letters.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tools/builders/prompt_font.h"

namespace lumen {
namespace {

// A letters picture whose pixel (x, y) has index (x + 3y) mod 16: the first
// row's first sixteen pixels meet the colours in index order.
PngImage patternPicture(std::int32_t width, std::int32_t height) {
  PngImage image{width, height, Bytes(static_cast<std::size_t>(width * height) * 4), true};
  for (std::int32_t y = 0; y < height; ++y) {
    for (std::int32_t x = 0; x < width; ++x) {
      const auto index = static_cast<std::uint8_t>((x + 3 * y) % 16);
      std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>(y * width + x) * 4];
      pixel[0] = static_cast<std::uint8_t>(10 * index);
      pixel[1] = 7;
      pixel[2] = static_cast<std::uint8_t>(255 - index);
      pixel[3] = static_cast<std::uint8_t>(x);  // alpha does not count
    }
  }
  return image;
}

PngImage picture(std::int32_t width, std::int32_t height, std::vector<std::uint8_t> rgb) {
  PngImage image{width, height, {}, true};
  for (std::size_t i = 0; i < rgb.size(); i += 3) image.pixels.insert(image.pixels.end(), {rgb[i], rgb[i + 1], rgb[i + 2], 255});
  return image;
}

TEST(PromptLetters, ColoursAreNumberedAsTheyAppearUpToSixteen) {
  // 18 different colours in one row: the 17th and 18th fall back to index 0.
  std::vector<std::uint8_t> rgb;
  for (std::uint8_t i = 0; i < 18; ++i) rgb.insert(rgb.end(), {static_cast<std::uint8_t>(200 - i), 0, i});
  rgb.insert(rgb.end(), {198, 0, 2});  // a colour met before keeps its index
  const PromptLetters letters(picture(19, 1, rgb));
  ASSERT_EQ(letters.colours().size(), 16u);
  EXPECT_EQ(letters.colours()[0], (std::array<std::uint8_t, 3>{200, 0, 0}));
  EXPECT_EQ(letters.colours()[15], (std::array<std::uint8_t, 3>{185, 0, 15}));
  for (std::int32_t x = 0; x < 16; ++x) EXPECT_EQ(letters.index(x, 0), x);
  EXPECT_EQ(letters.index(16, 0), 0);
  EXPECT_EQ(letters.index(17, 0), 0);
  EXPECT_EQ(letters.index(18, 0), 2);

  EXPECT_TRUE(PromptLetters(PngImage{}).empty());
  EXPECT_TRUE(PromptLetters(PngImage{4, 4, Bytes(10), true}).empty()) << "pixels shorter than the size";
}

TEST(PromptLetters, UnreadableFileGivesEmptyLetters) {
  EXPECT_TRUE(readPromptLetters("/nonexistent/font.png").empty());
}

TEST(PromptLetters, GlyphNumbers) {
  const std::vector<std::pair<char, int>> cases = {{'0', 0},  {'9', 9},  {'A', 10}, {'Z', 35}, {'.', 36}, {':', 37},
                                                   {'-', 38}, {'>', 39}, {'?', 40}, {'a', -1}, {' ', -1}, {'/', -1},
                                                   {'@', -1}, {'[', -1}, {'\0', -1}};
  for (const auto& [c, glyph] : cases) EXPECT_EQ(glyphNumber(c), glyph) << c;
}

struct TextCase {
  std::string text;
  std::int32_t x, y;
  std::uint8_t base;
};

// Every glyph pixel lands on two frame rows, OR-ed with the base; nothing else
// in the frame changes.
TEST(PromptLetters, DrawTextPutsEachGlyphInItsCellTwiceAsHigh) {
  const PromptLetters letters(patternPicture(640, 42));
  const std::vector<TextCase> cases = {
      {"A?", 10, 20, 16},      // glyph 10 from the first row of glyphs, glyph 40 from the third
      {"1 2", 0, 0, 48},       // a space keeps its cell
      {"a.b", 30, 5, 32},      // lower case draws nothing
      {"ZZ", -20, 70, 16},     // cut at the left edge
      {"->", 150, 85, 16},     // cut at the right and bottom edges
  };
  for (const TextCase& c : cases) {
    PaletteFrame frame(180, 100);
    std::fill(frame.pixels().begin(), frame.pixels().end(), 99);
    drawText(frame, letters, c.text, c.x, c.y, c.base);
    PaletteFrame expected(180, 100);
    std::fill(expected.pixels().begin(), expected.pixels().end(), 99);
    for (std::size_t k = 0; k < c.text.size(); ++k) {
      const int g = glyphNumber(c.text[k]);
      if (g < 0) continue;
      for (std::int32_t row = 0; row < 28; ++row) {
        for (std::int32_t column = 0; column < 18; ++column) {
          const std::int32_t fx = c.x + 18 * static_cast<std::int32_t>(k) + column;
          const std::int32_t fy = c.y + row;
          if (fx < 0 || fx >= 180 || fy < 0 || fy >= 100) continue;
          const std::int32_t sx = 32 * (g % 20) + column, sy = 14 * (g / 20) + row / 2;
          expected.pixels()[static_cast<std::size_t>(fy * 180 + fx)] =
              static_cast<std::uint8_t>(((sx + 3 * sy) % 16) | c.base);
        }
      }
    }
    EXPECT_TRUE(std::equal(frame.pixels().begin(), frame.pixels().end(), expected.pixels().begin())) << c.text;
  }
}

TEST(PromptLetters, GlyphsOutsideASmallPictureAreCut) {
  // 100 by 14 holds glyphs 0 to 2 whole and four columns of glyph 3.
  const PromptLetters letters(picture(100, 14, std::vector<std::uint8_t>(100 * 14 * 3, 200)));
  PaletteFrame frame(200, 40);
  drawText(frame, letters, "3A1", 0, 0, 16);
  std::set<std::pair<int, int>> drawn;
  for (std::int32_t y = 0; y < 40; ++y)
    for (std::int32_t x = 0; x < 200; ++x)
      if (frame.pixels()[static_cast<std::size_t>(y * 200 + x)] != 0) drawn.emplace(x, y);
  EXPECT_EQ(drawn.size(), (4u + 18u) * 28u);
  EXPECT_TRUE(drawn.contains({3, 27}));
  EXPECT_FALSE(drawn.contains({4, 0}));
  EXPECT_FALSE(drawn.contains({18, 0})) << "A lies outside the picture";
  EXPECT_TRUE(drawn.contains({36, 0}));
  EXPECT_TRUE(drawn.contains({53, 27}));
}

TEST(PromptLetters, CentredLine) {
  EXPECT_EQ(centredTextX(640, 15), 185);
  EXPECT_EQ(centredTextX(640, 0), 320);
  EXPECT_EQ(centredTextX(320, 20), -20);
}

// The project's own letters: every glyph drawn inside its 18 by 14 cell, few
// enough colours that none is lost, and the demo set's letters different.
TEST(PromptFont, BothStylesHoldEveryGlyphInItsCell) {
  std::vector<std::vector<std::uint8_t>> styles;
  for (auto style : {test::PromptFontStyle::installed, test::PromptFontStyle::demo}) {
    styles.push_back(test::promptFontPixels(style));
    const PromptLetters letters(picture(test::promptFontWidth, test::promptFontHeight, styles.back()));
    ASSERT_FALSE(letters.empty());
    EXPECT_LT(letters.colours().size(), 16u) << "a 17th colour would be read as the background";
    EXPECT_EQ(letters.colours()[0], (std::array<std::uint8_t, 3>{16, 16, 24}));
    for (int g = 0; g <= 40; ++g) {
      const std::int32_t cellX = 32 * (g % 20), cellY = 14 * (g / 20);
      int inCell = 0;
      for (std::int32_t y = cellY; y < cellY + 14; ++y) {
        for (std::int32_t x = cellX; x < cellX + 32 && x < letters.width(); ++x) {
          if (letters.index(x, y) == 0) continue;
          EXPECT_LT(x, cellX + 18) << "glyph " << g << " spills out of its cell";
          ++inCell;
        }
      }
      EXPECT_GE(inCell, 3 * 3 * 2) << "glyph " << g << " (the smallest, \"-\", has three dots)";
    }
  }
  EXPECT_NE(styles[0], styles[1]);
}

}  // namespace
}  // namespace lumen
