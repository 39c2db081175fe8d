#pragma once
// The game's icon: a steel pinball with a highlight, on a clear ground. The
// window shows it at 128 by 128; the desktop's launcher icons are the same
// picture drawn at their own sizes.
#include <cstdint>
#include <vector>

namespace lumen {

// `size` by `size` RGBA pixels, red first, top row first.
std::vector<std::uint8_t> iconPixels(int size);

}  // namespace lumen
