/*
 * Draws the round icon pixel by pixel. Each pixel centre inside a circle of radius 60/128 of the
 * size is lit by a dome term plus a highlight, given a little more blue, and faded to clear over
 * the outer rim. Pixels outside the circle stay all zero.
 */
#include "render/icon_picture.h"

#include <cmath>

namespace lumen {

std::vector<std::uint8_t> iconPixels(int size) {
  if (size <= 0) return {};
  std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
  // The ball fills 60/64 of the half width, whatever the size.
  const double centre = size / 2.0, radius = size * 60.0 / 128.0;
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double dx = (x + 0.5 - centre) / radius, dy = (y + 0.5 - centre) / radius;
      const double r2 = dx * dx + dy * dy;
      if (r2 > 1) continue;
      // The highlight peaks at dx -0.35, dy -0.4, up and left of the centre; the centre pixel gets
      // a light of about 0.82, so v is 209.
      const double hx = dx + 0.35, hy = dy + 0.4;
      const double light = 0.35 + 0.45 * std::sqrt(1 - r2) + 0.6 * std::exp(-(hx * hx + hy * hy) * 12);
      const int v = static_cast<int>(std::fmin(255.0, 255 * light));
      std::uint8_t* p = &pixels[(static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)) * 4];
      p[0] = static_cast<std::uint8_t>(v);
      p[1] = static_cast<std::uint8_t>(v);
      p[2] = static_cast<std::uint8_t>(std::fmin(255.0, v * 1.1 + 10));
      // Alpha falls linearly from 255 at r2 0.96 to 0 at r2 1, so r2 0.98 gives 127.
      p[3] = static_cast<std::uint8_t>(r2 > 0.96 ? 255 * (1 - r2) / 0.04 : 255);
    }
  }
  return pixels;
}

}  // namespace lumen
