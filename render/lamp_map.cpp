#include "render/lamp_map.h"

#include <algorithm>
#include <vector>

namespace lumen {

namespace {
constexpr int W = lampMapWidth;
constexpr int H = lampMapHeight;
constexpr std::size_t largestGap = 600;

std::size_t at(int x, int y) { return static_cast<std::size_t>(y) * W + static_cast<std::size_t>(x); }

// Calls f(x, y) for the pixels of the 3 x 3 square around (x, y) inside the picture.
template <class F>
void around(int x, int y, F f) {
  for (int dy = -1; dy <= 1; ++dy) {
    for (int dx = -1; dx <= 1; ++dx) {
      const int nx = x + dx, ny = y + dy;
      if (nx >= 0 && nx < W && ny >= 0 && ny < H) f(nx, ny);
    }
  }
}

// At most three of the four neighbours can agree on a lamp: the first that
// three of them carry.
void smooth(Bytes& map) {
  Bytes next = map;
  for (int y = 1; y < H - 1; ++y) {
    for (int x = 1; x < W - 1; ++x) {
      if (map[at(x, y)] != 0) continue;
      const std::array<std::uint8_t, 4> n{map[at(x - 1, y)], map[at(x + 1, y)], map[at(x, y - 1)], map[at(x, y + 1)]};
      for (const std::uint8_t lamp : n) {
        if (lamp != 0 && std::count(n.begin(), n.end(), lamp) >= 3) {
          next[at(x, y)] = lamp;
          break;
        }
      }
    }
  }
  map.swap(next);
}

// Pixel flags are kept a byte each: the flood fill and the passes below
// test them hundreds of thousands of times.
Bytes outsidePixels(const Bytes& map) {
  Bytes near(map.size(), 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (map[at(x, y)] != 0) around(x, y, [&](int nx, int ny) { near[at(nx, ny)] = 1; });
    }
  }
  Bytes outside(map.size(), 0);
  std::vector<std::pair<int, int>> stack;
  const auto seed = [&](int x, int y) {
    if (!near[at(x, y)] && !outside[at(x, y)]) {
      outside[at(x, y)] = 1;
      stack.emplace_back(x, y);
    }
  };
  for (int x = 0; x < W; ++x) seed(x, 0), seed(x, H - 1);
  for (int y = 0; y < H; ++y) seed(0, y), seed(W - 1, y);
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    if (x > 0) seed(x - 1, y);
    if (x < W - 1) seed(x + 1, y);
    if (y > 0) seed(x, y - 1);
    if (y < H - 1) seed(x, y + 1);
  }
  return outside;
}

void fillGaps(Bytes& map) {
  const Bytes outside = outsidePixels(map);
  Bytes gap(map.size(), 0);
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (map[at(x, y)] != 0 || outside[at(x, y)]) continue;
      bool touches = false;
      around(x, y, [&](int nx, int ny) { touches = touches || outside[at(nx, ny)] != 0; });
      gap[at(x, y)] = touches ? 0 : 1;
    }
  }
  Bytes taken(map.size(), 0);
  std::vector<std::pair<int, int>> region;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (gap[at(x, y)] == 0 || taken[at(x, y)] != 0) continue;
      region.assign(1, {x, y});
      taken[at(x, y)] = 1;
      for (std::size_t i = 0; i < region.size(); ++i) {
        around(region[i].first, region[i].second, [&](int nx, int ny) {
          if (gap[at(nx, ny)] != 0 && taken[at(nx, ny)] == 0) {
            taken[at(nx, ny)] = 1;
            region.emplace_back(nx, ny);
          }
        });
      }
      std::array<std::uint32_t, 256> counts{};
      for (const auto& [rx, ry] : region) {
        around(rx, ry, [&](int nx, int ny) {
          if (map[at(nx, ny)] != 0) ++counts[map[at(nx, ny)]];
        });
      }
      const auto best = std::max_element(counts.begin(), counts.end());  // the first, so the lowest lamp, on a tie
      if (region.size() > largestGap || *best == 0) continue;
      for (const auto& [rx, ry] : region) map[at(rx, ry)] = static_cast<std::uint8_t>(best - counts.begin());
    }
  }
}

// Each unlit pixel takes the lamp most of its neighbours carry; on a tie the
// one that reached the highest count first.
void grow(Bytes& map) {
  Bytes next = map;
  for (int y = 0; y < H; ++y) {
    for (int x = 0; x < W; ++x) {
      if (map[at(x, y)] != 0) continue;
      // At most eight neighbours carry a lamp: their lamps and counts.
      std::array<std::uint8_t, 9> lamps{};
      std::array<std::uint8_t, 9> counts{};
      std::size_t seen = 0;
      std::uint8_t best = 0, bestCount = 0;
      around(x, y, [&](int nx, int ny) {
        const std::uint8_t lamp = map[at(nx, ny)];
        if (lamp == 0) return;
        std::size_t k = 0;
        while (k < seen && lamps[k] != lamp) ++k;
        if (k == seen) {
          lamps[seen] = lamp;
          counts[seen++] = 0;
        }
        if (++counts[k] > bestCount) {
          bestCount = counts[k];
          best = lamp;
        }
      });
      next[at(x, y)] = best;
    }
  }
  map.swap(next);
}
}  // namespace

Bytes buildLampMap(std::span<const std::uint8_t> picture, const std::array<std::uint8_t, 256>& lampOfColour) {
  Bytes map(static_cast<std::size_t>(W) * H, 0);
  for (std::size_t i = 0; i < map.size() && i < picture.size(); ++i) map[i] = lampOfColour[picture[i]];
  smooth(map);
  fillGaps(map);
  grow(map);
  grow(map);
  return map;
}

}  // namespace lumen
