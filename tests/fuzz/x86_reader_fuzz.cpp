// Code bytes from outside: every instruction read has a length of 1 to 15,
// its operand fields lie inside it, and nothing is read outside the bytes.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "engine/x86_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> code(data, size);
  const std::size_t last = size < 0x10000 ? size : 0x10000;
  for (std::size_t at = 0; at <= last && at < 0x10000; ++at) {
    const lumen::X86Instruction ins = lumen::readInstruction(code, static_cast<std::uint16_t>(at));
    if (ins.length < 1 || ins.length > 15 || ins.offset != at) std::abort();
    for (const lumen::X86Field f : {ins.displacement, ins.immediate, ins.relative, ins.pointer}) {
      if (f.size != 0 && f.at + f.size > ins.length) std::abort();
      static_cast<void>(lumen::fieldValue(code, ins, f));
    }
  }
  static_cast<void>(lumen::readInstruction(code, 0xFFFF));
  return 0;
}
