// tiltmania-tool offsets: which of the Carnival offsets each other table's
// code reaches (the shared layers and its own rules) the offset maps can
// place in it, from the built-in rows or from maps derived
// from a copy of the game's table programs. The offsets come from the shared
// code itself (each access notes its offset, see engine/shared_offsets.h).
#include <array>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "base/data_error.h"
#include "base/files.h"
#include "data/game_files.h"
#include "engine/derived_offset_maps.h"
#include "engine/offset_maps.h"
#include "engine/shared_offsets.h"
#include "tools/builders/table_translation.h"
#include "tools/tool_registry.h"

namespace {

// Names of the three tables reached through indices 1 to 3, which are printed one higher as tables
// 2 to 4, so index 1 prints as "table 2 (Turbo Jam)".
const std::array<const char*, 3> tableNames{"Turbo Jam", "Quiz Night", "Graveyard"};

// How many of the Carnival offsets each table's code reaches (the shared
// layers' and its own rules') the maps can place, and which not.
void reportCoverage(const lumen::OffsetMaps& maps) {
  // Each offset is looked up twice: first to count the placed ones, then again to list those
  // without a place.
  for (int t = 1; t <= 3; ++t) {
    const auto offsets = lumen::offsetsReachedBy(t);
    std::size_t placed = 0;
    for (const auto& o : offsets) placed += maps.lookup(o.kind, t, o.offset).has_value() ? 1 : 0;
    std::printf("table %d (%s): its code reaches %zu of Carnival's offsets, %zu of them have a place; missing:\n",
                t + 1, tableNames[static_cast<std::size_t>(t - 1)], offsets.size(), placed);
    for (const auto& o : offsets) {
      if (maps.lookup(o.kind, t, o.offset)) continue;
      const auto kind = lumen::offsetKindWord(o.kind);
      std::printf("  %.*s %04x\n", static_cast<int>(kind.size()), kind.data(), o.offset);
    }
  }
}

// Derives the maps from the four table programs in `folder`.
int deriveFrom(const std::filesystem::path& folder, const std::optional<std::filesystem::path>& output) {
  // All four programs, TABLE1.PRG to TABLE4.PRG, are required; the first that cannot be found or
  // read ends the command with exit code 1 before any derivation.
  std::array<lumen::Bytes, 4> programs;
  for (int t = 0; t < 4; ++t) {
    const std::string name = "TABLE" + std::to_string(t + 1) + ".PRG";
    const auto path = lumen::findFile(folder, name);
    std::optional<lumen::Bytes> bytes = path ? lumen::readFile(*path) : std::nullopt;
    if (!bytes) {
      std::fprintf(stderr, "offsets: cannot read %s in %s\n", name.c_str(), lumen::pathText(folder).c_str());
      return 1;
    }
    programs[static_cast<std::size_t>(t)] = std::move(*bytes);
  }
  // deriveTables reports unusable programs by throwing DataError, which becomes a message and exit
  // code 1 here.
  std::array<lumen::DerivedTable, 3> tables;
  try {
    tables = lumen::deriveTables(programs);
  } catch (const lumen::DataError& e) {
    std::fprintf(stderr, "offsets: %s\n", e.what());
    return 1;
  }
  // The derived rows are turned into text and parsed back, so the maps reported on come from
  // exactly the text that --write saves, after its header comment line.
  const std::string text = lumen::derivedRowsText(
      tables, "# Offset maps of tables 2 to 4 derived from the table programs in " + lumen::pathText(folder) + "\n");
  const lumen::OffsetMaps derived(text);
  const lumen::OffsetMaps& builtIn = lumen::OffsetMaps::instance();
  for (const lumen::DerivedTable& table : tables) {
    const int t = table.tableIndex;
    std::printf("derived for table %d (%s): %zu rows and %zu ranges, %zu of Carnival's %zu pieces of code paired\n", t + 1,
                tableNames[static_cast<std::size_t>(t - 1)], table.entries.size(), table.ranges.size(),
                table.pairedPieces, table.pieces);
    // Contradictions with the built-in rows for this table are only printed; they stop neither the
    // report nor the writing.
    for (const std::string& why : lumen::contradictions(builtIn, derived, t)) {
      std::printf("  refused: they contradict %s\n", why.c_str());
    }
    // A conflict is a Carnival offset for which more than one answer was derived; each answer is
    // listed with its evidence.
    for (const lumen::OffsetConflict& conflict : table.conflicts) {
      const auto group = lumen::mapGroupWord(conflict.group);
      std::printf("  two answers for %.*s %04x:", static_cast<int>(group.size()), group.data(), conflict.carnival);
      for (const lumen::DerivedEntry& answer : conflict.answers) {
        std::printf(" %04x (%s)", answer.offset, answer.evidence.c_str());
      }
      std::printf("\n");
    }
  }
  // Coverage is reported on the maps that combineMaps makes from the built-in and the derived
  // ones.
  reportCoverage(lumen::combineMaps(builtIn, derived));
  // The file is written only after the whole report has printed; a write failure still gives exit
  // code 1.
  if (output) {
    if (!lumen::writeFileAtomically(*output, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
      std::fprintf(stderr, "offsets: cannot write %s\n", lumen::pathText(*output).c_str());
      return 1;
    }
    std::printf("rows and ranges written to %s\n", lumen::pathText(*output).c_str());
  }
  return 0;
}

int runOffsets(std::span<const std::string> arguments) {
  std::optional<std::filesystem::path> folder;
  std::optional<std::filesystem::path> output;
  // Options come in pairs. Any other argument, or an option without a value, clears both paths and
  // stops, which leads to the usage message.
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const bool hasValue = i + 1 < arguments.size();
    if (arguments[i] == "--data" && hasValue) {
      folder = lumen::pathFromText(arguments[++i]);
    } else if (arguments[i] == "--write" && hasValue) {
      output = lumen::pathFromText(arguments[++i]);
    } else {
      folder.reset();
      output.reset();
      break;
    }
  }
  // A usage error (exit code 2) when arguments were given but no folder came from them, or when
  // --write came without --data; no arguments at all reports the built-in maps.
  if ((!arguments.empty() && !folder) || (output && !folder)) {
    std::fprintf(stderr, "usage: tiltmania-tool offsets [--data FOLDER [--write FILE]]\n");
    return 2;
  }
  lumen::test::linkTableCode();
  // With a folder, the derived report replaces the built-in one.
  if (folder) return deriveFrom(*folder, output);
  reportCoverage(lumen::OffsetMaps::instance());
  return 0;
}

// Constructing this static object adds the command to the tool's registry before main runs.
const lumen::ToolCommand registration{
    "offsets",
    "offsets [--data FOLDER [--write FILE]]  where tables 2 to 4 place Carnival's shared offsets; with --data, "
    "derived from the table programs in FOLDER (--write saves every derived row and range)",
    &runOffsets};

}  // namespace
