/*
 * Builds table programs whose routine offsets are known. It assembles layouts.asm with nasm into a
 * flat binary and a map file, then reads names and offsets from the map. It splits the binary into
 * code and a trailing relocation list, and wraps the code into an MZ program with TableBuilder. If
 * nasm fails or the trailer is missing, it reports a test failure and returns an empty table.
 */
#include "synthetic_tables.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>

#include "base/bytes.h"
#include "support/test_support.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// The "-- Symbols --" part of nasm's map file: absolute values, then the
// labels of the code as "real virtual name".
void readMap(const std::filesystem::path& path, SyntheticTable& table) {
  std::ifstream in(path);
  std::string line;
  bool labels = false;
  while (std::getline(in, line)) {
    // Once a line mentions "Section .text", later lines list code labels with the name in the
    // third column. Before that, absolute values have the name in the second column.
    if (line.find("Section .text") != std::string::npos) labels = true;
    std::istringstream words(line);
    std::string first, second, third;
    words >> first >> second >> third;
    const std::string& name = labels ? third : second;
    // Keeps only names of at least three characters whose second character is '_' and whose line
    // starts with a hex digit, which skips headings and blank lines.
    if (name.size() < 3 || name[1] != '_' || first.empty() || !std::isxdigit(static_cast<unsigned char>(first[0]))) continue;
    // The value is parsed as hex and kept to 16 bits.
    const auto offset = static_cast<std::uint16_t>(std::stoul(first, nullptr, 16));
    if (name.find('.') != std::string::npos) continue;  // a label inside a routine
    table.names[name] = offset;
    // If two top-level labels share an offset, the later one in the map wins in code.
    if (labels) table.code[offset] = name;
  }
}

}  // namespace

SyntheticTable syntheticTable(int layout, int bulk) {
  TempDir dir;
  const std::filesystem::path source = sourceDir() / "tests/engine/offsets/layouts.asm";
  const std::string command = "cd " + shellQuote(dir.path().string()) + " && nasm -f bin -DLAYOUT=" +
                              std::to_string(layout) + " -DBULK=" + std::to_string(bulk) + " -o code.bin " +
                              shellQuote(source.string()) + " 2>&1";
  std::string output;
  if (runCommand(command, &output) != 0) {
    ADD_FAILURE() << "nasm failed: " << output;
    return {};
  }
  const std::vector<std::uint8_t> bin = readBytes(dir / "code.bin");
  SyntheticTable table;
  readMap(dir / "layout.map", table);

  // The code ends with its list of relocated words.
  const std::size_t size = bin.size();
  // The binary must end with "RLOC" followed by a 16-bit little-endian offset of the relocation
  // list.
  if (size < 6 || std::memcmp(&bin[size - 6], "RLOC", 4) != 0) {
    ADD_FAILURE() << "no relocation list after the code";
    return {};
  }
  // The list's offset is also the code's length, since the code comes right before the list.
  const std::uint16_t list = le16(&bin[size - 2]);
  table.codeBytes.assign(bin.begin(), bin.begin() + list);
  // Layouts 1 to 4 become table indexes 0 to 3.
  TableBuilder builder(layout - 1);
  for (std::uint16_t i = 0; i < list; ++i) builder.code(i, bin[i]);
  // Each 16-bit entry up to the 0xFFFF terminator becomes a relocation at that offset in segment
  // 0x10.
  for (std::size_t at = list; le16(&bin[at]) != 0xFFFF; at += 2) builder.relocation(le16(&bin[at]), 0x10);
  table.program = builder.build();
  // The program starts at r_start of the code segment.
  putLe16(&table.program[20], table.names.at("r_start"));
  putLe16(&table.program[22], 0x10);
  return table;
}

}  // namespace lumen::test
