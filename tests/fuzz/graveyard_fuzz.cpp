// Graveyard with its rules bound, on our own table in its layout whose data
// and code segments are patched with fuzzed bytes, its routines called in a
// fuzzed order as the physics, the sequences and the task table call them.
// Damaged data may end the table with a DataError; nothing may crash, hang
// or write outside the segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_error.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/fuzz/program_patches.h"
#include "tests/tables/graveyard_under_test.cpp"

namespace {

const std::vector<std::uint8_t>& baseProgram() {
  static const std::vector<std::uint8_t> program = lumen::test::graveyardProgram();
  return program;
}

// The routines the playfield, the sequences and the tasks reach.
constexpr std::array<std::uint16_t, 48> routines{
    0x103E, 0x122E, 0x1082, 0x1272, 0x15C7, 0x1630, 0x17CD, 0x18AF, 0x1C09, 0x1738, 0x1768, 0x1784, 0x1C68, 0x202C, 0x20BF, 0x211D,
    0x21C2, 0x2352, 0x23CA, 0x2480, 0x2506, 0x2738, 0x27A5, 0x2826, 0x286B, 0x289E, 0x2919, 0x2990, 0x2A05, 0x2AFB, 0x2B5A, 0x2BE1,
    0x2D9E, 0x2F48, 0x2FF7, 0x30F5, 0x35B5, 0x35DA, 0x3189, 0x0F7E, 0x0224, 0x0F58, 0x0008, 0x3461, 0x07F4, 0x08A4, 0x1FD6, 0x35FF};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Records of {flags, offset low, offset high, length, bytes}: flag bit 0
  // chooses the code segment, bit 1 a routine (by the offset's low byte).
  std::vector<std::uint8_t> program = baseProgram();
  std::vector<std::uint16_t> calls;
  lumen::test::applyProgramPatches(
      data, size, program, 2,
      [&](std::uint8_t, std::uint16_t offset) { calls.push_back(routines[(offset & 0xFF) % routines.size()]); }, 3);
  try {
    lumen::test::GraveyardUnderTest table(program);
    for (std::size_t i = 0; i < calls.size() && i < 200; ++i) {
      table->call(calls[i]);
      table.log.calls.clear();
    }
  } catch (const lumen::DataError&) {
  }
  return 0;
}
