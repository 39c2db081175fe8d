#pragma once
// The sound interface that tables and menus play through, and the interface
// by which a table steers the module player's song positions.
#include <cstdint>

namespace lumen {

// A complete driver that makes no sound; every table engine starts with one
// until its screen attaches the table's music.
class SoundDriver {
 public:
  virtual ~SoundDriver() = default;

  // Plays `note` (1–36, 0 = none) of `instrument` on `channel` (1–4); a
  // volume of 0 keeps the instrument's own volume.
  virtual void playNote(std::uint8_t instrument, std::uint8_t note, std::uint8_t volume, std::uint8_t channel);
  // Moves the song to `position`; returns the low 8 bits of the position
  // that was playing.
  virtual std::uint8_t setPosition(std::uint16_t position);
  // Master level 0–256.
  virtual void setVolume(std::uint16_t level);
  virtual void stop();
  virtual bool start();
  // What the game's sound check reads: 10 for no sound card, 7 for music.
  virtual int capabilities();
};

// Asked by the module player, with its lock held and on whatever thread is
// rendering, where the song goes next. The base class changes nothing.
class Conductor {
 public:
  virtual ~Conductor() = default;

  // A position to jump to now, or a negative number for none.
  virtual int takeJump();
  // The position to play after a pattern ended, given the one due.
  virtual int nextPosition(int position);
  // The target to use for a position-jump effect, given its parameter.
  virtual int positionJump(int target);
};

}  // namespace lumen
