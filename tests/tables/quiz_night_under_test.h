#pragma once
// A Quiz Night made from a program of our own design in table 3's layout,
// with the offset maps that place Carnival's offsets in it, stand-in songs
// and sound, the lamps' colour queue and the task table ready, the first of
// one player in play and the table reset. No frames run: the tests call its
// routines as the physics, the sequences and the task table do.
#include <cstdint>
#include <memory>
#include <vector>

#include "tables/quiz_night.h"
#include "tests/engine/stand_ins.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

// Quiz Night's lamp states, its blink table (15 entries right below them)
// and its score records' sequence that does nothing.
constexpr std::uint16_t quizNightLamps = 0x2E5F;
constexpr std::uint16_t quizNightBlinkTable = quizNightLamps - 0x3C;

// The built-in maps with a place for every other Carnival offset the shared
// code names, in the synthetic program's layout.
std::shared_ptr<const OffsetMaps> quizNightMaps();
// The program: every score record of the rules adds 1 to the score and
// starts a sequence that does nothing; the amounts, the wheel's delays and
// prizes and the multipliers are small numbers of our own.
TableBuilder quizNightProgram();
// quizNightProgram with what the kernel needs to start and run frames (the
// frame-ready Carnival's start data, at this program's places).
TableBuilder quizNightForFrames();

struct QuizNightUnderTest {
  CallLog log;
  SoundDouble sound{log};
  std::unique_ptr<QuizNight> table;

  explicit QuizNightUnderTest(const std::vector<std::uint8_t>& program = quizNightProgram().build());
  // Started as a table screen starts it (the program made by
  // quizNightForFrames), with the stand-in physics.
  static std::unique_ptr<QuizNightUnderTest> started();
  QuizNight* operator->() { return table.get(); }
  std::uint8_t& d(std::uint16_t x) { return table->dataByte(x); }
  bool lit(std::uint16_t lamp);
  // The blink entry of a lamp: {counter, on-time} or nothing.
  bool blinking(std::uint8_t lamp);
  std::uint8_t blinkCounter(std::uint8_t lamp);
  // Runs the task table once (one frame's tasks), `count` times.
  void runTasks(int count = 1);
  // The physics' zone step: the zone passed before, then the routine.
  void passZones(std::uint16_t before, std::uint16_t routine);
};

}  // namespace lumen::test
