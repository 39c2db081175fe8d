#pragma once
// A Turbo Jam made from a program of our own design in table 2's layout,
// with the offset maps that place Carnival's offsets in it, stand-in songs
// and sound, the lamps' colour queue and the task table ready, the first of
// one player in play, a new game begun and the table reset. No frames run:
// the tests call its routines as the physics, the sequences and the task
// table do.
#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "tables/turbo_jam.h"
#include "tests/engine/stand_ins.h"

namespace lumen::test {

// Turbo Jam's lamp states; its handler that does nothing.
constexpr std::uint16_t turboJamLamps = 0x361D;
constexpr std::uint16_t turboJamBlinkTable = turboJamLamps - 0x3C;
constexpr std::uint16_t turboJamNothing = 0x4ACB;

std::shared_ptr<const OffsetMaps> turboJamMaps();
std::vector<std::uint8_t> turboJamProgram();

struct TurboJamUnderTest {
  CallLog log;
  SoundDouble sound{log};
  std::unique_ptr<TurboJam> table;

  // Without `newGame` the players' records keep the program's bytes.
  explicit TurboJamUnderTest(const std::vector<std::uint8_t>& program = turboJamProgram(), bool newGame = true);
  TurboJam* operator->() { return table.get(); }
  bool lit(std::uint16_t lamp);
  bool blinking(std::uint8_t lamp);
  // The blink entry of a lamp: {start counter, half period}, or {-1, -1}.
  std::pair<int, int> blink(std::uint8_t lamp);
  // The score's last digits as a number (each score record adds 1).
  int records();
  // Runs the task table `n` times.
  void taskFrames(int n);
};

}  // namespace lumen::test
