#pragma once
// Operations the kernel runs every frame or at the start that belong to the
// ball physics and to the table's music. Each is one component the Engine
// holds; until one is attached, reaching it ends the table with the same kind
// of error as a routine that is not written yet.
#include <array>
#include <cstddef>
#include <cstdint>

namespace lumen {

// The ball's last sub-step positions (1/1024 pixel), oldest first, for the
// renderer's trail.
class BallTrail {
 public:
  static constexpr std::size_t capacity = 15;
  struct Point {
    std::int32_t x;
    std::int32_t y;
  };
  void clear() { count_ = 0; }
  void append(std::int32_t x, std::int32_t y) {
    if (count_ == capacity) {
      for (std::size_t i = 1; i < capacity; ++i) points_[i - 1] = points_[i];
      --count_;
    }
    points_[count_++] = {x, y};
  }
  std::size_t size() const { return count_; }
  const Point& operator[](std::size_t i) const { return points_[i]; }

 private:
  std::array<Point, capacity> points_{};
  std::size_t count_ = 0;
};

// The ball, flippers and nudge of a table.
class BallPhysics {
 public:
  virtual ~BallPhysics() = default;
  // One run of the ball steps (two sub-steps, or one with the slow ball on
  // the second run of a frame).
  virtual void ballSteps() = 0;
  // Tilt-meter decay, kicker scoring, slope, level switch and fall-out.
  virtual void perFrame() = 0;
  // The zone routines, then the contact routines.
  virtual void zonesAndContacts() = 0;
  // The start-up swap of the sine table and the scaling of the constants.
  virtual void prepare() = 0;
  // The flipper frame table, filled at the start.
  virtual void fillFlipperFrames() = 0;
  // The flipper records' start-up (their pictures drawn into the wall mask).
  virtual void startFlippers() = 0;
  // One press of the nudge key.
  virtual void nudge() = 0;
};

// The bridge between the table's songs and the module player.
class SongControl {
 public:
  virtual ~SongControl() = default;
  // Plays the song record at a data offset; false when refused for priority.
  virtual bool playSong(std::uint16_t record) = 0;
  // The MUSIC ON/OFF switch.
  virtual void toggleMusic() = 0;
};

}  // namespace lumen
