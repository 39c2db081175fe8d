#pragma once
// The fuzzers' input for a table program: records {flags, offset low, offset
// high, length, bytes}. A record whose flags have a bit of `eventBits` set is
// an event (handed on with its flags and offset, no bytes follow); otherwise
// its bytes patch the data segment, or the code segment when flag bit 0 is
// set, wrapping inside the segment of table `tableIndex`'s program.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/program.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

// A copy of `base` for an input to patch, in one buffer kept for every
// input: a fresh copy of a program this size would be mapped and faulted in
// anew each time.
inline std::vector<std::uint8_t>& programBuffer(const std::vector<std::uint8_t>& base) {
  static std::vector<std::uint8_t> program;
  program = base;
  return program;
}

template <class OnEvent>
void applyProgramPatches(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& program,
                         std::uint8_t eventBits, OnEvent onEvent, int tableIndex = 0) {
  const std::size_t dataStart = TableBuilder::headerBytes + std::size_t{Program::dataParagraphOf(tableIndex)} * 16;
  const std::size_t codeStart = TableBuilder::headerBytes + 0x100;
  std::size_t i = 0;
  while (i + 4 <= size) {
    const std::uint8_t flags = data[i];
    const std::size_t offset = data[i + 1] | data[i + 2] << 8;
    const std::size_t length = data[i + 3];
    i += 4;
    if ((flags & eventBits) != 0) {
      onEvent(flags, static_cast<std::uint16_t>(offset));
      continue;
    }
    const std::size_t base = (flags & 1) != 0 ? codeStart : dataStart;
    for (std::size_t k = 0; k < length && i < size; ++k, ++i) program[base + ((offset + k) & 0xFFFF)] = data[i];
  }
}

}  // namespace lumen::test
