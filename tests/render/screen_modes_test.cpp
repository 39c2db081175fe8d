/*
 * Checks the frame sizes and pixel shapes for each screen mode, and letterbox's fit of a frame
 * into a window, including rounding and empty windows or frames.
 */
#include "render/screen_modes.h"

#include <gtest/gtest.h>

namespace lumen {
namespace {

TEST(ScreenModes, FrameSizesAndPixelShapes) {
  struct Case {
    ScreenMode mode;
    std::int32_t height;
    std::int32_t view;
    double aspect;
    std::int32_t intro;
  };
  // View rows are the frame height less 33 in every mode; 1.4583333 is 350 / 240, so 320 ×
  // 1.4583333 / 350 = 4 / 3 and 350 lines show at 4:3.
  const Case cases[] = {
      {ScreenMode::normal, 240, 207, 1.0, 480},
      {ScreenMode::high, 350, 317, 1.4583333, 480},
      {ScreenMode::full, 609, 576, 1.4583333, 960},
      {ScreenMode::tall, 609, 576, 1.0, 960},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.mode));
    EXPECT_EQ(tableFrameHeight(c.mode), c.height);
    EXPECT_EQ(tableViewRows(c.mode), c.view);
    EXPECT_NEAR(tablePixelAspect(c.mode), c.aspect, 1e-6);
    EXPECT_EQ(introFrameHeight(c.mode), c.intro);
  }
}

TEST(Letterbox, CentresTheFrameShapeInTheWindow) {
  struct Case {
    std::int32_t frameWidth, frameHeight;
    double aspect;
    std::int32_t windowWidth, windowHeight;
    Viewport expected;
  };
  const double tallPixels = tablePixelAspect(ScreenMode::full);
  // 800 x 1000 keeps the width, so 4:3 needs 600 rows with (1000 - 600) / 2 = 200 below. In the
  // tall-pixel 700 x 700 case the height is 525, and (700 - 525) / 2 = 87.5 becomes 87. A
  // zero-height frame gets the whole window.
  const Case cases[] = {
      {320, 240, 1.0, 1920, 1080, {240, 0, 1440, 1080}},
      {320, 609, tallPixels, 1920, 1080, {546, 0, 828, 1080}},
      {320, 240, 1.0, 960, 720, {0, 0, 960, 720}},
      {320, 240, 1.0, 800, 1000, {0, 200, 800, 600}},    // bars above and below
      {640, 480, 1.0, 1001, 751, {0, 0, 1001, 751}},     // 750.75 rounds up
      {320, 350, 1.0, 700, 700, {30, 0, 640, 700}},      // square pixels in high mode
      {320, 350, tallPixels, 700, 700, {0, 87, 700, 525}},  // 350 lines shown at 4:3
      {320, 240, 1.0, 0, 0, {0, 0, 0, 0}},
      {320, 0, 1.0, 640, 480, {0, 0, 640, 480}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.frameWidth << "x" << c.frameHeight << " in " << c.windowWidth << "x"
                                    << c.windowHeight);
    Viewport v = letterbox(c.frameWidth, c.frameHeight, c.aspect, c.windowWidth, c.windowHeight);
    EXPECT_EQ(v.x, c.expected.x);
    EXPECT_EQ(v.y, c.expected.y);
    EXPECT_EQ(v.width, c.expected.width);
    EXPECT_EQ(v.height, c.expected.height);
  }
}

}  // namespace
}  // namespace lumen
