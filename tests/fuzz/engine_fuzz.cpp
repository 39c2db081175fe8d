// A Carnival program whose data and code segments are patched with fuzzed
// bytes, started and run for 300 frames with fuzzed keys, the later parts of
// the table runtime stood in for. Damaged data may end the table with a
// DataError; nothing may crash, hang or write outside the segments.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "data/data_error.h"
#include "engine/engine.h"
#include "tests/engine/stand_ins.cpp"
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
  std::vector<std::uint8_t> program = baseProgram();
  const std::size_t dataStart = lumen::test::TableBuilder::headerBytes + 0x19B5 * 16;
  const std::size_t codeStart = lumen::test::TableBuilder::headerBytes + 0x100;
  std::vector<std::uint8_t> keys;
  std::size_t i = 0;
  while (i + 4 <= size) {
    const std::uint8_t flags = data[i];
    const std::size_t offset = data[i + 1] | data[i + 2] << 8;
    const std::size_t length = data[i + 3];
    i += 4;
    if ((flags & 2) != 0) {
      keys.push_back(static_cast<std::uint8_t>(offset));
      continue;
    }
    const std::size_t base = (flags & 1) != 0 ? codeStart : dataStart;
    for (std::size_t k = 0; k < length && i < size; ++k, ++i) program[base + ((offset + k) & 0xFFFF)] = data[i];
  }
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
