/*
 * Checks the palette pictures drawn for prompts: paintQuestion lays out question lines, the YES
 * and NO words and a triangle marker, spinnerSquare places eight squares on a turning ring, and
 * paintBusy draws a title, the spinner and an optional second line. Each test builds a Sketch of
 * the expected indices using the same box-per-letter model. The real frame is first filled with
 * 77, so any pixel the painter leaves alone shows up in the pixel-by-pixel comparison. The palette
 * entries the painter wrote are checked last.
 */
#include "render/prompt_pictures.h"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace lumen {
namespace {

using Rgb = std::array<std::uint8_t, 3>;

// Letters of two colours: every glyph cell colour 1 with colour 0 in its top
// left pixel, so a drawn line shows as boxes of the base colour plus 1.
PromptLetters twoColourLetters() {
  PngImage image{640, 42, Bytes(640 * 42 * 4), true};
  for (std::int32_t y = 0; y < 42; ++y) {
    for (std::int32_t x = 0; x < 640; ++x) {
      std::uint8_t* pixel = &image.pixels[static_cast<std::size_t>(y * 640 + x) * 4];
      // The corner pixel of each 32 x 14 cell gets red 7 and every other pixel red 100; the
      // palette checks below find these as entries 16 and 17, the line base colour and base plus
      // 1.
      const bool corner = x % 32 == 0 && y % 14 == 0;
      pixel[0] = corner ? 7 : 100;
      pixel[1] = 50;
      pixel[2] = 250;
    }
  }
  return PromptLetters(image);
}

Rgb colourAt(const Palette& palette, std::size_t index) {
  return {palette[index * 3], palette[index * 3 + 1], palette[index * 3 + 2]};
}

// The expected picture: the letters' cells and the marker.
struct Sketch {
  PaletteFrame frame;
  // Each non-space character becomes an 18 x 28 box of base | 1 with a 1 x 2 patch of base at its
  // top left; spaces only advance x by 18, so "1 OF 3 MB" leaves gaps.
  void text(std::int32_t x, std::int32_t y, std::string_view characters, std::uint8_t base) {
    for (char c : characters) {
      if (c != ' ') {
        frame.fillRect(x, y, 18, 28, static_cast<std::uint8_t>(base | 1));
        frame.fillRect(x, y, 1, 2, base);
      }
      x += 18;
    }
  }
};

struct QuestionCase {
  std::size_t lines;
  std::int32_t width, height;
  bool yes;
  std::int32_t firstTop, answerTop, markerLeft;
};

TEST(PromptPictures, QuestionLinesAnswersAndMarkerWhereTheyBelong) {
  // The marker's rows, top to bottom: a right-pointing triangle.
  const std::vector<std::int32_t> markerRows = {1, 2, 3, 4, 5, 7, 8, 9, 10, 11, 11, 10, 9, 8, 7, 5, 4, 3, 2, 1};
  // Every row of the block is 34 pixels: the lines, one blank row, then the answer row. Three
  // lines start at 240 - 84 = 156 and the answers sit at 156 + 4 × 34 = 292. Four lines make six
  // rows of 204, centred as (480 - 204) / 2 = 138. The marker is 24 left of the chosen word: YES
  // starts at (640 - 198) / 2 = 221, giving 197, and NO at 221 + 126, giving 323.
  const std::vector<QuestionCase> cases = {
      {3, 640, 480, true, 156, 292, 197},   // up to three lines: the first at the middle less 84
      {3, 640, 480, false, 156, 292, 323},  // the marker moves to NO
      {4, 640, 480, true, 138, 308, 197},   // more lines: the block is centred
      {6, 640, 960, false, 344, 582, 323},  // a tall frame keeps its size
      {1, 320, 240, true, 36, 104, 37},
  };
  const PromptLetters letters = twoColourLetters();
  for (const QuestionCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.lines) + " lines in " + std::to_string(c.width) + "x" + std::to_string(c.height));
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < c.lines; ++i) lines.push_back(std::string(i + 2, 'X'));
    PaletteFrame frame(c.width, c.height);
    std::fill(frame.pixels().begin(), frame.pixels().end(), 77);
    Palette palette{};
    paintQuestion(frame, palette, letters, lines, c.yes);

    Sketch expected{PaletteFrame(c.width, c.height)};
    for (std::size_t i = 0; i < c.lines; ++i) {
      expected.text((c.width - 18 * static_cast<std::int32_t>(i + 2)) / 2, c.firstTop + 34 * static_cast<std::int32_t>(i),
                    lines[i], 16);
    }
    const std::int32_t yesX = (c.width - 198) / 2;
    expected.text(yesX, c.answerTop, "YES", c.yes ? 32 : 48);
    expected.text(yesX + 126, c.answerTop, "NO", c.yes ? 48 : 32);
    for (std::size_t i = 0; i < markerRows.size(); ++i) {
      expected.frame.fillRect(c.markerLeft, c.answerTop + 4 + static_cast<std::int32_t>(i), markerRows[i], 1, 1);
    }
    for (std::int32_t y = 0; y < c.height; ++y) {
      for (std::int32_t x = 0; x < c.width; ++x) {
        const auto at = static_cast<std::size_t>(y * c.width + x);
        if (frame.pixels()[at] != expected.frame.pixels()[at]) {
          ADD_FAILURE() << "first difference at " << x << "," << y << ": " << int{frame.pixels()[at]} << " not "
                        << int{expected.frame.pixels()[at]};
          // Setting y past the last row and breaking ends both loops, so only the first difference
          // is reported.
          y = c.height;
          break;
        }
      }
    }

    EXPECT_EQ(colourAt(palette, 0), (Rgb{16, 16, 24}));
    EXPECT_EQ(colourAt(palette, 1), (Rgb{255, 200, 80}));
    EXPECT_EQ(colourAt(palette, 16), (Rgb{7, 50, 250}));
    EXPECT_EQ(colourAt(palette, 17), (Rgb{100, 50, 250}));
    EXPECT_EQ(colourAt(palette, 32), (Rgb{16, 16, 24})) << "the chosen word's background is the screen's";
    // Entry 33 is the letter colour moved three fifths of the way to white: 465 = 3 × (255 - 100),
    // 615 = 3 × (255 - 50) and 15 = 3 × (255 - 250), giving (193, 173, 253).
    EXPECT_EQ(colourAt(palette, 33), (Rgb{100 + 465 / 5, 50 + 615 / 5, 250 + 15 / 5}));
    EXPECT_EQ(colourAt(palette, 48), (Rgb{16, 16, 24}));
    EXPECT_EQ(colourAt(palette, 49), (Rgb{40, 20, 100}));
  }
}

struct SquareCase {
  double seconds;
  int j;
  std::int32_t x, y;
};

TEST(PromptPictures, SpinnerSquaresTurnAroundTheCentre) {
  // The ring's centre is 28 below the frame's middle, at (320, 268), with radius 44; each place is
  // the top left of a 10 x 10 square, so square 0 at (359, 263) is centred at (364, 268). The
  // squares go clockwise, 45 degrees apart, and turn a quarter every 1/6 s.
  const std::vector<SquareCase> cases = {
      {0.0, 0, 359, 263}, {0.0, 1, 346, 294}, {0.0, 2, 315, 307}, {0.0, 3, 284, 294},
      {0.0, 4, 271, 263}, {0.0, 5, 284, 232}, {0.0, 6, 315, 219}, {0.0, 7, 346, 232},
      {1.0 / 6, 0, 315, 307},  // a quarter turn later square 0 is where square 2 was
      {1.0 / 3, 0, 271, 263},  {2.0 / 3, 6, 315, 219},  // one whole turn
  };
  for (const SquareCase& c : cases) {
    EXPECT_EQ(spinnerSquare(640, 480, c.seconds, c.j), (SquarePlace{c.x, c.y})) << c.seconds << " s, square " << c.j;
  }
}

TEST(PromptPictures, BusyScreenDrawsTitleSpinnerAndSecondLine) {
  const PromptLetters letters = twoColourLetters();
  PaletteFrame frame(640, 480);
  std::fill(frame.pixels().begin(), frame.pixels().end(), 77);
  Palette palette{};
  paintBusy(frame, palette, letters, 0.0, "WAIT", "1 OF 3 MB");

  Sketch expected{PaletteFrame(640, 480)};
  // WAIT is centred as (640 - 4 × 18) / 2 = 284 at the same top as a short question, and the
  // nine-character second line as (640 - 162) / 2 = 239.
  expected.text(284, 156, "WAIT", 16);
  expected.text(239, 340, "1 OF 3 MB", 16);
  const std::vector<std::pair<std::int32_t, std::int32_t>> squares = {
      {359, 263}, {346, 294}, {315, 307}, {284, 294}, {271, 263}, {284, 232}, {315, 219}, {346, 232}};
  for (std::size_t j = 0; j < squares.size(); ++j) {
    expected.frame.fillRect(squares[j].first, squares[j].second, 10, 10, static_cast<std::uint8_t>(j + 1));
  }
  EXPECT_TRUE(std::equal(frame.pixels().begin(), frame.pixels().end(), expected.frame.pixels().begin()));

  EXPECT_EQ(colourAt(palette, 0), (Rgb{16, 16, 24}));
  EXPECT_EQ(colourAt(palette, 1), (Rgb{255, 192, 64}));
  EXPECT_EQ(colourAt(palette, 5), (Rgb{81, 66, 34}));
  EXPECT_EQ(colourAt(palette, 8), (Rgb{27, 26, 24}));
  EXPECT_EQ(colourAt(palette, 16), (Rgb{7, 50, 250}));

  // Without a second line only the title and the spinner are drawn.
  paintBusy(frame, palette, letters, 0.0, "WAIT", "");
  // This pixel lies inside the F of the former second line, so a 0 there shows the repaint cleared
  // it.
  EXPECT_EQ(frame.pixels()[340 * 640 + 300], 0);
}

}  // namespace
}  // namespace lumen
