// Each table class with the game flow and its rules bound, on our own table
// in that table's layout whose data and code segments are patched with
// fuzzed bytes; the input's first byte picks the table class. Damaged data
// may end the table with a DataError; nothing may crash, hang or write
// outside the segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_error.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/fuzz/program_patches.h"
#include "tests/tables/carnival_under_test.cpp"
#include "tests/tables/graveyard_under_test.cpp"

namespace {

// Carnival started, a game begun, and 300 frames with fuzzed keys and the
// ball passing fuzzed zones and contacts. Records of {flags, offset low,
// offset high, length, bytes}: flag bit 0 chooses the code segment, bit 1 a
// key, bit 2 a routine of the playfield (by the offset's low byte), bit 3 the
// ball falling out.
void playCarnival(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> base = lumen::test::carnivalProgram().build();
  static constexpr std::array<std::uint16_t, 32> rules{
      0x16B6, 0x18AF, 0x134C, 0x13AE, 0x142E, 0x14AE, 0x1A0E, 0x1A6C, 0x1B29, 0x1C9C, 0x1CDA,
      0x1F92, 0x225D, 0x2264, 0x2299, 0x24BC, 0x24F2, 0x2577, 0x25C2, 0x25D5, 0x25DC, 0x26CA,
      0x26CE, 0x272B, 0x2788, 0x27E5, 0x29E9, 0x2BD1, 0x0FA0, 0x0FC5, 0x0215, 0x2DDC};
  std::vector<std::uint8_t> program = base;
  struct Event {
    std::uint8_t kind, value;
  };
  std::vector<Event> events;
  lumen::test::applyProgramPatches(data, size, program, 14, [&](std::uint8_t flags, std::uint16_t offset) {
    events.push_back({static_cast<std::uint8_t>(flags & 14), static_cast<std::uint8_t>(offset)});
  });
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
}

// Graveyard's routines called in a fuzzed order as the physics, the
// sequences and the task table call them. Records as above: flag bit 0
// chooses the code segment, bit 1 a routine (by the offset's low byte).
void playGraveyard(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> base = lumen::test::graveyardProgram();
  static constexpr std::array<std::uint16_t, 50> routines{
      0x103E, 0x122E, 0x1082, 0x1272, 0x15C7, 0x1630, 0x17CD, 0x18AF, 0x1C09, 0x1738, 0x1768, 0x1784, 0x1C68,
      0x202C, 0x20BF, 0x211D, 0x21C2, 0x2352, 0x23CA, 0x2480, 0x2506, 0x2738, 0x27A5, 0x2826, 0x286B, 0x289E,
      0x2919, 0x2990, 0x2A05, 0x2AFB, 0x2B5A, 0x2BE1, 0x2D9E, 0x2F48, 0x2FF7, 0x30F5, 0x35B5, 0x35DA, 0x3189,
      0x0F7E, 0x0224, 0x0F58, 0x0008, 0x3461, 0x07F4, 0x08A4, 0x1FD6, 0x35FF, 0x3681, 0x369D};
  std::vector<std::uint8_t> program = base;
  std::vector<std::uint16_t> calls;
  lumen::test::applyProgramPatches(
      data, size, program, 2,
      [&](std::uint8_t, std::uint16_t offset) { calls.push_back(routines[(offset & 0xFF) % routines.size()]); }, 3);
  lumen::test::GraveyardUnderTest table(program);
  for (std::size_t i = 0; i < calls.size() && i < 200; ++i) {
    table->call(calls[i]);
    table.log.calls.clear();
  }
}

// One line per table class.
constexpr std::array tables{&playCarnival, &playGraveyard};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  try {
    tables[data[0] % tables.size()](data + 1, size - 1);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
