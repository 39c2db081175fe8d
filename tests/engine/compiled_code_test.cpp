// The offset matcher on table programs that a 16-bit C compiler made, judged
// against the linker's symbol map: every row it derives must be right, and
// it must find nearly every offset the compiled code names.
#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <set>
#include <sstream>

#include "engine/derived_offset_maps.h"
#include "engine/offset_matcher.h"
#include "engine/program.h"
#include "compiled_tables.h"
#include "judged_rows.h"

namespace lumen {
namespace {

using test::CompiledTable;

const std::array<CompiledTable, 4>& layouts() { return test::compiledTables(); }

const std::array<DerivedTable, 3>& derived() {
  static const std::array<DerivedTable, 3> tables = [] {
    std::array<Bytes, 4> programs;
    for (std::size_t i = 0; i < 4; ++i) programs[i] = layouts()[i].program;
    return deriveTables(programs);
  }();
  return tables;
}

// Where Carnival's offset x truly lies in layout b: the routine or global
// that holds it in Carnival's layout, found in b at the same distance.
std::optional<std::uint16_t> truePlace(OffsetKind kind, std::uint16_t x, const CompiledTable& a, const CompiledTable& b) {
  const bool code = kind == OffsetKind::routine || kind == OffsetKind::codeVariable;
  const auto holder = code ? a.routineHolding(x) : a.globalHolding(x);
  const auto& places = code ? b.routines : b.globals;
  if (!holder || !places.contains(holder->first)) return std::nullopt;
  return static_cast<std::uint16_t>(places.at(holder->first) + holder->second);
}

struct Score {
  int reached = 0;  // distinct offsets the code names that both layouts have
  int found = 0;
  int judged = 0;
  int wrong = 0;
  std::string problems;
};

Score score(const DerivedTable& table) {
  const CompiledTable& a = layouts()[0];
  const CompiledTable& b = layouts()[static_cast<std::size_t>(table.tableIndex)];
  const OffsetMaps maps(derivedRowsText(std::span(&table, 1)));
  Score s;
  std::ostringstream problems;
  std::set<std::pair<std::string, std::uint16_t>> reached(a.references.begin(), a.references.end());
  for (const auto& [name, addend] : reached) {
    const bool routine = a.routines.contains(name);
    const auto& from = routine ? a.routines : a.globals;
    const auto& to = routine ? b.routines : b.globals;
    if (!from.contains(name) || !to.contains(name)) continue;
    ++s.reached;
    const auto got = maps.lookup(routine ? OffsetKind::routine : OffsetKind::data, table.tableIndex,
                                 static_cast<std::uint16_t>(from.at(name) + addend));
    if (got == static_cast<std::uint16_t>(to.at(name) + addend)) ++s.found;
    else problems << "missing " << name << "+" << addend << "; ";
  }
  // The only segment value of these programs is the data segment's.
  const test::Judgement j = test::judgeRows(table, [&](MapGroup group, std::uint16_t x) -> std::optional<std::uint16_t> {
    if (group != MapGroup::common) return truePlace(mapGroupKind(group), x, a, b);
    if (x == Program::dataParagraphOf(0)) return Program::dataParagraphOf(table.tableIndex);
    return std::nullopt;
  });
  s.judged = j.judged;
  s.wrong = j.wrong;
  problems << j.problems;
  s.problems = problems.str();
  return s;
}

// Layout 2 moves routines, drops one, adds one and reorders the globals;
// layout 3 shifts the globals, changes one operand and swaps the twins;
// layout 4 does all of it at once. In each, text_jack's address is where a
// routine begins, and the code holds the offsets of Carnival's twin_left
// (where layout 3 has twin_right) and attract (which layouts 2 and 4 drop)
// as numbers.
TEST(CompiledCodeTest, NoWrongRowAndNearlyEveryOffsetFound) {
  for (const CompiledTable& table : layouts()) ASSERT_FALSE(table.program.empty());
  for (const DerivedTable& table : derived()) {
    const Score s = score(table);
    std::cout << "layout " << table.tableIndex + 1 << ": recall " << s.found << "/" << s.reached << " ("
              << 100.0 * s.found / std::max(s.reached, 1) << " %), " << s.wrong << " wrong of " << s.judged
              << " offsets judged, " << table.entries.size() << " rows, " << table.ranges.size() << " ranges, "
              << table.conflicts.size() << " conflicts\n";
    EXPECT_EQ(s.wrong, 0) << "layout " << table.tableIndex + 1 << ": " << s.problems;
    EXPECT_GE(s.found * 100, s.reached * 95) << "layout " << table.tableIndex + 1 << ": " << s.problems;
  }
}

}  // namespace
}  // namespace lumen
