#include "tools/builders/table_code.h"

#include <gtest/gtest.h>

#include <array>
#include <regex>
#include <stdexcept>

#include "data/game_files.h"
#include "engine/derived_offset_maps.h"
#include "engine/shared_offsets.h"
#include "engine/x86_reader.h"
#include "support/test_support.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// The game derives the maps of the demo's tables 2 to 4 from the code of its
// four programs as it does for an owner's: no offset with two answers, no
// built-in row contradicted, and every offset a table's code reaches placed
// where the table's layout keeps it.
TEST(TableCode, TheDemoTablesMapsAreDerivedFromTheirCode) {
  std::array<Bytes, 4> programs;
  for (int t = 0; t < 4; ++t) programs[static_cast<std::size_t>(t)] = test::demoTable(t + 1);
  const std::array<DerivedTable, 3> tables = deriveTables(programs);
  const OffsetMaps derived(derivedRowsText(tables));
  const OffsetMaps& builtIn = OffsetMaps::instance();
  const OffsetMaps combined = combineMaps(builtIn, derived);
  for (const DerivedTable& table : tables) {
    const int t = table.tableIndex;
    SCOPED_TRACE(t);
    EXPECT_TRUE(table.conflicts.empty()) << table.conflicts.front().carnival;
    EXPECT_TRUE(contradictions(builtIn, derived, t).empty());
    const OffsetMaps& layout = *test::TableTranslation::forTable(t).maps();
    for (const SharedOffset& o : offsetsReachedBy(t)) {
      EXPECT_EQ(combined.lookup(o.kind, t, o.offset), layout.lookup(o.kind, t, o.offset))
          << offsetKindWord(o.kind) << " " << mapOffsetText(o.offset);
    }
  }
}

// The demo folder ships no maps: the tool and the game derive them, the
// game once, keeping them for the next start.
TEST(TableCode, TheToolAndTheGameDeriveTheDemoFoldersMaps) {
  test::TempDir dir;
  const std::filesystem::path demo = dir / "demo";
  test::writeDemoFolder(demo);
  std::string report;
  ASSERT_EQ(test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) + " offsets --data " +
                                 test::shellQuote(demo.string()) + " 2>&1",
                             &report),
            0)
      << report;
  const std::regex coverage("its code reaches ([0-9]+) of Carnival's offsets, ([0-9]+) of them have a place; missing:\n");
  int tables = 0;
  for (auto it = std::sregex_iterator(report.begin(), report.end(), coverage); it != std::sregex_iterator(); ++it, ++tables) {
    EXPECT_EQ((*it)[1], (*it)[2]) << report;
  }
  EXPECT_EQ(tables, 3) << report;
  EXPECT_EQ(report.find("two answers"), std::string::npos) << report;
  EXPECT_EQ(report.find("refused"), std::string::npos) << report;

  const GameFiles files = makeGameFiles(demo);
  const test::TempDir user;
  testing::internal::CaptureStderr();
  EXPECT_NE(mapsFor(2, files, user.path()), nullptr);
  std::string log = testing::internal::GetCapturedStderr();
  EXPECT_NE(log.find("table 3: offset maps derived from the table programs"), std::string::npos) << log;
  testing::internal::CaptureStderr();
  const std::shared_ptr<const OffsetMaps> kept = mapsFor(2, files, user.path());
  log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("derived"), std::string::npos) << "derived again: " << log;
  const OffsetMaps& layout = *test::TableTranslation::forTable(2).maps();
  for (const SharedOffset& o : offsetsReachedBy(2)) EXPECT_EQ(kept->lookup(o.kind, 2, o.offset), layout.lookup(o.kind, 2, o.offset));
}

// Whether byte `at` is an operand of `ins`: its immediate, its displacement,
// or the ModRM byte before a displacement.
bool inOperand(const X86Instruction& ins, std::uint32_t at) {
  const auto within = [&](X86Field f) { return f && at >= ins.offset + f.at && at < ins.offset + f.at + f.size + 0u; };
  const bool modRm = ins.hasModRm && ins.displacement && at == ins.offset + ins.displacement.at - 1u;
  return within(ins.immediate) || within(ins.displacement) || modRm;
}

// Constants the game reads from inside routines are operands of real
// instructions there, the routine returning after them where it has room, in
// Carnival's layout and another's alike.
TEST(TableCode, TheRoutinesConstantsAreOperandsOfTheirInstructions) {
  struct Constant {
    std::uint16_t routine, k, size;
  };
  const Constant constants[] = {{0x6377, 1, 2}, {0x4AFA, 1, 1}, {0x5A15, 2, 1}, {0x0A0F, 4, 1},
                                {0x0BF7, 4, 2}, {0x5A2A, 1, 3}, {0x7001, 1, 1}, {0x7001, 2, 1}};
  for (const test::TableTranslation* layout : {&test::TableTranslation::carnival(), &test::TableTranslation::forTable(1)}) {
    SCOPED_TRACE(layout->tableIndex());
    test::TableBuilder b(*layout);
    b.immw(0x6377, 1, 0x1234).immb(0x4AFA, 1, 0x0F).immb(0x5A15, 2, 3).immb(0x0A0F, 4, 9).immw(0x0BF7, 4, 295);
    b.immb(0x5A2A, 1, 0x87).immw(0x5A2A, 2, test::dataRef(0x6A80)).immb(0x7001, 1, 1).immb(0x7001, 2, 2);
    test::addTableCode(b);
    const std::vector<std::uint8_t> program = b.build();
    const std::span<const std::uint8_t> code = std::span(program).subspan(test::TableBuilder::headerBytes + 0x100, 0x10000);
    for (const Constant& c : constants) {
      const std::uint16_t place = layout->routine(c.routine);
      std::vector<X86Instruction> read;
      for (std::uint16_t at = place; read.size() < 8 && (read.empty() || read.back().flow != X86Flow::stop);) {
        read.push_back(readInstruction(code, at));
        at = static_cast<std::uint16_t>(at + read.back().length);
      }
      for (std::uint16_t i = 0; i < c.size; ++i) {
        const std::uint32_t at = place + c.k + i;
        bool held = false;
        for (const X86Instruction& ins : read) held |= ins.flow != X86Flow::invalid && inOperand(ins, at);
        EXPECT_TRUE(held) << mapOffsetText(c.routine) << "+" << c.k + i;
      }
      if (!layout->identity()) {
        EXPECT_EQ(read.back().flow, X86Flow::stop) << mapOffsetText(c.routine);
      }
    }
    EXPECT_EQ(code[0], 0xE8) << "the shared routines are called from the code segment's start";
  }
  // A constant at a routine's first byte has no room for its instruction.
  test::TableBuilder b(test::TableTranslation::forTable(1));
  b.immb(0x6377, 0, 1);
  EXPECT_THROW(test::addTableCode(b), std::logic_error);
}

}  // namespace
}  // namespace lumen
