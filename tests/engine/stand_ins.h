#pragma once
// Test doubles for what later parts of the table runtime provide: the ball
// physics, the table music, a sound driver that remembers its calls, and
// stand-ins for the routines the kernel calls by offset.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/engine.h"

namespace lumen::test {

struct CallLog {
  std::vector<std::string> calls;
  void note(const std::string& what) { calls.push_back(what); }
  std::size_t count(const std::string& what) const;
};

class PhysicsDouble : public BallPhysics {
 public:
  explicit PhysicsDouble(CallLog& log) : log_(log) {}
  void ballSteps() override { log_.note("ballSteps"); }
  void perFrame() override { log_.note("perFrame"); }
  void zonesAndContacts() override { log_.note("zonesAndContacts"); }
  void prepare() override { log_.note("prepare"); }
  void fillFlipperFrames() override { log_.note("fillFlipperFrames"); }
  void startFlippers() override { log_.note("startFlippers"); }
  void nudge() override { log_.note("nudge"); }

 private:
  CallLog& log_;
};

class SongsDouble : public SongControl {
 public:
  explicit SongsDouble(CallLog& log) : log_(log) {}
  bool playSong(std::uint16_t record) override;
  void toggleMusic() override { log_.note("toggleMusic"); }

 private:
  CallLog& log_;
};

class SoundDouble : public SoundDriver {
 public:
  explicit SoundDouble(CallLog& log) : log_(log) {}
  void playNote(std::uint8_t instrument, std::uint8_t note, std::uint8_t volume, std::uint8_t channel) override;
  void setVolume(std::uint16_t level) override { log_.note("setVolume " + std::to_string(level)); }
  void stop() override { log_.note("stop"); }
  bool start() override {
    log_.note("start");
    return false;
  }

 private:
  CallLog& log_;
};

// Binds stand-ins (each noting its offset as "R xxxx" in the log) for the
// routines of the game flow, the table rules and the plunger that Carnival's
// kernel reaches.
void bindStandIns(Engine& engine, CallLog& log);

// An engine with the doubles attached and stand-ins bound (each noting its
// offset as "R xxxx") for the routines of the game flow, the table rules and
// the plunger that the kernel reaches.
struct TableUnderTest {
  CallLog log;
  SoundDouble sound{log};
  std::unique_ptr<Engine> engine;

  explicit TableUnderTest(const std::vector<std::uint8_t>& program, int tableIndex = 0);
  Engine* operator->() { return engine.get(); }
  Engine& operator*() { return *engine; }
  // start with the settings of a plain game (3 balls, angle 1, scrolling 1).
  void start();
};

}  // namespace lumen::test
