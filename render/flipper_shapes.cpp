/*
 * Builds each flipper's per-frame masks, colours, pivot and tip angles from the engine's flipper
 * records and the table picture, and redraws a flipper into that picture as it moves. The
 * constructor walks records 60 bytes apart and stops at a type other than 1 or 2, at three shapes,
 * or at a record that fails the size limits. For each record it unpacks the 1-bit frames, fills
 * their holes, reads the box's floor from the picture, picks the flipper and floor colours, strips
 * wall bits, then finds the pivot and per-frame angles. redraw and angleAt only read the shapes
 * built this way.
 */
#include "render/flipper_shapes.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

#include "engine/engine.h"
#include "physics/table_layout.h"

namespace lumen {

namespace {
// Boxes are clipped against these table picture sizes when reading and redrawing.
constexpr std::int32_t tableWidth = TableLayout::pictureWidth;
constexpr std::int32_t tableRows = TableLayout::pictureHeight;
constexpr std::size_t maxShapes = 3;
constexpr std::uint16_t recordBytes = 60;
// Record fields (byte offsets), as the physics reads them.
constexpr std::uint16_t rectX = 2, rectY = 4, rectWords = 6, rectRows = 8, recordReferenceX = 18, recordReferenceY = 20,
                        frameBytes = 24, shownFrame = 30, lastFrame = 32, pictureParagraph = 58;
// The start refuses flippers with more frames than this.
constexpr std::int16_t frameLimit = 254;
// The frame masks of all flippers together: a damaged record's box and
// frame count could otherwise ask for over a hundred megabytes.
constexpr std::size_t maskBudget = std::size_t{4} << 20;
constexpr double minimumSwing = 0.17453293;  // 10 degrees
// How far, in box pixels, a computed pivot may lie from the record's reference point and still
// replace it.
constexpr double pivotReach = 8.0;
// Pixels at 85% of the farthest distance from the pivot or more count as the tip.
constexpr double tipShare = 0.85;

// Moves an angle into -pi to pi by whole turns; for example 3.5 becomes about -2.78.
double wrapAngle(double a) {
  while (a > std::numbers::pi) a -= 2 * std::numbers::pi;
  while (a < -std::numbers::pi) a += 2 * std::numbers::pi;
  return a;
}

struct Orientation {
  double x = 0, y = 0, angle = 0;
  // False when the mask has no set pixel; x, y and angle then stay 0.
  bool any = false;
};

// Centroid and axis of a mask: half the angle whose tangent is
// 2 Sxy / (Sxx - Syy).
Orientation orientation(std::span<const std::uint8_t> mask, std::int32_t width) {
  Orientation o;
  double n = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == 0) continue;
    // A flat index maps to x = i % width and y = i / width; with width 16, index 35 is (3, 2).
    o.x += static_cast<double>(static_cast<std::int32_t>(i) % width);
    o.y += static_cast<double>(static_cast<std::int32_t>(i) / width);
    ++n;
  }
  if (n == 0) return o;
  o.any = true;
  o.x /= n;
  o.y /= n;
  double xx = 0, yy = 0, xy = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == 0) continue;
    const double dx = static_cast<double>(static_cast<std::int32_t>(i) % width) - o.x;
    const double dy = static_cast<double>(static_cast<std::int32_t>(i) / width) - o.y;
    xx += dx * dx;
    yy += dy * dy;
    xy += dx * dy;
  }
  // atan2 gives -pi to pi, so the axis lies in -pi/2 to pi/2; an axis is the same line after half
  // a turn.
  o.angle = 0.5 * std::atan2(2 * xy, xx - yy);
  return o;
}

std::uint8_t commonest(const std::array<std::uint32_t, 256>& counts) {
  // max_element returns the first maximum, so ties go to the lowest colour and all-zero counts
  // give colour 0.
  return static_cast<std::uint8_t>(std::max_element(counts.begin(), counts.end()) - counts.begin());
}
}  // namespace

void fillHoles(Bytes& mask, std::int32_t width, std::int32_t height) {
  // Empty or negative sizes leave the mask as it is and keep the % width below from dividing by
  // zero.
  if (width <= 0 || height <= 0) return;
  std::vector<std::uint8_t> outside(mask.size(), 0);
  std::vector<std::int32_t> stack;
  const auto reach = [&](std::int32_t x, std::int32_t y) {
    if (x < 0 || y < 0 || x >= width || y >= height) return;
    const auto i = static_cast<std::size_t>(y * width + x);
    // The fill stops at set pixels, so it only spreads through empty pixels joined to the border.
    if (mask[i] != 0 || outside[i] != 0) return;
    outside[i] = 1;
    stack.push_back(static_cast<std::int32_t>(i));
  };
  for (std::int32_t x = 0; x < width; ++x) {
    reach(x, 0);
    reach(x, height - 1);
  }
  for (std::int32_t y = 0; y < height; ++y) {
    reach(0, y);
    reach(width - 1, y);
  }
  while (!stack.empty()) {
    const std::int32_t i = stack.back();
    stack.pop_back();
    const std::int32_t x = i % width, y = i / width;
    reach(x - 1, y);
    reach(x + 1, y);
    reach(x, y - 1);
    reach(x, y + 1);
  }
  for (std::size_t i = 0; i < mask.size(); ++i) {
    // Set pixels and enclosed empty ones both have outside 0, so both end as 1.
    if (outside[i] == 0) mask[i] = 1;
  }
}

FlipperPivot flipperPivot(std::span<const std::uint8_t> first, std::span<const std::uint8_t> last, std::int32_t width,
                          std::int32_t height, double referenceX, double referenceY) {
  FlipperPivot pivot{referenceX, referenceY};
  const Orientation a = orientation(first, width);
  const Orientation b = orientation(last, width);
  // An empty first or last mask has no axis to compare, so the reference point stays.
  if (!a.any || !b.any) return pivot;
  // Axes are only known up to half a turn, so the difference is folded into -pi/2 to pi/2; a raw
  // difference of 170 degrees counts as -10.
  double swing = b.angle - a.angle;
  while (swing > std::numbers::pi / 2) swing -= std::numbers::pi;
  while (swing < -std::numbers::pi / 2) swing += std::numbers::pi;
  // The determinant below is 2 - 2 cos(swing), which is 0 at no swing; under 10 degrees the
  // reference point stays.
  if (std::abs(swing) <= minimumSwing) return pivot;
  // The point p that the turn R carries onto itself while carrying the first
  // centroid onto the last: (I - R) p = b - R a.
  const double c = std::cos(swing), s = std::sin(swing);
  const double rx = b.x - (c * a.x - s * a.y);
  const double ry = b.y - (s * a.x + c * a.y);
  const double det = (1 - c) * (1 - c) + s * s;
  // Solves the 2 by 2 system with the inverse of I - R.
  const double px = ((1 - c) * rx - s * ry) / det;
  const double py = (s * rx + (1 - c) * ry) / det;
  // The computed point is used only near the reference and inside the box; otherwise the reference
  // is kept.
  if (std::hypot(px - referenceX, py - referenceY) <= pivotReach && px >= 0 && py >= 0 && px < width && py < height) {
    pivot = {px, py};
  }
  return pivot;
}

double tipAngle(std::span<const std::uint8_t> mask, std::int32_t width, double pivotX, double pivotY) {
  double farthest = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == 0) continue;
    farthest = std::max(farthest, std::hypot(static_cast<double>(static_cast<std::int32_t>(i) % width) - pivotX,
                                             static_cast<double>(static_cast<std::int32_t>(i) / width) - pivotY));
  }
  double sx = 0, sy = 0;
  for (std::size_t i = 0; i < mask.size(); ++i) {
    if (mask[i] == 0) continue;
    const double dx = static_cast<double>(static_cast<std::int32_t>(i) % width) - pivotX;
    const double dy = static_cast<double>(static_cast<std::int32_t>(i) / width) - pivotY;
    // With a farthest distance of 40, only pixels at 34 or more take part; an empty mask gives
    // atan2(0, 0), that is 0.
    if (std::hypot(dx, dy) < tipShare * farthest) continue;
    sx += dx;
    sy += dy;
  }
  return std::atan2(sy, sx);
}

FlipperShapes::FlipperShapes(Engine& engine, std::span<const std::uint8_t> picture) {
  const auto word = [&engine](std::uint16_t record, std::uint16_t field) {
    return engine.dataWord(static_cast<std::uint16_t>(record + field));
  };
  std::uint16_t record = engine.at<0x6950>();
  std::size_t maskBytes = 0;
  for (; shapes_.size() < maxShapes; record = static_cast<std::uint16_t>(record + recordBytes)) {
    const std::uint8_t type = engine.dataByte(record);
    if (type != 1 && type != 2) break;
    // The last frame index, so a shape has frames + 1 masks.
    const auto frames = static_cast<std::int16_t>(word(record, lastFrame));
    const std::int32_t rowBytes = 2 * word(record, rectWords);
    const std::int32_t rows = word(record, rectRows);
    // A record outside these limits ends the walk; the shapes found so far are kept.
    if (frames < 0 || frames > frameLimit || rowBytes == 0 || rows == 0 || rowBytes * rows > 23040) break;
    // One mask byte per bit for each frame: 4 words by 30 rows with 10 as the last frame costs 8 *
    // 8 * 30 * 11 = 21120 bytes.
    maskBytes += std::size_t{8} * static_cast<std::size_t>(rowBytes * rows) * static_cast<std::size_t>(frames + 1);
    if (maskBytes > maskBudget) break;
    FlipperShape shape;
    shape.record = record;
    shape.left = type == 2;
    // The box starts on a whole byte of the packed rows: x 133 becomes 128, and the width is 8
    // pixels per row byte.
    shape.x = word(record, rectX) / 8 * 8;
    shape.y = word(record, rectY);
    shape.width = 8 * rowBytes;
    shape.height = rows;
    const auto size = static_cast<std::size_t>(shape.width * shape.height);
    const std::uint16_t paragraph = word(record, pictureParagraph);
    const std::uint16_t bytesPerFrame = word(record, frameBytes);
    for (std::int32_t f = 0; f <= frames; ++f) {
      Bytes mask(size, 0);
      for (std::int32_t r = 0; r < rows; ++r) {
        for (std::int32_t c = 0; c < shape.width; ++c) {
          // Frame f starts at f * bytesPerFrame and row r at r * rowBytes; pixel c sits in byte c
          // / 8, at bit 7 - c % 8, leftmost first.
          const auto at = static_cast<std::uint16_t>(f * bytesPerFrame + r * rowBytes + c / 8);
          mask[static_cast<std::size_t>(r * shape.width + c)] = (engine.farByte(paragraph, at) >> (7 - c % 8)) & 1;
        }
      }
      fillHoles(mask, shape.width, shape.height);
      shape.masks.push_back(std::move(mask));
    }
    // A shown frame past the last is held at the last.
    shape.pictureFrame = std::min<std::uint16_t>(word(record, shownFrame), static_cast<std::uint16_t>(frames));
    // What the table picture shows in the box (black beyond the picture).
    shape.floor.assign(size, 0);
    for (std::int32_t r = 0; r < rows; ++r) {
      for (std::int32_t c = 0; c < shape.width; ++c) {
        const std::int32_t tx = shape.x + c, ty = shape.y + r;
        if (tx < tableWidth && ty < tableRows) {
          shape.floor[static_cast<std::size_t>(r * shape.width + c)] =
              picture[static_cast<std::size_t>(ty * tableWidth + tx)];
        }
      }
    }
    // Pixels that every frame sets, and pixels that some frame sets.
    Bytes every(size, 1), some(size, 0);
    for (const Bytes& mask : shape.masks) {
      for (std::size_t i = 0; i < size; ++i) {
        every[i] &= mask[i];
        some[i] |= mask[i];
      }
    }
    std::array<std::uint32_t, 256> flipperCounts{}, floorCounts{};
    // shown refers to the stored mask, so the wall bits cleared below are also gone when the floor
    // is patched; those pixels keep their picture colour.
    const Bytes& shown = shape.masks[shape.pictureFrame];
    for (std::size_t i = 0; i < size; ++i) {
      if (shown[i] != 0 && every[i] == 0) ++flipperCounts[shape.floor[i]];
      if (some[i] == 0) ++floorCounts[shape.floor[i]];
    }
    shape.colour = commonest(flipperCounts);
    const std::uint8_t floorColour = commonest(floorCounts);
    for (std::size_t i = 0; i < size; ++i) {
      if (every[i] == 0 || shape.floor[i] == shape.colour) continue;
      for (Bytes& mask : shape.masks) mask[i] = 0;
    }
    for (std::size_t i = 0; i < size; ++i) {
      // The picture shows the flipper under the shown frame, so those floor pixels take the floor
      // colour.
      if (shown[i] != 0) shape.floor[i] = floorColour;
    }
    // The record's reference point is read as signed words and moved into box coordinates.
    const FlipperPivot pivot =
        flipperPivot(shape.masks.front(), shape.masks.back(), shape.width, shape.height,
                     static_cast<std::int16_t>(word(record, recordReferenceX)) - shape.x,
                     static_cast<std::int16_t>(word(record, recordReferenceY)) - shape.y);
    shape.pivotX = pivot.x;
    shape.pivotY = pivot.y;
    for (const Bytes& mask : shape.masks) shape.angles.push_back(tipAngle(mask, shape.width, pivot.x, pivot.y));
    shapes_.push_back(std::move(shape));
  }
}

void FlipperShapes::redraw(std::uint16_t record, std::uint16_t from, std::uint16_t to,
                           std::span<std::uint8_t> picture) const {
  // Shapes are found by record offset; there are at most three.
  const auto found = std::find_if(shapes_.begin(), shapes_.end(), [record](const FlipperShape& s) { return s.record == record; });
  if (found == shapes_.end()) return;
  const FlipperShape& shape = *found;
  const std::size_t frames = shape.masks.size();
  // Frame numbers past the last frame are held at the last.
  const Bytes& next = shape.masks[std::min<std::size_t>(to, frames - 1)];
  const Bytes& previous = shape.masks[std::min<std::size_t>(from, frames - 1)];
  for (std::int32_t r = 0; r < shape.height; ++r) {
    const std::int32_t ty = shape.y + r;
    if (ty >= tableRows) break;
    for (std::int32_t c = 0; c < shape.width; ++c) {
      const std::int32_t tx = shape.x + c;
      if (tx >= tableWidth) break;
      const auto i = static_cast<std::size_t>(r * shape.width + c);
      std::uint8_t& pixel = picture[static_cast<std::size_t>(ty * tableWidth + tx)];
      // New-frame pixels take the flipper colour; pixels only the old frame covered get their
      // floor back, and a from past the last frame restores the floor everywhere the new frame
      // leaves empty. Other pixels are untouched.
      if (next[i] != 0) {
        pixel = shape.colour;
      } else if (previous[i] != 0 || from >= frames) {
        pixel = shape.floor[i];
      }
    }
  }
}

// Positions run 55 to a frame: position 82 is frame 1 plus 27/55, so the angle moves 27/55 of the
// way to frame 2, with the step wrapped to take the short way. The result is taken from frame 0
// and wrapped again. Negative positions count as 0, and positions past the last frame hold at it.
double FlipperShapes::angleAt(const FlipperShape& shape, std::int16_t position) {
  if (shape.angles.empty()) return 0;
  const std::int32_t d = std::max<std::int32_t>(position, 0);
  const std::size_t last = shape.angles.size() - 1;
  const std::size_t index = std::min<std::size_t>(static_cast<std::size_t>(d / 55), last);
  const double fraction = static_cast<double>(d % 55) / 55.0;
  const double here = shape.angles[index];
  const double step = wrapAngle(shape.angles[std::min(index + 1, last)] - here);
  return wrapAngle(here + fraction * step - shape.angles.front());
}

}  // namespace lumen
