// Loading a table program from arbitrary bytes: only DataError may come out,
// and every far byte read stays inside the image.
#include <cstddef>
#include <cstdint>
#include <span>

#include "base/data_error.h"
#include "engine/program.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> file(data, size);
  try {
    lumen::Program program(file, static_cast<int>(size & 3));
    std::uint32_t sum = 0;
    for (std::uint32_t segment = 0; segment < 0x10000; segment += 0x0FFF) {
      sum += program.farByte(static_cast<std::uint16_t>(segment), static_cast<std::uint16_t>(segment * 7));
    }
    sum += program.dataWord(0xFFFF) + program.codeWord(0xFFFF);
    static_cast<void>(sum);
  } catch (const lumen::DataError&) {
  }
  return 0;
}
