#pragma once
// Table programs made by a real 16-bit C compiler: tests/engine/offsets/
// compiled.c in four layouts, compiled with bcc, assembled with as86 and
// linked with ld86 at test time, the code and data wrapped into MZ programs
// of tables 1 to 4. The linker's symbol map and the compiler's assembly tell
// where every routine and global lies and which of them the code names.
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace lumen::test {

struct CompiledTable {
  std::vector<std::uint8_t> program;             // the MZ file of table `layout`
  std::map<std::string, std::uint16_t> routines; // symbol -> code offset
  std::map<std::string, std::uint16_t> globals;  // symbol -> data offset
  std::uint16_t codeSize = 0;
  std::uint16_t dataSize = 0;
  // The symbols the compiled code names (calls, operands, addresses), each
  // with the bytes added to it, as (symbol, addend).
  std::vector<std::pair<std::string, std::uint16_t>> references;

  // The routine or global that holds an offset, and how far into it.
  std::optional<std::pair<std::string, std::uint16_t>> routineHolding(std::uint16_t offset) const;
  std::optional<std::pair<std::string, std::uint16_t>> globalHolding(std::uint16_t offset) const;
};

// Layout 1 to 4 as the program of table 1 to 4. Fails the test (and returns
// an empty table) when the compiler cannot be run.
CompiledTable compiledTable(int layout);

}  // namespace lumen::test
