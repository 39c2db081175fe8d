#pragma once
// Table programs for the offset matcher, assembled from
// tests/engine/offsets/layouts.asm with nasm: four layouts of one set of
// routines, wrapped into MZ programs with their relocations, and every name
// of the source with its offset, so that the true maps are known.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace lumen::test {

struct SyntheticTable {
  std::vector<std::uint8_t> program;            // the MZ file of table `layout`
  std::map<std::string, std::uint16_t> names;   // routine, variable and segment names
  std::map<std::uint16_t, std::string> code;    // the code's top-level labels by offset
  std::vector<std::uint8_t> codeBytes;          // the code segment as assembled
};

// Layout 1 to 4 as the program of table 1 to 4; `bulk` routines of a
// generated run are added (for timing on programs of a realistic size).
SyntheticTable syntheticTable(int layout, int bulk = 0);

}  // namespace lumen::test
