/*
 * Tests how a Program built for a table index translates Carnival's data, code-variable, routine
 * and segment offsets through OffsetMaps rows. When no place is known, it throws a DataError
 * naming the table, kind and offset. Table indexes are zero-based in code but one-based in
 * messages. The tests also check that the row text parser refuses malformed rows, that "-" and "?"
 * differ, and that derived maps are combined with or refused by the built-in rows.
 */
#include "engine/offset_maps.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>
#include <tuple>

#include "base/data_error.h"
#include "engine/derived_offset_maps.h"
#include "engine/program.h"
#include "engine/shared_offsets.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

// Returns the DataError text raised by translating x, or an empty string if the translation
// succeeds; any other exception escapes to the test.
std::string translationError(int table, OffsetKind kind, std::uint16_t x) {
  Program program(test::TableBuilder(table).build(), table);
  try {
    switch (kind) {
      case OffsetKind::data: program.data(x); break;
      case OffsetKind::codeVariable: program.codeVariable(x); break;
      case OffsetKind::routine: program.routine(x); break;
      case OffsetKind::segment: program.segment(x); break;
    }
  } catch (const DataError& e) {
    return e.what();
  }
  return "";
}

// Index 0 is Carnival itself, so only segments move: they gain 0x0810 with 16-bit wraparound, so
// 0xF800 becomes 0x0010.
TEST(OffsetMapsTest, CarnivalNeedsNoTranslation) {
  Program program(test::TableBuilder(0).build(), 0);
  for (const std::uint16_t x : {0x0000, 0x0089, 0x1234, 0xFFFF}) {
    EXPECT_EQ(program.data(x), x);
    EXPECT_EQ(program.codeVariable(x), x);
    EXPECT_EQ(program.routine(x), x);
    EXPECT_TRUE(program.hasRoutine(x));
  }
  EXPECT_EQ(program.segment(0x2291), 0x2AA1);
  EXPECT_EQ(program.segment(0xF800), 0x0010);
}

// A range row (start, end, base) maps x to base + (x - start): 0x0030 in (0023, 0053, 000E) gives
// 0x000E + 0x000D = 0x001B.
TEST(OffsetMapsTest, TranslatesTheKnownRows) {
  struct Case {
    int table;
    OffsetKind kind;
    std::uint16_t x;
    std::uint16_t expected;
  };
  const Case cases[] = {
      {1, OffsetKind::data, 0x0089, 0x361F},          {3, OffsetKind::data, 0x0086, 0x022E},
      {2, OffsetKind::data, 0x2F0A, 0x29CC},          {2, OffsetKind::data, 0x67E0, 0x60C0},  // second map
      {2, OffsetKind::data, 0x0101, 0x0067},          // common map as the last resort
      {3, OffsetKind::codeVariable, 0x0361, 0x031A},  {1, OffsetKind::codeVariable, 0x0100, 0x0100},
      {1, OffsetKind::routine, 0x0030, 0x001B},       // the range (0023, 0053, 000E)
      {1, OffsetKind::routine, 0x0278, 0x01D8},       {1, OffsetKind::routine, 0x0054, 0x0217},
      {2, OffsetKind::routine, 0x000B, 0x00C6},       {3, OffsetKind::routine, 0xAB60, 0xB2F0},
      {1, OffsetKind::segment, 0x2291, 0x28B0},       {3, OffsetKind::segment, 0x2291, 0x2F0F},
  };
  for (const Case& c : cases) {
    Program program(test::TableBuilder(c.table).build(), c.table);
    std::uint16_t got = 0;
    switch (c.kind) {
      case OffsetKind::data: got = program.data(c.x); break;
      case OffsetKind::codeVariable: got = program.codeVariable(c.x); break;
      case OffsetKind::routine: got = program.routine(c.x); break;
      case OffsetKind::segment: got = program.segment(c.x); break;
    }
    // Prints the table one-based so a failure reads like the error messages.
    EXPECT_EQ(got, c.expected) << "table " << c.table + 1 << " offset " << std::hex << c.x;
  }
}

// The error text shows the table one-based and the offset as four hex digits.
TEST(OffsetMapsTest, AnOffsetWithoutAPlaceNamesTableKindAndOffset) {
  EXPECT_EQ(translationError(2, OffsetKind::data, 0x0089), "table 3: no place known for Carnival's data 0089");
  EXPECT_EQ(translationError(1, OffsetKind::codeVariable, 0x0362),
            "table 2: no place known for Carnival's code variable 0362");
  EXPECT_EQ(translationError(3, OffsetKind::routine, 0x0054), "table 4: no place known for Carnival's routine 0054");
  EXPECT_EQ(translationError(1, OffsetKind::segment, 0x0101), "table 2: no place known for Carnival's segment 0101");
  Program program(test::TableBuilder(2).build(), 2);
  EXPECT_FALSE(program.hasRoutine(0x0054));
  EXPECT_TRUE(program.hasRoutine(0x000B));
}

TEST(OffsetMapsTest, TheRowsAreWellFormedAndUnique) {
  const OffsetMaps& maps = OffsetMaps::instance();
  EXPECT_EQ(maps.routineRanges[0].size(), 5u);
  EXPECT_EQ(maps.routine(1, 0x0054), 0x0217);

  // A repeated Carnival offset in one group is refused.
  EXPECT_THROW(OffsetMaps("data 0001 0002 0003 0004\ndata 0001 - - -\n"), std::invalid_argument);
  // The remaining rejections cover three offset columns instead of four, a "-" in Carnival's
  // column, an unknown group word, a range for table 5, and a range whose start exceeds its end.
  EXPECT_THROW(OffsetMaps("data 0001 0002 0003\n"), std::invalid_argument);
  EXPECT_THROW(OffsetMaps("data - 0002 0003 0004\n"), std::invalid_argument);
  EXPECT_THROW(OffsetMaps("datum 0001 0002 0003 0004\n"), std::invalid_argument);
  EXPECT_THROW(OffsetMaps("range 5 0001 0002 0003\n"), std::invalid_argument);
  EXPECT_THROW(OffsetMaps("range 2 0009 0002 0003\n"), std::invalid_argument);
  // Full-line and trailing "#" comments are ignored. 0x0018 lies in both ranges, and the first
  // gives 0x0100 + 8 = 0x0108. 0x0021 lies only in the second, giving 0x0200 + 0x000C. Table 1 has
  // no ranges here.
  const OffsetMaps small("# comment\nrange 3 0010 0020 0100  # a range\nrange 3 0015 0030 0200\n");
  EXPECT_EQ(small.routine(2, 0x0018), 0x0108);  // the first range wins
  EXPECT_EQ(small.routine(2, 0x0021), 0x020C);
  EXPECT_FALSE(small.routine(1, 0x0018).has_value());
}

// "-" says a table has no place for an offset: the rows hold it only where
// the release's tables are known to lack one. "?" leaves a place unknown, for
// the maps derived from the programs to give; derived maps that place an
// offset where a table has none are refused.
TEST(OffsetMapsTest, NoPlaceIsAFactAndAnUnknownPlaceIsLeftToTheDerivedMaps) {
  // Collects the cells written "-": an offset of 0xFFFF not flagged unknown. Column 0 is
  // Carnival's offset and columns 1 to 3 are the other tables.
  std::set<std::tuple<MapGroup, std::uint16_t, int>> absent;
  for (const MapRow& row : OffsetMaps::instance().rows) {
    for (int t = 1; t <= 3; ++t) {
      const auto k = static_cast<std::size_t>(t);
      if (row.offsets[k] == 0xFFFF && !row.unknown[k]) absent.emplace(row.group, row.offsets[0], t);
    }
  }
  const std::set<std::tuple<MapGroup, std::uint16_t, int>> lacking{
      {MapGroup::data, 0x0086, 1},   {MapGroup::data, 0x0086, 2},   {MapGroup::data, 0x0089, 2},
      {MapGroup::data, 0x0089, 3},   {MapGroup::common, 0x0101, 1}, {MapGroup::common, 0x0101, 3},
      {MapGroup::routine, 0x0054, 2}, {MapGroup::routine, 0x0054, 3}};
  EXPECT_EQ(absent, lacking);

  // Both "?" and "-" give no value on lookup, but only "-" counts against derived maps. A derived
  // 0020 for table 1 fills the "?". The same value for table 2 meets a "-", and 0031 for table 3
  // disagrees with 0030.
  const OffsetMaps rows("data 0010 ? - 0030\n");
  EXPECT_FALSE(rows.data(1, 0x0010).has_value());
  EXPECT_FALSE(rows.data(2, 0x0010).has_value());
  EXPECT_EQ(rows.data(3, 0x0010), 0x0030);
  EXPECT_EQ(mapRowText(rows.rows.at(0)), "data 0010 ? - 0030");
  EXPECT_TRUE(contradictions(rows, OffsetMaps("data 0010 0020 - -\n"), 1).empty());
  EXPECT_FALSE(contradictions(rows, OffsetMaps("data 0010 - 0020 -\n"), 2).empty());
  EXPECT_FALSE(contradictions(rows, OffsetMaps("data 0010 - - 0031\n"), 3).empty());
  EXPECT_EQ(combineMaps(rows, OffsetMaps("data 0010 0020 - -\n")).data(1, 0x0010), 0x0020);
  // Carnival's own column may not be unknown.
  EXPECT_THROW(OffsetMaps("data ? 0001 0002 0003\n"), std::invalid_argument);

  // Derived rows leave what the code did not give unknown.
  DerivedTable turboJam;
  turboJam.entries.push_back({MapGroup::data, 0x0010, 0x0020, "operand"});
  // A derived table writes only the columns it found; the others stay "?".
  EXPECT_EQ(derivedRowsText(std::span(&turboJam, 1)), "data 0010 0020 ? ?\n");
}

// A table is asked for the shared layers' offsets and its own rules', never
// for another table's rules'.
TEST(OffsetMapsTest, EachTableReachesTheSharedOffsetsAndItsOwnRulesOnly) {
  // R<0xFFF0, 2> ties the routine to table 2 alone, while R<0xFFF4> is shared by every table. The
  // counts below expect each offset to be listed once per table that reaches it.
  Program program(test::TableBuilder(2).build(), 2,
                  std::make_shared<OffsetMaps>("routine fff0 - fff0 -\nroutine fff4 - fff4 -\n"));
  program.R<0xFFF0, 2>();
  program.R<0xFFF4>();
  const auto reaches = [](int table, std::uint16_t offset) {
    int times = 0;
    for (const SharedOffset& o : offsetsReachedBy(table)) times += o.kind == OffsetKind::routine && o.offset == offset;
    return times;
  };
  EXPECT_EQ(reaches(2, 0xFFF0), 1);
  EXPECT_EQ(reaches(1, 0xFFF0), 0);
  EXPECT_EQ(reaches(3, 0xFFF0), 0);
  for (int table = 1; table <= 3; ++table) EXPECT_EQ(reaches(table, 0xFFF4), 1) << table;
}

}  // namespace
}  // namespace lumen
