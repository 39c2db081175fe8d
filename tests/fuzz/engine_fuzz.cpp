// A Carnival program whose data and code segments are patched with fuzzed
// bytes, started and run for 300 frames with fuzzed keys, the later parts of
// the table runtime stood in for. Damaged data may end the table with a
// DataError; nothing may crash, hang or write outside the segments.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data_error.h"
#include "engine/engine.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/fuzz/program_patches.h"
#include "tools/builders/table_builder.h"

namespace {

const std::vector<std::uint8_t>& baseProgram() {
  static const std::vector<std::uint8_t> program = lumen::test::carnivalForFrames().build();
  return program;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Patches: {flags, offset low, offset high, length, bytes}; flag bit 0
  // chooses the code segment, bit 1 a key instead of a patch.
  std::vector<std::uint8_t>& program = lumen::test::programBuffer(baseProgram());
  std::vector<std::uint8_t> keys;
  lumen::test::applyProgramPatches(data, size, program, 2,
                                   [&](std::uint8_t, std::uint16_t offset) { keys.push_back(static_cast<std::uint8_t>(offset)); });
  try {
    lumen::test::TableUnderTest table(program);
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
