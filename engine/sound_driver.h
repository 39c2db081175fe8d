#pragma once
// What a table's routines play through. The base class is a complete silent
// driver: every table owns one and uses it until music is attached.
#include <cstdint>

namespace lumen {

class SoundDriver {
 public:
  virtual ~SoundDriver() = default;
  // A note on one of the four voices: instrument, note (1 to 36, 0 none),
  // volume and channel (1 to 4).
  virtual void playNote(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
  // Asks for a song position; returns the low 8 bits of the current one.
  virtual std::uint8_t setPosition(std::uint16_t) { return 0; }
  virtual void setVolume(int) {}
  virtual void stop() {}
  virtual bool start() { return false; }
  virtual int capabilities() { return 10; }
};

}  // namespace lumen
