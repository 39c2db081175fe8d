#pragma once
// Frame sizes and pixel shapes of the four screen modes, and the letterboxed
// viewport a frame gets in the window.
#include <cstdint>
#include <string_view>

namespace lumen {

// The `--res` names normal, high, full and tall, in this order.
enum class ScreenMode : std::uint8_t { normal = 0, high = 1, full = 2, tall = 3 };

// The `--res` words: normal 0, full 2, tall 3, anything else high (1).
std::uint8_t screenModeWord(std::string_view word);

inline constexpr std::int32_t tableFrameWidth = 320;
// The score display takes the last rows of every table frame.
inline constexpr std::int32_t scoreDisplayRows = 33;

// 240, 350 or 609 rows; 609 shows the whole 576-row table above the display.
std::int32_t tableFrameHeight(ScreenMode mode);
std::int32_t tableViewRows(ScreenMode mode);
// The VGA showed 320 columns across a 4:3 screen: 350 lines make tall
// pixels, 240 square ones. Tall mode keeps square pixels for the whole table.
double tablePixelAspect(ScreenMode mode);
// The intro's picture is 640 wide; its tall modes double the height.
std::int32_t introFrameHeight(ScreenMode mode);

struct Viewport {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t width = 0;
  std::int32_t height = 0;
  bool operator==(const Viewport&) const = default;
};

// The largest centred rectangle of the frame's shape (its width times the
// pixel aspect over its height) inside the window.
Viewport letterbox(std::int32_t frameWidth, std::int32_t frameHeight, double pixelAspect, std::int32_t windowWidth,
                   std::int32_t windowHeight);

}  // namespace lumen
