#pragma once
// A table with the real physics in the middle of a game: the music and the
// sound stood in for, and stand-ins (noting "R xxxx") for the rules the
// physics and the kernel call.
#include <memory>
#include <vector>

#include "engine/engine.h"
#include "tests/engine/stand_ins.h"

namespace lumen::test {

struct PhysicsTable {
  CallLog log;
  SoundDouble sound{log};
  std::unique_ptr<Engine> engine;

  explicit PhysicsTable(const std::vector<std::uint8_t>& program);
  Engine* operator->() { return engine.get(); }
  Engine& operator*() { return *engine; }
  // Live, in a game, the ball in play and the flippers working.
  void inGame();
  // The ball at a pixel position with a speed, free to move.
  void release(int x, int y, int vx = 0, int vy = 0);
  // Keys as the table screen gives them (an extended key is two bytes).
  void key(std::uint8_t code, bool down, bool extended = false);
  std::int32_t x32() const;
  std::int32_t y32() const;
};

}  // namespace lumen::test
