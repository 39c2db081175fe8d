/*
 * Compiles the four layouts with bcc, as86 and ld86 in a scratch folder, reads the linker's symbol
 * map into routine and global offsets and the assembly into the symbols the code names, and wraps
 * the linked code and data into a table program with TableBuilder. compileTables compiles every
 * layout once to learn where its routines lie, then again with PAD and constants taken from that
 * first pass, and rejects the result if any routine moved. compiledTables keeps the result in a
 * function-local static, so the compilers run at most once per test program; any failure yields
 * empty programs.
 */
#include "compiled_tables.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <sstream>

#include "base/bytes.h"
#include "support/test_support.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// ld86 -M lists "module symbol segment offset flags": segment 0 is the code,
// 3 the data.
void readSymbols(const std::string& map, CompiledTable& table) {
  std::istringstream lines(map);
  std::string line;
  while (std::getline(lines, line)) {
    std::istringstream words(line);
    std::string module, name, segment, offset;
    // Lines with fewer than four words, or whose name is not an underscore followed by at least
    // one character, are skipped; the compiler's leading underscore is dropped from the stored
    // name.
    if (!(words >> module >> name >> segment >> offset) || name.size() < 2 || name[0] != '_') continue;
    const auto value = static_cast<std::uint16_t>(std::stoul(offset, nullptr, 16));
    // Symbols of any segment other than 0 or 3 are ignored.
    if (segment == "0") table.routines[name.substr(1)] = value;
    if (segment == "3") table.globals[name.substr(1)] = value;
  }
}

// Operands of the compiler's assembly that name a symbol: "_name" or
// "_name+k", k decimal or "$" hexadecimal.
void readReferences(const std::filesystem::path& assembly, CompiledTable& table) {
  // Group 1 is the symbol without its underscore, group 3 the addend with any "$" prefix.
  static const std::regex reference(R"(_([A-Za-z_][A-Za-z0-9_]*)(\+(\$?[0-9A-Fa-f]+))?)");
  std::ifstream in(assembly);
  std::string line;
  while (std::getline(in, line)) {
    // Comments, export and .comm directives and any line holding a colon are skipped, so only the
    // remaining lines' operands are counted as references.
    if (line.empty() || line[0] == '!' || line.starts_with("export") || line.starts_with(".comm") ||
        line.find(':') != std::string::npos) {
      continue;
    }
    for (std::sregex_iterator it(line.begin(), line.end(), reference), end; it != end; ++it) {
      std::uint16_t addend = 0;
      if ((*it)[3].matched) {
        const std::string k = (*it)[3];
        // "$1A" gives 0x1A (26), while "12" gives 12.
        addend = static_cast<std::uint16_t>(k[0] == '$' ? std::stoul(k.substr(1), nullptr, 16) : std::stoul(k));
      }
      table.references.emplace_back((*it)[1], addend);
    }
  }
}

// Takes the symbol with the greatest start not above the offset; its end is the next greater
// start, or the segment size. With a at 0x10, b at 0x40 and size 0x50: 0x45 gives (b, 5), while
// 0x50 and 0x08 give nothing. Of symbols sharing a start, the first in name order wins.
std::optional<std::pair<std::string, std::uint16_t>> holding(const std::map<std::string, std::uint16_t>& symbols,
                                                             std::uint16_t size, std::uint16_t offset) {
  std::optional<std::pair<std::string, std::uint16_t>> best;
  std::uint16_t start = 0;
  std::uint32_t end = size;
  for (const auto& [name, at] : symbols) {
    if (at <= offset && (!best || at > start)) {
      best.emplace(name, static_cast<std::uint16_t>(offset - at));
      start = at;
    }
  }
  if (!best) return std::nullopt;
  for (const auto& [name, at] : symbols) {
    if (at > start) end = std::min<std::uint32_t>(end, at);
  }
  if (offset >= end) return std::nullopt;
  return best;
}

}  // namespace

std::optional<std::pair<std::string, std::uint16_t>> CompiledTable::routineHolding(std::uint16_t offset) const {
  return holding(routines, codeSize, offset);
}

std::optional<std::pair<std::string, std::uint16_t>> CompiledTable::globalHolding(std::uint16_t offset) const {
  return holding(globals, dataSize, offset);
}

namespace {

CompiledTable compiledTable(int layout, const std::string& defines) {
  TempDir dir;
  const std::filesystem::path source = sourceDir() / "tests/engine/offsets/compiled.c";
  // ld86 gives its output file the mode of a program: it writes only into
  // the scratch folder.
  const std::string command = "cd " + shellQuote(dir.path().string()) + " && bcc -0 -S -DLAYOUT=" +
                              std::to_string(layout) + defines + " -o table.s " + shellQuote(source.string()) +
                              " && as86 -0 -o table.o table.s && ld86 -0 -i -M -o table table.o";
  std::string map;
  // Standard error is merged into the captured text, so the failure shows the tools' messages, and
  // on success the text is the -M map.
  if (runCommand(command + " 2>&1", &map) != 0) {
    ADD_FAILURE() << "bcc, as86 or ld86 failed: " << map;
    return {};
  }
  CompiledTable table;
  readSymbols(map, table);
  readReferences(dir / "table.s", table);

  // The linker's output: a 32-byte header (header length at 4, code size at
  // 8, data size at 12), the code, then the data.
  const std::vector<std::uint8_t> out = readBytes(dir / "table");
  // Byte 4 must be the header length 32.
  if (out.size() < 32 || out[4] != 32) {
    ADD_FAILURE() << "not a separate code and data program of ld86";
    return {};
  }
  const std::uint32_t code = le32(&out[8]);
  const std::uint32_t data = le32(&out[12]);
  // Code and data must fit in the file, and each must be addressable by the 16-bit offsets kept in
  // codeSize and dataSize.
  if (32 + code + data > out.size() || code > 0xFFFF || data > 0xFFFF) {
    ADD_FAILURE() << "ld86's program is shorter than its header says";
    return {};
  }
  table.codeSize = static_cast<std::uint16_t>(code);
  table.dataSize = static_cast<std::uint16_t>(data);
  // The builder takes the zero-based table index; code bytes go in one by one at their offsets,
  // and the data becomes the table's own bytes from offset 0.
  TableBuilder builder(layout - 1);
  for (std::uint32_t i = 0; i < code; ++i) builder.code(static_cast<std::uint16_t>(i), out[32 + i]);
  builder.ownBytes(0, std::vector<std::uint8_t>(out.begin() + 32 + code, out.begin() + 32 + code + data));
  table.program = builder.build();
  // The program starts at main, in the code segment.
  putLe16(&table.program[20], table.routines.at("main"));
  putLe16(&table.program[22], 0x10);
  return table;
}


std::array<CompiledTable, 4> compileTables() {
  std::array<CompiledTable, 4> first;
  for (int n = 0; n < 4; ++n) {
    first[static_cast<std::size_t>(n)] = compiledTable(n + 1, "");
    if (first[static_cast<std::size_t>(n)].program.empty()) return {};
  }
  const CompiledTable& carnival = first[0];
  // Both constants come from layout 1 and are passed unchanged to every layout.
  const std::string constants = " -DTWIN_AT=" + std::to_string(carnival.routines.at("twin_left")) +
                                " -DDROPPED_AT=" + std::to_string(carnival.routines.at("attract"));
  std::array<CompiledTable, 4> tables;
  for (int n = 0; n < 4; ++n) {
    const CompiledTable& plain = first[static_cast<std::size_t>(n)];
    const char* names[] = {"twin_left", "twin_right", "flippers", "twin_right"};
    // Target routine per layout: twin_left, twin_right, flippers, twin_right. With twin_left at
    // 0x120 and text_jack at 0x30, pad is 0xF1; a pad below 1 means text_jack already lies past
    // the routine.
    const int pad = 1 + plain.routines.at(names[n]) - plain.globals.at("text_jack");
    if (pad < 1) {
      ADD_FAILURE() << "layout " << n + 1 << ": text_jack lies beyond the twins";
      return {};
    }
    CompiledTable& table = tables[static_cast<std::size_t>(n)];
    table = compiledTable(n + 1, constants + " -DPAD=" + std::to_string(pad));
    // Numbers and addresses are words of fixed size: the code stays put.
    if (table.routines != plain.routines) {
      ADD_FAILURE() << "layout " << n + 1 << ": the routines moved between the two compilations";
      return {};
    }
  }
  return tables;
}

}  // namespace

const std::array<CompiledTable, 4>& compiledTables() {
  static const std::array<CompiledTable, 4> tables = compileTables();
  return tables;
}

}  // namespace lumen::test
