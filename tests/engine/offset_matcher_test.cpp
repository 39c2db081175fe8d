#include "engine/offset_matcher.h"

#include <gtest/gtest.h>

#include <array>
#include <iostream>
#include <cstdio>
#include <optional>
#include <set>
#include <sstream>

#include "base/data_error.h"
#include "data/sha256.h"
#include "engine/derived_offset_maps.h"
#include "engine/program.h"
#include "support/test_support.h"
#include "judged_rows.h"
#include "synthetic_tables.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::SyntheticTable;

const std::array<SyntheticTable, 4>& layouts() {
  static const std::array<SyntheticTable, 4> tables = [] {
    std::array<SyntheticTable, 4> t;
    for (int i = 0; i < 4; ++i) t[static_cast<std::size_t>(i)] = test::syntheticTable(i + 1, 600);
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

// One table's derived rows and ranges as maps.
OffsetMaps mapsOf(const DerivedTable& table) { return OffsetMaps(derivedRowsText(std::span(&table, 1))); }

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
  const OffsetMaps maps = mapsOf(table);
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
  const test::Judgement j = test::judgeRows(table, [&](MapGroup group, std::uint16_t x) {
    return truePlace(mapGroupKind(group), x, a, b);
  });
  s.judged = j.judged;
  s.wrong = j.wrong;
  problems << j.problems;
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

// Layout 3's r_moody reads another variable than Carnival's: the two places
// it and r_moody2 give for q_moody leave it out, and both are reported.
TEST(OffsetMatcherTest, AnOffsetWithTwoAnswersIsLeftOutAndReported) {
  const DerivedTable& table = derived()[1];
  const std::uint16_t moody = layouts()[0].names.at("q_moody");
  ASSERT_EQ(table.conflicts.size(), 1u);
  const OffsetConflict& conflict = table.conflicts[0];
  EXPECT_EQ(conflict.group, MapGroup::data);
  EXPECT_EQ(conflict.carnival, moody);
  ASSERT_EQ(conflict.answers.size(), 2u);
  std::set<std::uint16_t> places{conflict.answers[0].offset, conflict.answers[1].offset};
  EXPECT_EQ(places, (std::set<std::uint16_t>{layouts()[2].names.at("q_moody"), layouts()[2].names.at("d_other")}));
  EXPECT_FALSE(conflict.answers[0].evidence.empty());
  EXPECT_FALSE(mapsOf(table).data(2, moody).has_value());
}

// The code of table `t`'s program whose code segment holds `code` from `at`
// on.
ProgramCode programCode(const std::vector<std::uint8_t>& code, int t, std::uint16_t at = 0) {
  test::TableBuilder builder(t);
  for (std::size_t i = 0; i < code.size(); ++i) builder.code(static_cast<std::uint16_t>(at + i), code[i]);
  return ProgramCode(MzImage(builder.build(), "TABLE" + std::to_string(t + 1) + ".PRG"), Program::dataParagraphOf(t));
}

// Matches two table programs whose code segments hold the given bytes from
// `at` on.
DerivedTable matchCode(const std::array<std::vector<std::uint8_t>, 2>& code, std::array<std::uint16_t, 2> at = {}) {
  return matchPrograms(programCode(code[0], 0, at[0]), programCode(code[1], 1, at[1]), 1);
}

// A compiled switch: its table of cases lies after them, and the bound it
// checks first tells how many words the table holds; the default case after
// the table is code, not a fourth entry.
TEST(OffsetMatcherTest, ACompiledSwitchTableHoldsAsManyCasesAsItsBound) {
  const ProgramCode code = programCode(
      {
          0x8B, 0x46, 0x04,              // 0000 mov ax,[bp+4]
          0x3D, 0x02, 0x00,              // 0003 cmp ax,2
          0x77, 0x16,                    // 0006 ja 001e
          0xD1, 0xE0, 0x89, 0xC3,        // 0008 shl ax,1; mov bx,ax
          0x2E, 0xFF, 0xA7, 0x18, 0x00,  // 000c jmp cs:[bx+0018]
          0x40, 0xC3,                    // 0011 inc ax; ret
          0x48, 0xC3,                    // 0013 dec ax; ret
          0xF7, 0xD8, 0xC3,              // 0015 neg ax; ret
          0x11, 0x00, 0x13, 0x00, 0x15, 0x00,  // 0018 the table
          0x31, 0xC0, 0xC3,              // 001e xor ax,ax; ret
      },
      0);
  const std::span<const std::uint16_t> table = code.jumpTable(0x0018);
  EXPECT_EQ(std::vector<std::uint16_t>(table.begin(), table.end()), (std::vector<std::uint16_t>{0x0011, 0x0013, 0x0015}));
  for (const std::uint16_t at : {0x0011, 0x0013, 0x0015, 0x001E}) EXPECT_GE(code.pieceAt(at), 0) << at;
  EXPECT_EQ(code.pieceAt(0x001A), -1);
}

// 0xFFFF means "no place" in the rows: a variable at 0xFFFF, or code that
// runs to the segment's end, is left out rather than written as a row the
// maps cannot read back.
TEST(OffsetMatcherTest, OffsetFfffIsNoRow) {
  std::array<std::vector<std::uint8_t>, 2> code;
  for (int t = 0; t < 2; ++t) {
    // ret; mov ax,[ffff]; mov ax,[1234 or 1236]; ret
    code[static_cast<std::size_t>(t)] = {0xC3, 0xA1, 0xFF, 0xFF, 0xA1, static_cast<std::uint8_t>(0x34 + 2 * t), 0x12, 0xC3};
  }
  const OffsetMaps maps = mapsOf(matchCode(code, {0xFFE0, 0xFFF8}));
  EXPECT_EQ(maps.data(1, 0x1234), 0x1236);
  EXPECT_FALSE(maps.data(1, 0xFFFF).has_value());
}

// The address of a text, stored as a number, lies where a routine begins in
// Carnival's program, and its new place where a routine of the same shape
// begins in the other, which has dropped Carnival's routine: it stays a
// pointer into the data, and the routine gets no place.
TEST(OffsetMatcherTest, AnAddressOfDataIsNoRoutineOfTheSameShape) {
  const std::vector<std::uint8_t> store{0xC7, 0x06, 0x00, 0x02, 0x10, 0x00, 0xC3};  // mov word [0200],0010; ret
  const std::vector<std::uint8_t> sum{0xA1, 0x00, 0x04, 0x05, 0x05, 0x00, 0x40, 0x40, 0xC3};  // mov ax,[0400]; add ax,5; ...
  const std::vector<std::uint8_t> other{0xA1, 0x00, 0x05, 0xF7, 0xD8, 0xA3, 0x02, 0x05,
                                        0x31, 0xC0, 0xA3, 0x04, 0x05, 0x90, 0x90, 0xC3};   // 16 bytes of another routine
  const std::vector<std::uint8_t> count300{0xFF, 0x06, 0x00, 0x03, 0xC3};              // inc word [0300]; ret
  const std::vector<std::uint8_t> count304{0xFF, 0x06, 0x04, 0x03, 0xC3};              // inc word [0304]; ret
  const std::vector<std::uint8_t> count306{0xFF, 0x06, 0x06, 0x03, 0xC3};              // inc word [0306]; ret
  // Carnival: the text at 0010 is where the counter of 0300 begins. The
  // other: the data moved by 0x10, so the text is at 0020, where the counter
  // of 0304 begins. Both have the counter of 0306 too: no counter is the
  // only one of its shape.
  std::array<std::vector<std::uint8_t>, 2> code{store, store};
  code[1][2] = 0x10;
  code[1][4] = 0x20;
  for (const auto& part : {sum, count300, count306}) code[0].insert(code[0].end(), part.begin(), part.end());
  for (const auto& part : {sum, other, count304, count306}) code[1].insert(code[1].end(), part.begin(), part.end());
  const DerivedTable table = matchCode(code);
  const OffsetMaps maps = mapsOf(table);
  EXPECT_FALSE(maps.routine(1, 0x0010).has_value());
  EXPECT_FALSE(maps.data(1, 0x0300).has_value());
  EXPECT_EQ(maps.data(1, 0x0200), 0x0210);
  EXPECT_EQ(maps.data(1, 0x0010), 0x0020);
}

std::string hex4(unsigned value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

TEST(DerivedOffsetMapsTest, BuiltInRowsAreChecksAndWin) {
  const OffsetMaps mine = mapsOf(derived()[0]);
  const test::SyntheticTable& a = layouts()[0];
  const test::SyntheticTable& b = layouts()[1];
  const auto in = [&](const char* name) { return hex4(a.names.at(name)); };
  const auto out = [&](const char* name, int shift = 0) { return hex4(b.names.at(name) + shift); };

  // Rows that agree: the derived rows join the built-in ones, which answer
  // where the derived ones say nothing.
  const OffsetMaps agreeing("data " + in("d_score") + " " + out("d_score") + " - -\n" +
                            "data 0001 0777 - -\nrange 2 " + in("r_tick") + " " + in("r_tick") + " " + out("r_tick") + "\n");
  EXPECT_TRUE(contradictions(agreeing, mine, 1).empty());
  const OffsetMaps combined = combineMaps(agreeing, mine);
  EXPECT_EQ(combined.data(1, 0x0001), 0x0777);
  EXPECT_EQ(combined.data(1, a.names.at("d_ball")), b.names.at("d_ball"));
  EXPECT_EQ(combined.routine(1, a.names.at("r_show")), b.names.at("r_show"));
  EXPECT_EQ(combined.segment(1, a.names.at("s_font")), b.names.at("s_font"));

  // Any row the derived maps contradict refuses them whole, with a line
  // naming the row.
  const std::vector<std::string> contradicting = {
      "data " + in("d_score") + " " + out("d_score", 2) + " - -",
      "data " + in("d_score") + " - - 1234",
      "routine " + in("r_tick") + " " + out("r_tick", 1) + " - -",
      "common " + in("s_mask") + " " + out("s_mask", 1) + " - -",
      "codevar " + in("c_flag") + " - - -",
      "range 2 " + in("r_tick") + " " + hex4(a.names.at("r_tick") + 2) + " " + out("r_tick", 4),
  };
  for (const std::string& row : contradicting) {
    const OffsetMaps builtIn(row + "\n");
    const std::vector<std::string> found = contradictions(builtIn, mine, 1);
    ASSERT_EQ(found.size(), 1u) << row;
    EXPECT_NE(found[0].find(row.substr(row.find(' ') + 1, 4)), std::string::npos) << found[0];
    testing::internal::CaptureStderr();
    const OffsetMaps refused = combineMaps(builtIn, mine);
    const std::string log = testing::internal::GetCapturedStderr();
    EXPECT_NE(log.find("table 2: derived offset maps refused, they contradict " + found[0]), std::string::npos) << log;
    EXPECT_FALSE(refused.data(1, a.names.at("d_ball")).has_value()) << row;
    EXPECT_FALSE(refused.routine(1, a.names.at("r_show")).has_value()) << row;
  }
}

TEST(DerivedOffsetMapsTest, TheGameDerivesKeepsAndUsesTheMaps) {
  test::TempDir game;
  test::TempDir user;
  GameFiles files;
  std::array<std::string, 4> digests;
  for (int t = 0; t < 4; ++t) {
    files.paths[static_cast<std::size_t>(2 + t)] = game / ("TABLE" + std::to_string(t + 1) + ".PRG");
    test::writeBytes(files.tableProgram(t), layouts()[static_cast<std::size_t>(t)].program);
    digests[static_cast<std::size_t>(t)] = sha256Hex(layouts()[static_cast<std::size_t>(t)].program);
  }
  const OffsetMaps builtIn("data 0001 0777 0888 0999\n");
  EXPECT_EQ(mapsFor(0, files, user.path(), builtIn), nullptr);

  const std::uint16_t tick = layouts()[0].names.at("r_tick");
  const std::shared_ptr<const OffsetMaps> maps = mapsFor(3, files, user.path(), builtIn);
  ASSERT_NE(maps, nullptr);
  for (int t = 1; t <= 3; ++t) EXPECT_EQ(maps->routine(t, tick), layouts()[static_cast<std::size_t>(t)].names.at("r_tick"));
  EXPECT_EQ(maps->data(2, 0x0001), 0x0888);

  // The maps are kept under the four digests and read from there next time.
  const std::filesystem::path kept = derivedMapsPath(user.path(), digests);
  ASSERT_TRUE(std::filesystem::exists(kept));
  std::vector<std::uint8_t> text = test::readBytes(kept);
  const std::string added = "data 0002 0aaa - -\n";
  text.insert(text.end(), added.begin(), added.end());
  test::writeBytes(kept, text);
  EXPECT_EQ(mapsFor(1, files, user.path(), builtIn)->data(1, 0x0002), 0x0aaa);

  // A table program plays through them; an offset they lack fails as before.
  Program program(layouts()[1].program, 1, mapsFor(1, files, user.path(), builtIn));
  EXPECT_EQ(program.routine(tick), layouts()[1].names.at("r_tick"));
  EXPECT_EQ(program.segment(layouts()[0].names.at("s_font")), layouts()[1].names.at("s_font") + Program::loadSegment);
  try {
    program.data(0x0003);
    ADD_FAILURE() << "no error";
  } catch (const DataError& e) {
    EXPECT_STREQ(e.what(), "table 2: no place known for Carnival's data 0003");
  }

  // Without a per-user folder the maps are derived and kept nowhere: not in
  // the folder the game was started from.
  const std::filesystem::path started = std::filesystem::current_path();
  std::filesystem::current_path(user.path());
  std::filesystem::remove_all(user / "offsets");
  const auto unkept = mapsFor(1, files, {}, builtIn);
  std::filesystem::current_path(started);
  EXPECT_EQ(unkept->routine(1, tick), layouts()[1].names.at("r_tick"));
  EXPECT_FALSE(std::filesystem::exists(user / "offsets"));

  // Other programs are matched anew; a program that cannot be read leaves
  // the built-in maps alone.
  std::vector<std::uint8_t> changed = layouts()[1].program;
  changed.back() ^= 1;
  test::writeBytes(files.tableProgram(1), changed);
  EXPECT_FALSE(mapsFor(1, files, user.path(), builtIn)->data(1, 0x0002).has_value());
  std::filesystem::remove(files.tableProgram(3));
  testing::internal::CaptureStderr();
  const auto fallback = mapsFor(1, files, user.path(), builtIn);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("TABLE4.PRG"), std::string::npos);
  EXPECT_FALSE(fallback->routine(1, tick).has_value());
  EXPECT_EQ(fallback->data(1, 0x0001), 0x0777);
}

// A table's maps shipped beside the programs (as the demo folder's are)
// answer instead of matching; built-in rows still win, and a damaged file is
// an error rather than a silent fallback.
TEST(DerivedOffsetMapsTest, MapsShippedBesideTheProgramsComeFirst) {
  test::TempDir game;
  test::TempDir user;
  GameFiles files;
  files.paths[0] = game.path();
  for (int t = 0; t < 4; ++t) {
    files.paths[static_cast<std::size_t>(2 + t)] = game / ("TABLE" + std::to_string(t + 1) + ".PRG");
    test::writeBytes(files.tableProgram(t), layouts()[static_cast<std::size_t>(t)].program);
  }
  const OffsetMaps builtIn("data 0001 0777 0888 0999\n");
  const std::string shipped = "# the demo's own rows\ndata 0001 - - 0999\ndata 0002 - - 0abc\n";
  test::writeBytes(game / "table4.map", std::vector<std::uint8_t>(shipped.begin(), shipped.end()));

  const std::shared_ptr<const OffsetMaps> maps = mapsFor(3, files, user.path(), builtIn);
  ASSERT_NE(maps, nullptr);
  EXPECT_EQ(maps->data(3, 0x0002), 0x0abc);
  EXPECT_EQ(maps->data(3, 0x0001), 0x0999);
  EXPECT_FALSE(maps->routine(3, layouts()[0].names.at("r_tick")).has_value()) << "matched although maps were shipped";
  EXPECT_FALSE(std::filesystem::exists(user / "offsets"));
  // Another table without a file of its own is matched as before.
  EXPECT_TRUE(mapsFor(1, files, user.path(), builtIn)->routine(1, layouts()[0].names.at("r_tick")).has_value());

  const std::string contradicting = "data 0001 - - 0998\ndata 0002 - - 0abc\n";
  test::writeBytes(game / "table4.map", std::vector<std::uint8_t>(contradicting.begin(), contradicting.end()));
  testing::internal::CaptureStderr();
  EXPECT_FALSE(mapsFor(3, files, user.path(), builtIn)->data(3, 0x0002).has_value());
  EXPECT_NE(testing::internal::GetCapturedStderr().find("table 4: derived offset maps refused"), std::string::npos);

  const std::string broken = "data 0002 - -\n";
  test::writeBytes(game / "table4.map", std::vector<std::uint8_t>(broken.begin(), broken.end()));
  EXPECT_THROW(mapsFor(3, files, user.path(), builtIn), DataError);
}

// tiltmania-tool offsets --data FOLDER reports and writes what it derived.
TEST(DerivedOffsetMapsTest, TheToolReportsAndWritesTheDerivedRows) {
  test::TempDir game;
  for (std::size_t t = 0; t < 4; ++t) test::writeBytes(game / ("table" + std::to_string(t + 1) + ".prg"), layouts()[t].program);
  const std::string tool = test::shellQuote((test::binaryDir() / "tiltmania-tool").string());
  const std::filesystem::path rows = game / "rows.txt";
  std::string report;
  ASSERT_EQ(test::runCommand(tool + " offsets --data " + test::shellQuote(game.path().string()) + " --write " +
                                 test::shellQuote(rows.string()) + " 2>&1",
                             &report),
            0)
      << report;
  for (const DerivedTable& table : derived()) {
    const std::string line = "derived for table " + std::to_string(table.tableIndex + 1) + " (";
    EXPECT_NE(report.find(line), std::string::npos) << report;
    EXPECT_NE(report.find(std::to_string(table.entries.size()) + " rows and " + std::to_string(table.ranges.size()) +
                          " ranges, "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("\ntable " + std::to_string(table.tableIndex + 1) + " ("), std::string::npos) << report;
  }
  EXPECT_NE(report.find("two answers for data " + hex4(layouts()[0].names.at("q_moody"))), std::string::npos) << report;
  EXPECT_NE(report.find(" of them have a place; missing:"), std::string::npos) << report;
  // Every derived row and range is written, in the form of the built-in rows.
  const std::vector<std::uint8_t> bytes = test::readBytes(rows);
  const OffsetMaps written(std::string(bytes.begin(), bytes.end()));
  for (const DerivedTable& table : derived()) {
    const int t = table.tableIndex;
    EXPECT_EQ(written.routineRanges[static_cast<std::size_t>(t - 1)].size(), table.ranges.size());
    for (const DerivedEntry& e : table.entries) {
      EXPECT_EQ(OffsetMaps::find(written.group(e.group)[static_cast<std::size_t>(t - 1)], e.carnival), e.offset);
    }
  }

  EXPECT_EQ(test::runCommand(tool + " offsets --data " + test::shellQuote((game / "none").string()) + " 2>/dev/null"), 1);
  EXPECT_EQ(test::runCommand(tool + " offsets --write x 2>/dev/null"), 2);
}

}  // namespace
}  // namespace lumen
