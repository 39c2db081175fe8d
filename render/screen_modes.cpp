/*
 * Turns `--res` words into mode numbers and derives each mode's table frame height, view rows
 * above the score display, pixel aspect and intro height. letterbox then fits a frame of a given
 * shape into a window, centred.
 */
#include "render/screen_modes.h"

#include <algorithm>
#include <cmath>

namespace lumen {

std::uint8_t screenModeWord(std::string_view word) {
  if (word == "normal") return 0;
  if (word == "full") return 2;
  if (word == "tall") return 3;
  return 1;  // "high" and every other word
}

std::int32_t tableFrameHeight(ScreenMode mode) {
  switch (mode) {
    case ScreenMode::normal: return 240;
    case ScreenMode::high: return 350;
    case ScreenMode::full:
    case ScreenMode::tall: return 609;
  }
  return 240;
}

std::int32_t tableViewRows(ScreenMode mode) { return tableFrameHeight(mode) - scoreDisplayRows; }

double tablePixelAspect(ScreenMode mode) {
  if (mode == ScreenMode::tall) return 1.0;
  // Full mode is capped at 350 lines, so it has the same pixel shape as high mode. For high:
  // (4/3)/(320/350) = 350/240 ≈ 1.458. For normal, 240 lines gives 1.0.
  double lines = std::min(tableFrameHeight(mode), 350);
  return (4.0 / 3.0) / (tableFrameWidth / lines);
}

std::int32_t introFrameHeight(ScreenMode mode) {
  return mode == ScreenMode::full || mode == ScreenMode::tall ? 960 : 480;
}

Viewport letterbox(std::int32_t frameWidth, std::int32_t frameHeight, double pixelAspect, std::int32_t windowWidth,
                   std::int32_t windowHeight) {
  double ratio = frameWidth * pixelAspect / frameHeight;
  // A frame without a shape (no rows, no aspect) fills the window.
  if (!std::isfinite(ratio) || ratio <= 0.0) return Viewport{0, 0, windowWidth, windowHeight};
  // Fits the width first, then the height if needed. A 1280 by 720 window with ratio 4/3 gives
  // height 960, which is too tall. The height becomes 720 and the width lround(720 * 4/3) = 960,
  // at x offset 160.
  auto height = static_cast<std::int32_t>(std::lround(windowWidth / ratio));
  std::int32_t width = windowWidth;
  if (windowHeight < height) {
    height = windowHeight;
    width = static_cast<std::int32_t>(std::lround(windowHeight * ratio));
  }
  return Viewport{(windowWidth - width) / 2, (windowHeight - height) / 2, width, height};
}

}  // namespace lumen
