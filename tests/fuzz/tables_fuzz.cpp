// Each table class with the game flow and its rules bound, on our own table
// in that table's layout whose data and code segments are patched with
// fuzzed bytes; the input's first byte picks the table class (0 Carnival,
// 1 Graveyard, 2 Turbo Jam, 3 Quiz Night). Damaged data
// may end the table with a DataError; nothing may crash, hang or write
// outside the segments.
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data_error.h"
#include "tests/fuzz/program_patches.h"
#include "tests/tables/carnival_under_test.h"
#include "tests/tables/graveyard_under_test.h"
#include "tests/tables/quiz_night_under_test.h"
#include "tests/tables/turbo_jam_under_test.h"

namespace {

// Carnival started, a game begun, and 300 frames with fuzzed keys and the
// ball passing fuzzed zones and contacts. Records of {flags, offset low,
// offset high, length, bytes}: flag bit 0 chooses the code segment, bit 1 a
// key, bit 2 a routine of the playfield (by the offset's low byte), bit 3 the
// ball falling out. The table is made once (its making reads only the masks,
// outside both segments); each input puts it back as it stood before its
// start and patches its live segments.
void playCarnival(const std::uint8_t* data, std::size_t size) {
  struct Fixture {
    lumen::test::CarnivalUnderTest table{lumen::test::carnivalProgram().build(), nullptr, false};
    lumen::Engine::State unstarted;
    Fixture() { table->saveState(unstarted); }
  };
  static Fixture fixture;
  static constexpr std::array<std::uint16_t, 32> rules{
      0x16B6, 0x18AF, 0x134C, 0x13AE, 0x142E, 0x14AE, 0x1A0E, 0x1A6C, 0x1B29, 0x1C9C, 0x1CDA,
      0x1F92, 0x225D, 0x2264, 0x2299, 0x24BC, 0x24F2, 0x2577, 0x25C2, 0x25D5, 0x25DC, 0x26CA,
      0x26CE, 0x272B, 0x2788, 0x27E5, 0x29E9, 0x2BD1, 0x0FA0, 0x0FC5, 0x0215, 0x2DDC};
  lumen::test::CarnivalUnderTest& table = fixture.table;
  table->restoreState(fixture.unstarted);
  table.log.calls.clear();
  struct Event {
    std::uint8_t kind, value;
  };
  std::vector<Event> events;
  lumen::test::applyProgramPatches(data, size, *table, 14, [&](std::uint8_t flags, std::uint16_t offset) {
    events.push_back({static_cast<std::uint8_t>(flags & 14), static_cast<std::uint8_t>(offset)});
  });
  table.start();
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
  std::vector<std::uint8_t>& program = lumen::test::programBuffer(base);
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

// Turbo Jam's routines called in a fuzzed order, and its players' records
// stored and loaded as the flow does. Records as above: flag bit 0 chooses
// the code segment, bit 1 a routine (by the offset's low byte); 0000 and
// 0001 stand for the flow's restorePlayer and savePlayer.
void playTurboJam(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> base = lumen::test::turboJamProgram();
  static constexpr std::array<std::uint16_t, 64> routines{
      0x0000, 0x0001, 0x0008, 0x0149, 0x0162, 0x0175, 0x01F1, 0x0C70, 0x1078, 0x1097, 0x109E, 0x241A, 0x2512,
      0x2711, 0x11D1, 0x11DE, 0x1236, 0x128E, 0x12E6, 0x133E, 0x1396, 0x120B, 0x13C3, 0x1436, 0x14D9, 0x16B6,
      0x18BE, 0x1903, 0x193E, 0x19D1, 0x1A29, 0x1A81, 0x1B38, 0x1BD9, 0x1C04, 0x1CB4, 0x1D1F, 0x1EA9, 0x1EC5,
      0x1EC6, 0x1EC7, 0x1EE3, 0x1F4F, 0x1FC0, 0x212F, 0x2136, 0x2151, 0x2158, 0x218D, 0x2194, 0x2231, 0x224E,
      0x0602, 0x0618, 0x06F6, 0x2578, 0x25BD, 0x2602, 0x2644, 0x2668, 0x2674, 0x26C8, 0x277E, 0x2535};
  std::vector<std::uint8_t>& program = lumen::test::programBuffer(base);
  std::vector<std::uint16_t> calls;
  lumen::test::applyProgramPatches(
      data, size, program, 2,
      [&](std::uint8_t, std::uint16_t offset) { calls.push_back(routines[(offset & 0xFF) % routines.size()]); }, 1);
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
}

// Quiz Night's routines called in a fuzzed order, with the per-frame rule
// and the tasks run between calls. Records as above: flag bit 0 chooses the
// code segment, bit 1 a routine (by the offset's low byte, the high byte
// naming the zone passed before it).
void playQuizNight(const std::uint8_t* data, std::size_t size) {
  static const std::vector<std::uint8_t> base = lumen::test::quizNightProgram().build();
  static constexpr std::array<std::uint16_t, 56> routines{
      0x0DEB, 0x0E2B, 0x0EA1, 0x0EE1, 0x0E6B, 0x0F21, 0x0F57, 0x0F95, 0x1019, 0x1035, 0x1051, 0x1077, 0x10A9, 0x10AD,
      0x10B7, 0x111E, 0x11E7, 0x1219, 0x13A8, 0x13F7, 0x1587, 0x15D8, 0x1643, 0x166A, 0x1713, 0x1768, 0x18D6, 0x19BD,
      0x1A66, 0x1A67, 0x1CD9, 0x1D0F, 0x1D45, 0x1D5A, 0x1D5E, 0x1F85, 0x00C6, 0x0124, 0x013D, 0x0150, 0x01D2, 0x0BD5,
      0x0CD7, 0x0CF6, 0x0CFD, 0x1D9D, 0x1F40, 0x21A4, 0x0678, 0x068F, 0x06B6, 0x20A4, 0x20FC, 0x2120, 0x215B, 0x2211};
  std::vector<std::uint8_t>& program = lumen::test::programBuffer(base);
  std::vector<std::uint16_t> calls;
  lumen::test::applyProgramPatches(
      data, size, program, 2, [&](std::uint8_t, std::uint16_t offset) { calls.push_back(offset); }, 2);
  lumen::test::QuizNightUnderTest table(program);
  for (std::size_t i = 0; i < calls.size() && i < 200; ++i) {
    const std::uint16_t routine = routines[(calls[i] & 0xFF) % routines.size()];
    const std::uint16_t before = routines[(calls[i] >> 8) % routines.size()];
    table.passZones(before, routine);
    table->call(0x1D9D);
    table.runTasks();
    table.log.calls.clear();
  }
}

// One line per table class.
constexpr std::array tables{&playCarnival, &playGraveyard, &playTurboJam, &playQuizNight};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  try {
    tables[data[0] % tables.size()](data + 1, size - 1);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
