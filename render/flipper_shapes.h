#pragma once
// The flippers as the screen draws them: for each of the table's flipper
// records (at most three) its box in the table picture and, per animation
// frame, which box pixels the flipper covers. The table program keeps a
// flipper's frames only as the 1-bit pictures it copies into the wall mask,
// so the colours come from the table picture, which shows each flipper in
// the frame it has at the start: the flipper's colour is the commonest one
// under that frame's moving pixels, the floor's the commonest one of the
// box pixels no frame covers. Bits that every frame sets and that do not
// show the flipper's colour are walls that share the box, not flipper.
#include <cstdint>
#include <span>
#include <vector>

#include "base/files.h"

namespace lumen {

class Engine;

struct FlipperShape {
  std::uint16_t record = 0;  // data offset of the flipper's record
  bool left = false;         // type 2: answers to the left flipper keys
  std::int32_t x = 0, y = 0, width = 0, height = 0;
  std::uint8_t colour = 0;
  // Per frame, one byte a box pixel: 1 where the flipper is.
  std::vector<Bytes> masks;
  // The box as the table picture shows it with no flipper in it.
  Bytes floor;
  // The frame the table picture showed when the shape was made.
  std::uint16_t pictureFrame = 0;
  // Pivot in box pixels and the angle of each frame's tip from it.
  double pivotX = 0, pivotY = 0;
  std::vector<double> angles;
};

// Fills holes of a one-byte-a-pixel mask: box pixels that cannot be reached
// from the border through empty pixels (left, right, up, down) become set.
void fillHoles(Bytes& mask, std::int32_t width, std::int32_t height);

// The pivot of a flipper: `referenceX/Y` (box pixels) unless the first and
// last frame masks turn by more than 10 degrees about a point within 8
// pixels of it that lies inside the box.
struct FlipperPivot {
  double x = 0, y = 0;
};
FlipperPivot flipperPivot(std::span<const std::uint8_t> first, std::span<const std::uint8_t> last, std::int32_t width,
                          std::int32_t height, double referenceX, double referenceY);
// The angle (radians) of a frame's tip: the mean direction from the pivot of
// the mask pixels at 0.85 of the farthest distance or more.
double tipAngle(std::span<const std::uint8_t> mask, std::int32_t width, double pivotX, double pivotY);

class FlipperShapes {
 public:
  FlipperShapes() = default;
  // After the table's start has prepared its flipper records; `picture` is
  // the table picture (320 x 576).
  FlipperShapes(Engine& engine, std::span<const std::uint8_t> picture);

  const std::vector<FlipperShape>& shapes() const { return shapes_; }
  // Redraws the flipper of `record` in `picture`, going from frame `from`
  // to frame `to`; a record that is none of the shapes is ignored.
  void redraw(std::uint16_t record, std::uint16_t from, std::uint16_t to, std::span<std::uint8_t> picture) const;
  // The angle of a flipper at animation position `position` (record word
  // +28), relative to its frame 0, in -pi to pi.
  static double angleAt(const FlipperShape& shape, std::int16_t position);

 private:
  std::vector<FlipperShape> shapes_;
};

}  // namespace lumen
