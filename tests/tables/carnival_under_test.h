#pragma once
// A Carnival made from a program of our own design (the frame-ready layout
// and the rules' game data), started as the table screen starts it, with the
// stand-in physics and sound driver and the real table songs. Its physics
// lets the ball fall out when the test says so, as the real one does at the
// bottom of the table.
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "tables/carnival.h"
#include "tests/engine/stand_ins.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

// The stand-in physics plus the fall-out: while D 239C is 255 and the ball
// has not drained, each frame calls the table's drain routine.
class FallingPhysics : public PhysicsDouble {
 public:
  FallingPhysics(CallLog& log, Engine& engine) : PhysicsDouble(log), engine_(engine) {}
  void perFrame() override;

 private:
  Engine& engine_;
};

// 12-digit numbers as text, most significant first.
void putDigits(Engine& engine, std::uint16_t at, const std::string& twelve);
std::string digitsAt(Engine& engine, std::uint16_t at);

// A key pressed and released, then a frame.
void pressKey(Engine& engine, std::uint8_t scanCode);

// A table of tables 2 to 4 ready to have its routines called with no start:
// stand-in songs and sound, the random numbers seeded, the lamps' colour
// queue and the task table ready (every task the handler that does nothing).
void readyForCalls(Engine& table, CallLog& log, SoundDouble& sound);

// The address of `lamp`'s entry in the 15-entry blink table at
// `blinkTable`, or nothing while the lamp does not blink.
std::optional<std::uint16_t> blinkEntry(Engine& engine, std::uint16_t blinkTable, std::uint8_t lamp);

// The half-periods of `lamp`'s entries in the blink table, in table order.
std::vector<int> blinkHalfPeriods(Engine& engine, std::uint16_t blinkTable, std::uint8_t lamp);

// Whether a slot of the task table holds `routine` (the table's own offset).
bool taskStarted(Engine& engine, std::uint16_t routine);

// The frame-ready Carnival layout with the rules' game data.
TableBuilder carnivalProgram();

struct CarnivalUnderTest {
  CallLog log;
  SoundDouble sound{log};
  std::unique_ptr<Carnival> table;

  // Started with the settings of a plain game (three balls), unless `started`
  // is false: then start does it.
  explicit CarnivalUnderTest(const std::vector<std::uint8_t>& program = carnivalProgram().build(),
                             const Engine::HighScoreBytes* highScores = nullptr, bool started = true);
  void start(const Engine::HighScoreBytes* highScores = nullptr);
  Carnival* operator->() { return table.get(); }
  Carnival& operator*() { return *table; }

  // A key pressed and released, then a frame.
  void press(std::uint8_t scanCode);
  void frames(int count);
  // Starts a game of `players` from attract mode with the players keys.
  void startGame(int players);
  // The physics' zone step: the routine runs as the zone just entered.
  void passZone(std::uint16_t routine);
  // The ball falls out at the bottom of the table.
  void fallOut();
  // Frames until the new ball is served (or `limit` frames).
  int framesUntil(const std::function<bool()>& done, int limit);
};

}  // namespace lumen::test
