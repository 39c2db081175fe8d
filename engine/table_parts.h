#pragma once
// Operations the kernel runs every frame or at the start that belong to the
// ball physics and to the table's music. Each is one component the Engine
// holds; until one is attached, reaching it ends the table with the same kind
// of error as a routine that is not written yet.
#include <cstdint>

namespace lumen {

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
