#pragma once
// Table programs made by a real 16-bit C compiler: tests/engine/offsets/
// compiled.c in four layouts, compiled with bcc, assembled with as86 and
// linked with ld86 at test time, the code and data wrapped into MZ programs
// of tables 1 to 4. The linker's symbol map and the compiler's assembly tell
// where every routine and global lies and which of them the code names.
#include <array>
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

// Layouts 1 to 4 as the programs of tables 1 to 4, compiled twice: the
// first time to learn where the routines lie, the second with the globals
// shifted so that text_jack's address is where twin_left begins in layout 1,
// flippers in layout 3 and twin_right in the others, and with constants
// equal to twin_left's and attract's offsets in layout 1. Compiled once per
// test program. Fails the test (and leaves the programs empty) when the
// compiler cannot be run.
const std::array<CompiledTable, 4>& compiledTables();

}  // namespace lumen::test
