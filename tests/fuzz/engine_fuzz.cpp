// A Carnival program whose data and code segments are patched with fuzzed
// bytes, started and run for 300 frames with fuzzed keys, the later parts of
// the table runtime stood in for. Damaged data may end the table with a
// DataError; nothing may crash, hang or write outside the segments.
//
// The engine is made once: its making reads only the masks, which lie
// outside both segments. Each input puts it back as it stood before its
// start, patches the live segments and starts it.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data_error.h"
#include "engine/engine.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/fuzz/program_patches.h"
#include "tools/builders/table_builder.h"

namespace {

struct Fixture {
  lumen::test::TableUnderTest table{lumen::test::carnivalForFrames().build()};
  lumen::Engine::State unstarted;
  Fixture() { table->saveState(unstarted); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static Fixture fixture;
  lumen::test::TableUnderTest& table = fixture.table;
  table->restoreState(fixture.unstarted);
  table.log.calls.clear();
  // Patches: {flags, offset low, offset high, length, bytes}; flag bit 0
  // chooses the code segment, bit 1 a key instead of a patch.
  std::vector<std::uint8_t> keys;
  lumen::test::applyProgramPatches(data, size, *table, 2,
                                   [&](std::uint8_t, std::uint16_t offset) { keys.push_back(static_cast<std::uint8_t>(offset)); });
  try {
    table.start();
    for (int frame = 0; frame < 300 && !table->stopped(); ++frame) {
      if (!keys.empty()) table->keyboard(keys[static_cast<std::size_t>(frame) % keys.size()]);
      table->frame();
      table.log.calls.clear();
    }
  } catch (const lumen::DataError&) {
  }
  return 0;
}
