#pragma once
// Which lamp lights each pixel of the table picture: the lamps' colours
// found in the picture, smoothed, with the small enclosed gaps between and
// inside them filled and the edges grown by two pixels. The replacement
// playfield mixes its lit picture in where the pixel's lamp is lit.
#include <array>
#include <cstdint>
#include <span>

#include "base/files.h"

namespace lumen {

inline constexpr int lampMapWidth = 320;
inline constexpr int lampMapHeight = 576;

// `picture` holds one colour index a pixel (320 x 576, top row first);
// `lampOfColour` the lamp (1-255) whose colour list changes each colour
// index, 0 for none. One byte a pixel: its lamp, or 0.
Bytes buildLampMap(std::span<const std::uint8_t> picture, const std::array<std::uint8_t, 256>& lampOfColour);

}  // namespace lumen
