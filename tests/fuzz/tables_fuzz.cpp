// Carnival with the game flow and its rules bound, on our own table whose
// data and code segments are patched with fuzzed bytes: started, a game
// begun, and run for 300 frames with fuzzed keys and the ball passing fuzzed
// zones and contacts. Damaged data may end the table with a DataError;
// nothing may crash, hang or write outside the segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_error.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/fuzz/program_patches.h"
#include "tests/tables/carnival_under_test.cpp"

namespace {

const std::vector<std::uint8_t>& baseProgram() {
  static const std::vector<std::uint8_t> program = lumen::test::carnivalProgram().build();
  return program;
}

// The routines the playfield reaches.
constexpr std::array<std::uint16_t, 32> rules{
    0x16B6, 0x18AF, 0x134C, 0x13AE, 0x142E, 0x14AE, 0x1A0E, 0x1A6C, 0x1B29, 0x1C9C, 0x1CDA, 0x1F92, 0x225D, 0x2264, 0x2299, 0x24BC,
    0x24F2, 0x2577, 0x25C2, 0x25D5, 0x25DC, 0x26CA, 0x26CE, 0x272B, 0x2788, 0x27E5, 0x29E9, 0x2BD1, 0x0FA0, 0x0FC5, 0x0215, 0x2DDC};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Records of {flags, offset low, offset high, length, bytes}: flag bit 0
  // chooses the code segment, bit 1 a key, bit 2 a routine of the playfield
  // (by the offset's low byte), bit 3 the ball falling out.
  std::vector<std::uint8_t> program = baseProgram();
  struct Event {
    std::uint8_t kind, value;
  };
  std::vector<Event> events;
  lumen::test::applyProgramPatches(data, size, program, 14, [&](std::uint8_t flags, std::uint16_t offset) {
    events.push_back({static_cast<std::uint8_t>(flags & 14), static_cast<std::uint8_t>(offset)});
  });
  try {
    lumen::test::CarnivalUnderTest table(program);
    table.startGame(1 + static_cast<int>(size % 3));
    for (int frame = 0; frame < 300 && !table->stopped(); ++frame) {
      if (!events.empty()) {
        const Event& e = events[static_cast<std::size_t>(frame) % events.size()];
        if ((e.kind & 2) != 0) table->keyboard(e.value);
        if ((e.kind & 4) != 0) table.passZone(rules[e.value % rules.size()]);
        if ((e.kind & 8) != 0) table.fallOut();
      }
      table->frame();
      table.log.calls.clear();
    }
  } catch (const lumen::DataError&) {
  }
  return 0;
}
