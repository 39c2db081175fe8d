// Quiz Night with its rules bound, on our own table in its layout whose data
// and code segments are patched with fuzzed bytes, its routines called in a
// fuzzed order as the physics, the sequences and the task table call them,
// with the per-frame rule and the tasks run between calls. Damaged data may
// end the table with a DataError; nothing may crash, hang or write outside
// the segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_error.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/fuzz/program_patches.h"
#include "tests/tables/quiz_night_under_test.cpp"

namespace {

const std::vector<std::uint8_t>& baseProgram() {
  static const std::vector<std::uint8_t> program = lumen::test::quizNightProgram().build();
  return program;
}

// The routines the playfield, the sequences and the tasks reach.
constexpr std::array<std::uint16_t, 56> routines{
    0x0DEB, 0x0E2B, 0x0EA1, 0x0EE1, 0x0E6B, 0x0F21, 0x0F57, 0x0F95, 0x1019, 0x1035, 0x1051, 0x1077, 0x10A9, 0x10AD,
    0x10B7, 0x111E, 0x11E7, 0x1219, 0x13A8, 0x13F7, 0x1587, 0x15D8, 0x1643, 0x166A, 0x1713, 0x1768, 0x18D6, 0x19BD,
    0x1A66, 0x1A67, 0x1CD9, 0x1D0F, 0x1D45, 0x1D5A, 0x1D5E, 0x1F85, 0x00C6, 0x0124, 0x013D, 0x0150, 0x01D2, 0x0BD5,
    0x0CD7, 0x0CF6, 0x0CFD, 0x1D9D, 0x1F40, 0x21A4, 0x0678, 0x068F, 0x06B6, 0x20A4, 0x20FC, 0x2120, 0x215B, 0x2211};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Records of {flags, offset low, offset high, length, bytes}: flag bit 0
  // chooses the code segment, bit 1 a routine (by the offset's low byte,
  // the high byte naming the zone passed before it).
  std::vector<std::uint8_t> program = baseProgram();
  std::vector<std::uint16_t> calls;
  lumen::test::applyProgramPatches(
      data, size, program, 2, [&](std::uint8_t, std::uint16_t offset) { calls.push_back(offset); }, 2);
  try {
    lumen::test::QuizNightUnderTest table(program);
    for (std::size_t i = 0; i < calls.size() && i < 200; ++i) {
      const std::uint16_t routine = routines[(calls[i] & 0xFF) % routines.size()];
      const std::uint16_t before = routines[(calls[i] >> 8) % routines.size()];
      table.passZones(before, routine);
      table->call(0x1D9D);
      table.runTasks();
      table.log.calls.clear();
    }
  } catch (const lumen::DataError&) {
  }
  return 0;
}
