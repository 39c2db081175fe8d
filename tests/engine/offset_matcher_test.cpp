#include "engine/offset_matcher.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <optional>
#include <sstream>

#include "data/data_error.h"
#include "engine/derived_offset_maps.h"
#include "engine/program.h"
#include "support/test_support.h"
#include "synthetic_tables.h"

namespace lumen {
namespace {

using test::SyntheticTable;

const std::array<SyntheticTable, 4>& layouts() {
  static const std::array<SyntheticTable, 4> tables = [] {
    std::array<SyntheticTable, 4> t;
    for (int i = 0; i < 4; ++i) t[static_cast<std::size_t>(i)] = test::syntheticTable(i + 1, 40);
    return t;
  }();
  return tables;
}

std::array<Bytes, 4> layoutPrograms() {
  std::array<Bytes, 4> programs;
  for (std::size_t i = 0; i < 4; ++i) programs[i] = layouts()[i].program;
  return programs;
}

const std::array<DerivedTable, 3>& derived() {
  static const std::array<DerivedTable, 3> tables = deriveTables(layoutPrograms());
  return tables;
}

std::optional<OffsetKind> kindOfName(const std::string& name) {
  switch (name[0]) {
    case 'r': return OffsetKind::routine;
    case 'c': return OffsetKind::codeVariable;
    case 'd': return OffsetKind::data;
    case 's': return OffsetKind::segment;
    default: return std::nullopt;
  }
}

// Where Carnival's offset x of a kind truly lies in the other layout: the
// name that holds x in Carnival's layout (the routine or variable it lies
// in; segment values and code variables by their exact name), found there.
std::optional<std::uint16_t> truePlace(OffsetKind kind, std::uint16_t x, const SyntheticTable& a,
                                       const SyntheticTable& b) {
  std::optional<std::pair<std::string, std::uint16_t>> holder;
  if (kind == OffsetKind::routine) {
    auto it = a.code.upper_bound(x);
    if (it == a.code.begin()) return std::nullopt;
    --it;
    holder.emplace(it->second, it->first);
  } else {
    for (const auto& [name, offset] : a.names) {
      const char prefix = kind == OffsetKind::data ? 'd' : kind == OffsetKind::segment ? 's' : 'c';
      const bool exact = kind != OffsetKind::data;
      if ((name[0] != prefix && !(kind == OffsetKind::data && name[0] == 'q')) || offset > x || (exact && offset != x)) continue;
      if (!holder || offset > holder->second) holder.emplace(name, offset);
    }
  }
  if (!holder || !b.names.contains(holder->first)) return std::nullopt;
  return static_cast<std::uint16_t>(b.names.at(holder->first) + (x - holder->second));
}

struct Score {
  int used = 0;
  int found = 0;
  int judged = 0;
  int wrong = 0;
  std::string problems;
};

// Recall over every name both layouts have (but the q_ and n_ ones), and
// precision over every derived row and every offset of every range.
Score score(const DerivedTable& table) {
  const SyntheticTable& a = layouts()[0];
  const SyntheticTable& b = layouts()[static_cast<std::size_t>(table.tableIndex)];
  const OffsetMaps maps = table.maps();
  Score s;
  std::ostringstream problems;
  for (const auto& [name, offset] : a.names) {
    const auto kind = kindOfName(name);
    if (!kind || !b.names.contains(name)) continue;
    ++s.used;
    const auto got = maps.lookup(*kind, table.tableIndex, offset);
    if (got == b.names.at(name)) ++s.found;
    else problems << "missing " << name << "; ";
  }
  for (const DerivedEntry& e : table.entries) {
    ++s.judged;
    if (truePlace(mapGroupKind(e.group), e.carnival, a, b) == e.offset) continue;
    ++s.wrong;
    problems << "wrong " << mapGroupWord(e.group) << " " << std::hex << e.carnival << "->" << e.offset << std::dec
             << " (" << e.evidence << "); ";
  }
  for (const RoutineRange& r : table.ranges) {
    for (std::uint32_t x = r.first; x <= r.last; ++x) {
      ++s.judged;
      if (truePlace(OffsetKind::routine, static_cast<std::uint16_t>(x), a, b) == r.target + (x - r.first)) continue;
      ++s.wrong;
      problems << "wrong range " << std::hex << r.first << "-" << r.last << " at " << x << std::dec << "; ";
      break;
    }
  }
  s.problems = problems.str();
  return s;
}

TEST(OffsetMatcherTest, MapsOfEveryLayoutAreCompleteAndRight) {
  for (const DerivedTable& table : derived()) {
    const Score s = score(table);
    std::cout << "table " << table.tableIndex + 1 << ": recall " << s.found << "/" << s.used << ", precision "
              << s.judged - s.wrong << "/" << s.judged << ", " << table.entries.size() << " rows, "
              << table.ranges.size() << " ranges, " << table.conflicts.size() << " conflicts\n";
    EXPECT_EQ(s.found, s.used) << "table " << table.tableIndex + 1 << ": " << s.problems;
    EXPECT_EQ(s.wrong, 0) << "table " << table.tableIndex + 1 << ": " << s.problems;
  }
}

}  // namespace
}  // namespace lumen
