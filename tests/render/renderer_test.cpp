/*
 * Draws palette frames through a Renderer in a test window and reads the window back to check its
 * passes. The checks cover the exact palette expansion at whole scales, which way up rows land and
 * the letterbox viewport for each screen mode. They also cover where smoothing may blend, changing
 * frame and offscreen target sizes, and the CRT look's scanlines and lack of moire. The helpers
 * build seeded random palettes and frames and look up the colour expected at a scene pixel. Each
 * check compares that colour against WindowPicture pixels, whose at() counts rows from the top.
 */
#include "render/renderer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "tests/render/display_fixture.h"

namespace lumen {
namespace {

using test::WindowPicture;

Palette randomPalette(std::uint32_t seed) {
  // 768 bytes: three per entry for all 256 indices, the layout colourOf reads.
  auto bytes = test::randomBytes(768, seed);
  Palette palette{};
  std::copy(bytes.begin(), bytes.end(), palette.begin());
  return palette;
}

PaletteFrame randomFrame(std::int32_t width, std::int32_t height, std::uint32_t seed) {
  PaletteFrame frame(width, height);
  auto bytes = test::randomBytes(frame.pixels().size(), seed);
  std::copy(bytes.begin(), bytes.end(), frame.pixels().begin());
  return frame;
}

std::array<std::uint8_t, 3> colourOf(const Palette& palette, std::uint8_t index) {
  return {palette[index * 3u], palette[index * 3u + 1], palette[index * 3u + 2]};
}

std::uint8_t indexAt(const PaletteFrame& frame, std::int32_t x, std::int32_t y) {
  return frame.pixels()[static_cast<std::size_t>(y * frame.width() + x)];
}

class RendererTest : public test::DisplayTest {};

TEST_F(RendererTest, PalettePassMatchesACpuExpansionAtWholeScales) {
  struct Case {
    std::int32_t width, height, scale;
  };
  // 37 x 23 has rows that are no multiple of 4 bytes.
  const Case cases[] = {{320, 240, 1}, {320, 240, 2}, {320, 240, 3}, {37, 23, 5}, {640, 480, 1}, {320, 350, 3}};
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  std::uint32_t seed = 1;
  for (const Case& c : cases) {
    for (bool smooth : {false, true}) {
      SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.scale << " smooth " << smooth);
      PaletteFrame frame = randomFrame(c.width, c.height, ++seed);
      Palette palette = randomPalette(++seed);
      renderer.setPalette(palette);
      renderer.setSmoothing(smooth);
      WindowPicture picture = drawAndRead(renderer, frame, c.width * c.scale, c.height * c.scale);
      ASSERT_EQ(renderer.viewport(), (Viewport{0, 0, c.width * c.scale, c.height * c.scale}));
      int wrong = 0;
      for (std::int32_t y = 0; y < picture.height; ++y) {
        for (std::int32_t x = 0; x < picture.width; ++x) {
          auto expected = colourOf(palette, indexAt(frame, x / c.scale, y / c.scale));
          // Only the first three wrong pixels are reported; the count still covers all of them.
          if (picture.at(x, y) != expected && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
        }
      }
      EXPECT_EQ(wrong, 0);
    }
  }
}

TEST_F(RendererTest, FrameRowZeroShowsAtTheTopOfTheWindow) {
  std::int32_t width = window_->pixelWidth();
  std::int32_t height = window_->pixelHeight();
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  Palette palette{};
  palette[1 * 3] = 255;      // 1 red: top row
  palette[2 * 3 + 2] = 255;  // 2 blue: bottom row
  palette[3 * 3 + 1] = 255;  // 3 green: left column
  renderer.setPalette(palette);
  PaletteFrame frame(320, 240);
  frame.fillRect(0, 0, 320, 1, 1);
  frame.fillRect(0, 239, 320, 1, 2);
  frame.fillRect(0, 1, 1, 238, 3);
  WindowPicture picture = drawAndRead(renderer, frame, width, height);

  Viewport v = renderer.viewport();
  // A viewport's y counts from the window's bottom, so the top row of a viewport reaching the
  // window's top is height - 0 - height = 0.
  std::int32_t top = height - v.y - v.height;  // first viewport row counted from the top
  using Rgb = std::array<std::uint8_t, 3>;
  EXPECT_EQ(picture.at(v.x + v.width / 2, top), (Rgb{255, 0, 0}));
  EXPECT_EQ(picture.at(v.x + v.width / 2, top + v.height - 1), (Rgb{0, 0, 255}));
  EXPECT_EQ(picture.at(v.x, top + v.height / 2), (Rgb{0, 255, 0}));
  // The right column holds index 0, black here, so green there would mean the picture came out
  // mirrored.
  EXPECT_EQ(picture.at(v.x + v.width - 1, top + v.height / 2), (Rgb{0, 0, 0}));
  // Read back bottom row first: the last row read is the window's top.
  std::size_t lastRow = static_cast<std::size_t>(height - 1 - top) * static_cast<std::size_t>(width) * 3;
  EXPECT_EQ(picture.rgb[lastRow + static_cast<std::size_t>(v.x + v.width / 2) * 3], 255);
}

// The bounding box of the non-black pixels, y from the bottom like a viewport.
Viewport litArea(const WindowPicture& picture) {
  // Starting with an empty box (left past the right edge, right at -1) lets the first lit pixel
  // set all four sides; only red is tested, since the lit index is white.
  std::int32_t left = picture.width, right = -1, bottom = picture.height, top = -1;
  for (std::int32_t y = 0; y < picture.height; ++y) {
    for (std::int32_t x = 0; x < picture.width; ++x) {
      if (picture.at(x, y)[0] == 0) continue;
      left = std::min(left, x);
      right = std::max(right, x);
      bottom = std::min(bottom, picture.height - 1 - y);
      top = std::max(top, picture.height - 1 - y);
    }
  }
  return Viewport{left, bottom, right - left + 1, top - bottom + 1};
}

TEST_F(RendererTest, LetterboxForEachScreenModeAndWindowSize) {
  struct Frame {
    std::int32_t width, height;
    double aspect;
  };
  const double tallPixels = tablePixelAspect(ScreenMode::high);
  const Frame frames[] = {
      {320, 240, 1.0},         // normal
      {320, 350, tallPixels},  // high
      {320, 609, tallPixels},  // full
      {320, 609, 1.0},         // tall
      {320, 350, 1.0},         // high with square pixels
      {640, 480, 1.0},         // intro
      {640, 960, 1.0},         // tall intro
  };
  // Wide, 4:3, near-square and portrait windows, so each frame is fitted with bars at the sides
  // and with bars above and below.
  const std::int32_t windows[][2] = {{1920, 1080}, {960, 720}, {1280, 1024}, {700, 1200}};
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  Palette palette{};
  palette.fill(255);
  renderer.setPalette(palette);
  for (const Frame& f : frames) {
    for (const auto& w : windows) {
      SCOPED_TRACE(testing::Message() << f.width << "x" << f.height << " aspect " << f.aspect << " in " << w[0]
                                      << "x" << w[1]);
      renderer.setPixelAspect(f.aspect);
      PaletteFrame frame(f.width, f.height);
      frame.fillRect(0, 0, f.width, f.height, 1);
      WindowPicture picture = drawAndRead(renderer, frame, w[0], w[1]);
      Viewport expected = letterbox(f.width, f.height, f.aspect, w[0], w[1]);
      EXPECT_EQ(renderer.viewport(), expected);
      // Both the reported viewport and the pixels actually lit must equal letterbox(), so the
      // renderer neither draws outside its stated area nor leaves part of it dark.
      EXPECT_EQ(litArea(picture), expected);
    }
  }
  // Spot checks worked out by hand.
  renderer.setPixelAspect(1.0);
  drawAndRead(renderer, PaletteFrame(320, 240), 1920, 1080);
  // 320 x 240 is 4:3, so 1080 rows give 1440 columns, centred with (1920 - 1440) / 2 = 240 on each
  // side.
  EXPECT_EQ(renderer.viewport(), (Viewport{240, 0, 1440, 1080}));
  renderer.setPixelAspect(tallPixels);
  drawAndRead(renderer, PaletteFrame(320, 609), 1920, 1080);
  // 320 × 1.4583333 / 609 ≈ 0.766, so 1080 rows give 828 columns, leaving (1920 - 828) / 2 = 546.
  EXPECT_EQ(renderer.viewport(), (Viewport{546, 0, 828, 1080}));
  renderer.setPixelAspect(1.0);
  drawAndRead(renderer, PaletteFrame(320, 350), 1920, 1050);
  EXPECT_EQ(renderer.viewport(), (Viewport{480, 0, 960, 1050}));  // square pixels: 320:350
}

// Along one axis at a non-whole scale: the scene pixel under the output
// pixel's centre, whether the centre lies right on a boundary (then either
// neighbour is right), and whether a boundary falls strictly inside the pixel.
struct AxisCell {
  std::int32_t centre;
  bool tie;
  bool straddles;
};
// At scale 4.5, output pixel 4 spans scene 0.889 to 1.111. The boundary 1 falls inside it, so it
// straddles, and its centre 4.5 / 4.5 = 1.0 is a tie. Pixel 3 spans 0.667 to 0.889 and is plain
// scene pixel 0. The 1e-9 margins keep a boundary lying on an edge from counting.
AxisCell cellAt(std::int32_t output, double scale) {
  double low = output / scale;
  double high = (output + 1) / scale;
  double centre = (output + 0.5) / scale;
  double boundary = std::floor(high);
  return {static_cast<std::int32_t>(std::floor(centre)), std::abs(centre - std::round(centre)) < 1e-9,
          boundary > low + 1e-9 && boundary < high - 1e-9};
}

TEST_F(RendererTest, SmoothingBlendsOnlyPixelsOnSceneBoundaries) {
  // 320 x 240 into 1440 x 1080: 4.5 window pixels per frame pixel.
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  Palette palette = randomPalette(77);
  renderer.setPalette(palette);
  PaletteFrame frame = randomFrame(320, 240, 78);
  const double scale = 4.5;
  for (bool smooth : {false, true}) {
    SCOPED_TRACE(smooth ? "smoothed" : "crisp");
    renderer.setSmoothing(smooth);
    WindowPicture picture = drawAndRead(renderer, frame, 1440, 1080);
    ASSERT_EQ(renderer.viewport(), (Viewport{0, 0, 1440, 1080}));
    int wrong = 0;
    int blended = 0;
    for (std::int32_t y = 0; y < 1080; ++y) {
      AxisCell row = cellAt(y, scale);
      for (std::int32_t x = 0; x < 1440; ++x) {
        AxisCell column = cellAt(x, scale);
        auto shown = picture.at(x, y);
        auto crisp = colourOf(palette, indexAt(frame, column.centre, row.centre));
        bool onBoundary = column.straddles || row.straddles;
        // With smoothing off, or where no boundary is crossed, the pixel must show a single scene
        // colour; at a tie either neighbour along that axis is accepted.
        if (!smooth || !onBoundary) {
          bool matches = false;
          for (std::int32_t sy : {row.centre, row.tie ? row.centre - 1 : row.centre}) {
            for (std::int32_t sx : {column.centre, column.tie ? column.centre - 1 : column.centre}) {
              matches = matches || shown == colourOf(palette, indexAt(frame, sx, sy));
            }
          }
          if (!matches && ++wrong <= 3) ADD_FAILURE() << "pixel " << x << "," << y;
          continue;
        }
        // A blend stays within the range of the neighbours it mixes.
        std::int32_t x0 = column.straddles ? static_cast<std::int32_t>(std::floor((x + 1) / scale)) - 1 : column.centre;
        std::int32_t y0 = row.straddles ? static_cast<std::int32_t>(std::floor((y + 1) / scale)) - 1 : row.centre;
        std::int32_t x1 = column.straddles ? x0 + 1 : x0;
        std::int32_t y1 = row.straddles ? y0 + 1 : y0;
        for (int channel = 0; channel < 3; ++channel) {
          int low = 255, high = 0;
          for (std::int32_t sy : {y0, y1}) {
            for (std::int32_t sx : {x0, x1}) {
              int value = colourOf(palette, indexAt(frame, sx, sy))[static_cast<std::size_t>(channel)];
              low = std::min(low, value);
              high = std::max(high, value);
            }
          }
          int value = shown[static_cast<std::size_t>(channel)];
          // One step of slack on each side allows for rounding in the blend.
          if ((value < low - 1 || value > high + 1) && ++wrong <= 3) ADD_FAILURE() << "blend " << x << "," << y;
        }
        if (shown != crisp) ++blended;
      }
    }
    EXPECT_EQ(wrong, 0);
    if (smooth) {
      // Many boundary pixels must really differ from the crisp colour, or a smoothing pass that
      // did nothing would pass.
      EXPECT_GT(blended, 100000);
    }
  }
}

TEST_F(RendererTest, ChangingFrameSizesKeepsDrawingCorrectly) {
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  Palette palette = randomPalette(5);
  renderer.setPalette(palette);
  // The last size repeats the first, so returning to an earlier frame size is covered; the window
  // matches the frame, so the scale is 1.
  for (auto [width, height] : {std::pair{320, 240}, std::pair{320, 609}, std::pair{640, 480}, std::pair{320, 240}}) {
    SCOPED_TRACE(testing::Message() << width << "x" << height);
    PaletteFrame frame = randomFrame(width, height, static_cast<std::uint32_t>(width + height));
    WindowPicture picture = drawAndRead(renderer, frame, width, height);
    int wrong = 0;
    for (std::int32_t y = 0; y < height; ++y) {
      for (std::int32_t x = 0; x < width; ++x) wrong += picture.at(x, y) != colourOf(palette, indexAt(frame, x, y));
    }
    EXPECT_EQ(wrong, 0);
  }
  // An empty frame leaves a cleared window.
  WindowPicture cleared = drawAndRead(renderer, PaletteFrame(), 64, 48);
  EXPECT_TRUE(std::all_of(cleared.rgb.begin(), cleared.rgb.end(), [](std::uint8_t v) { return v == 0; }));
}

// With replacement pictures on, a frame whose map replaces nothing shows the
// palette picture, also on the first frame after the window changed size.
TEST_F(RendererTest, PicturesPassKeepsThePalettePictureAcrossWindowSizes) {
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  const std::vector<std::uint8_t> rgba(4 * 4 * 4, 200);
  renderer.setPicture(firstSlide, rgba, 4, 4);
  renderer.setPicturesEnabled(true);
  const Palette palette = randomPalette(11);
  renderer.setPalette(palette);
  const PaletteFrame frame = randomFrame(40, 30, 12);
  ArtFrame art;
  art.reset(frame.width(), frame.height());
  art.use(firstSlide, 4, 4);
  // Scales 2, 3, 2 change the window size twice, so each draw after the first is also the first
  // after a resize; drawFrame and readWindowPixels are called directly with the ArtFrame.
  for (const std::int32_t scale : {2, 3, 2}) {
    SCOPED_TRACE(scale);
    renderer.drawFrame(frame, 40 * scale, 30 * scale, 1.0, &art);
    WindowPicture picture{40 * scale, 30 * scale, {}};
    renderer.readWindowPixels(picture.width, picture.height, picture.rgb);
    int wrong = 0;
    for (std::int32_t y = 0; y < picture.height; ++y) {
      for (std::int32_t x = 0; x < picture.width; ++x) {
        wrong += picture.at(x, y) != colourOf(palette, indexAt(frame, x / scale, y / scale));
      }
    }
    EXPECT_EQ(wrong, 0);
  }
}

TEST_F(RendererTest, RenderTargetKeepsItsTextureAndReportsAnIncompleteFramebuffer) {
  RenderTarget target;
  target.resize(320, 240);
  // Resizing to the same size or to a new height must reuse the same texture and framebuffer
  // names.
  std::uint32_t texture = target.texture();
  std::uint32_t framebuffer = target.framebuffer();
  ASSERT_NE(texture, 0u);
  target.resize(320, 240);
  target.resize(320, 609);
  EXPECT_EQ(target.texture(), texture);
  EXPECT_EQ(target.framebuffer(), framebuffer);
  EXPECT_EQ(target.height(), 609);

  testing::internal::CaptureStderr();
  target.resize(0, 0);  // a texture without pixels cannot be drawn into
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "[error] offscreen framebuffer incomplete\n");
}

// Mean brightness of each window row of the viewport, top first.
std::vector<double> rowBrightness(const WindowPicture& picture, const Viewport& v) {
  std::vector<double> rows;
  // Converts the viewport's bottom-based y into the top-based row index used by at().
  std::int32_t top = picture.height - v.y - v.height;
  for (std::int32_t y = top; y < top + v.height; ++y) {
    double sum = 0;
    for (std::int32_t x = v.x; x < v.x + v.width; ++x) {
      auto c = picture.at(x, y);
      sum += c[0] + c[1] + c[2];
    }
    // Divides by three channels per pixel, so the result is a mean channel value from 0 to 255.
    rows.push_back(sum / (3.0 * v.width));
  }
  return rows;
}

TEST_F(RendererTest, CrtScanlinesFollowTheSceneRows) {
  // 4.5 window rows per scene row: rows through a beam's centre are bright,
  // rows between two scene rows dark.
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  Palette palette{};
  std::fill(palette.begin() + 3, palette.begin() + 6, 150);
  renderer.setPalette(palette);
  renderer.setCrtEnabled(true);
  PaletteFrame frame(320, 240);
  frame.fillRect(0, 0, 320, 240, 1);
  testing::internal::CaptureStderr();
  WindowPicture picture = drawAndRead(renderer, frame, 1440, 1080);
  // The CRT shader must build without a log line; otherwise the look is switched off and the plain
  // picture would be measured.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ASSERT_TRUE(renderer.crtEnabled());
  auto rows = rowBrightness(picture, renderer.viewport());
  double centres = 0, edges = 0;
  int centreCount = 0, edgeCount = 0;
  // Skipping 8 rows at each end keeps the viewport's edges out. The phase is where a row's centre
  // falls within its scene row. Row 2 gives 2.5 / 4.5 ≈ 0.56, a centre row, while row 4 gives 4.5
  // / 4.5 = 1.0, whose fractional part 0.0 makes it an edge row.
  for (std::size_t y = 8; y + 8 < rows.size(); ++y) {
    double phase = std::fmod((static_cast<double>(y) + 0.5) / 4.5, 1.0);
    if (std::abs(phase - 0.5) < 0.15) centres += rows[y], ++centreCount;
    if (phase < 0.12 || phase > 0.88) edges += rows[y], ++edgeCount;
  }
  ASSERT_GT(centreCount, 0);
  ASSERT_GT(edgeCount, 0);
  EXPECT_GT(centres / centreCount, 1.3 * (edges / edgeCount));
}

TEST_F(RendererTest, CrtLookShowsNoMoireAtCommonWindowSizes) {
  // A flat grey picture. Moire shows as scanlines whose contrast swells and
  // fades across the window: the contrast within each scene row's height,
  // averaged over a few scene rows, must be the same everywhere.
  struct Case {
    std::int32_t frameHeight;
    double aspect;
    std::int32_t windowWidth, windowHeight;
  };
  const double tallPixels = tablePixelAspect(ScreenMode::high);
  const Case cases[] = {
      {609, tallPixels, 1920, 1080}, {350, tallPixels, 1920, 1080}, {240, 1.0, 1920, 1080},
      {240, 1.0, 960, 720},          {350, tallPixels, 1280, 1024}, {609, 1.0, 1920, 1200},
      {240, 1.0, 1366, 768},         {350, tallPixels, 960, 720},
  };
  Renderer renderer;
  ASSERT_TRUE(renderer.setUp(installedShaders(), 640, 480, 1.0));
  Palette palette{};
  std::fill(palette.begin() + 3, palette.begin() + 6, 170);
  renderer.setPalette(palette);
  renderer.setCrtEnabled(true);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "320x" << c.frameHeight << " in " << c.windowWidth << "x" << c.windowHeight);
    renderer.setPixelAspect(c.aspect);
    PaletteFrame frame(320, c.frameHeight);
    frame.fillRect(0, 0, 320, c.frameHeight, 1);
    WindowPicture picture = drawAndRead(renderer, frame, c.windowWidth, c.windowHeight);
    Viewport v = renderer.viewport();
    auto rows = rowBrightness(picture, v);
    double rowsPerSceneRow = static_cast<double>(v.height) / c.frameHeight;
    // reach is one more than the rows a scene row covers, so each window of rows holds a beam
    // centre and a gap; 609 rows in a 1080-row viewport give ceil(1.77) + 1 = 3.
    auto reach = static_cast<std::size_t>(std::ceil(rowsPerSceneRow)) + 1;
    std::vector<double> contrast;
    for (std::size_t y = 2; y + reach + 2 < rows.size(); ++y) {
      auto [low, high] = std::minmax_element(rows.begin() + static_cast<std::ptrdiff_t>(y),
                                             rows.begin() + static_cast<std::ptrdiff_t>(y + reach));
      // Contrast is the brightest row over the darkest within the window.
      contrast.push_back(*high / *low);
    }
    // Averages the contrast over about four scene rows, 7 window rows in the 609-row case; moire
    // would show as these averages drifting across the viewport.
    auto span = static_cast<std::size_t>(std::lround(4.0 * rowsPerSceneRow));
    double least = 1e9, most = 0;
    for (std::size_t y = 0; y + span < contrast.size(); ++y) {
      double sum = 0;
      for (std::size_t i = 0; i < span; ++i) sum += contrast[y + i];
      least = std::min(least, sum / static_cast<double>(span));
      most = std::max(most, sum / static_cast<double>(span));
    }
    EXPECT_LT(most - least, 0.035) << "contrast from " << least << " to " << most;
    // The middle row's mean channel must stay above 100, with the grey at 170.
    EXPECT_GT(rows[rows.size() / 2], 100.0);  // the look keeps the picture bright
  }
}

}  // namespace
}  // namespace lumen
