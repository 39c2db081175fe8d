// Turbo Jam with its rules bound, on our own table in its layout whose data
// and code segments are patched with fuzzed bytes, its routines called in a
// fuzzed order as the physics, the sequences and the task table call them,
// and its players' records stored and loaded as the flow does. Damaged data
// may end the table with a DataError; nothing may crash, hang or write
// outside the segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_error.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/fuzz/program_patches.h"
#include "tests/tables/turbo_jam_under_test.cpp"

namespace {

const std::vector<std::uint8_t>& baseProgram() {
  static const std::vector<std::uint8_t> program = lumen::test::turboJamProgram();
  return program;
}

// The routines the playfield, the sequences and the tasks reach; 0000 and
// 0001 stand for the flow's restorePlayer and savePlayer.
constexpr std::array<std::uint16_t, 64> routines{
    0x0000, 0x0001, 0x0008, 0x0149, 0x0162, 0x0175, 0x01F1, 0x0C70, 0x1078, 0x1097, 0x109E, 0x241A, 0x2512,
    0x2711, 0x11D1, 0x11DE, 0x1236, 0x128E, 0x12E6, 0x133E, 0x1396, 0x120B, 0x13C3, 0x1436, 0x14D9, 0x16B6,
    0x18BE, 0x1903, 0x193E, 0x19D1, 0x1A29, 0x1A81, 0x1B38, 0x1BD9, 0x1C04, 0x1CB4, 0x1D1F, 0x1EA9, 0x1EC5,
    0x1EC6, 0x1EC7, 0x1EE3, 0x1F4F, 0x1FC0, 0x212F, 0x2136, 0x2151, 0x2158, 0x218D, 0x2194, 0x2231, 0x224E,
    0x0602, 0x0618, 0x06F6, 0x2578, 0x25BD, 0x2602, 0x2644, 0x2668, 0x2674, 0x26C8, 0x277E, 0x2535};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Records of {flags, offset low, offset high, length, bytes}: flag bit 0
  // chooses the code segment, bit 1 a routine (by the offset's low byte).
  std::vector<std::uint8_t> program = baseProgram();
  std::vector<std::uint16_t> calls;
  lumen::test::applyProgramPatches(
      data, size, program, 2,
      [&](std::uint8_t, std::uint16_t offset) { calls.push_back(routines[(offset & 0xFF) % routines.size()]); }, 1);
  try {
    lumen::test::TurboJamUnderTest table(program, false);
    for (std::size_t i = 0; i < calls.size() && i < 200; ++i) {
      if (calls[i] == 0x0000) {
        table->restorePlayer();
      } else if (calls[i] == 0x0001) {
        table->savePlayer(static_cast<std::uint16_t>(92 * (i % 8)));
      } else {
        table->call(calls[i]);
      }
      table.log.calls.clear();
    }
  } catch (const lumen::DataError&) {
  }
  return 0;
}
