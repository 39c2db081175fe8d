#pragma once
// The fuzzers' input for a table program: records {flags, offset low, offset
// high, length, bytes}. A record whose flags have a bit of `eventBits` set is
// an event (handed on with its flags and offset, no bytes follow); otherwise
// its bytes patch the data segment, or the code segment when flag bit 0 is
// set, wrapping inside the segment.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "engine/program.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

// put(code, offset, byte) for each patched byte, onEvent(flags, offset) for
// each event, in the input's order.
template <class OnEvent, class Put>
void forEachProgramPatch(const std::uint8_t* data, std::size_t size, std::uint8_t eventBits, OnEvent onEvent, Put put) {
  std::size_t i = 0;
  while (i + 4 <= size) {
    const std::uint8_t flags = data[i];
    const auto offset = static_cast<std::uint16_t>(data[i + 1] | data[i + 2] << 8);
    const std::size_t length = data[i + 3];
    i += 4;
    if ((flags & eventBits) != 0) {
      onEvent(flags, offset);
      continue;
    }
    for (std::size_t k = 0; k < length && i < size; ++k, ++i) put((flags & 1) != 0, static_cast<std::uint16_t>(offset + k), data[i]);
  }
}

// A copy of `base` for an input to patch, in one buffer kept for every
// input: a fresh copy of a program this size would be mapped and faulted in
// anew each time.
inline std::vector<std::uint8_t>& programBuffer(const std::vector<std::uint8_t>& base) {
  static std::vector<std::uint8_t> program;
  program = base;
  return program;
}

// The records patched into the file of table `tableIndex`'s program.
template <class OnEvent>
void applyProgramPatches(const std::uint8_t* data, std::size_t size, std::vector<std::uint8_t>& program,
                         std::uint8_t eventBits, OnEvent onEvent, int tableIndex = 0) {
  const std::size_t dataStart = TableBuilder::headerBytes + std::size_t{Program::dataParagraphOf(tableIndex)} * 16;
  const std::size_t codeStart = TableBuilder::headerBytes + 0x100;
  forEachProgramPatch(data, size, eventBits, onEvent, [&](bool code, std::uint16_t offset, std::uint8_t byte) {
    program[(code ? codeStart : dataStart) + offset] = byte;
  });
}

// The records patched into a loaded program: its live segment and the
// image's copy of it, where the file's bytes would have landed (the loading's
// relocation is not applied to them).
template <class OnEvent>
void applyProgramPatches(const std::uint8_t* data, std::size_t size, Program& program, std::uint8_t eventBits,
                         OnEvent onEvent) {
  const std::size_t dataStart = std::size_t{program.dataParagraph()} * 16;
  forEachProgramPatch(data, size, eventBits, onEvent, [&](bool code, std::uint16_t offset, std::uint8_t byte) {
    (code ? program.codeSegment() : program.dataSegment())[offset] = byte;
    program.loadImage()[(code ? 0x100 : dataStart) + offset] = byte;
  });
}

}  // namespace lumen::test
