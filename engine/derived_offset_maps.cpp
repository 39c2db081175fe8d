/*
 * Supplies the offset maps for table indexes 1 to 3. mapsFor first takes a hand-written TABLEn.MAP
 * beside the game. Otherwise it reads and hashes all four programs and reuses a derived-rows file
 * in the per-user folder whose header matches. Failing that, it matches program 0 against each
 * other program, writes the rows as text and parses that same text. Every route ends in
 * combineMaps, which checks the rows against the built-in maps through contradictions and adds
 * them only to tables without a conflict.
 */
#include "engine/derived_offset_maps.h"

#include <cstdio>
#include <map>
#include <stdexcept>

#include "base/data_error.h"
#include "base/log.h"
#include "data/mz_image.h"
#include "data/sha256.h"
#include "engine/program.h"

namespace lumen {

namespace {

// Changes whenever the matcher finds more or other rows, so that maps kept by
// an older version are derived again.
constexpr std::string_view matcherVersion = "2";

}  // namespace

// "%04x" of a 16-bit value gives at most four digits plus the terminator, so eight chars always
// suffice; 0x1a becomes "001a".
std::string mapOffsetText(std::uint16_t value) {
  char text[8];
  std::snprintf(text, sizeof text, "%04x", value);
  return text;
}

// The unknown flag is tested before the 0xFFFF check, so a column that is both unknown and 0xFFFF
// prints "?".
std::string mapRowText(const MapRow& row) {
  std::string text(mapGroupWord(row.group));
  for (std::size_t k = 0; k < row.offsets.size(); ++k) {
    const std::uint16_t v = row.offsets[k];
    text += " " + (row.unknown[k] ? std::string("?") : v == 0xFFFF ? std::string("-") : mapOffsetText(v));
  }
  return text;
}

// Each program is loaded at its own table's data paragraph before matching.
std::array<DerivedTable, 3> deriveTables(const std::array<Bytes, 4>& programs) {
  std::vector<ProgramCode> code;
  for (int t = 0; t < 4; ++t) {
    const MzImage image(programs[static_cast<std::size_t>(t)], "TABLE" + std::to_string(t + 1) + ".PRG");
    code.emplace_back(image, Program::dataParagraphOf(t));
  }
  std::array<DerivedTable, 3> tables;
  // tables[t - 1] compares program 0 with program t; program 0 is never matched against itself.
  for (int t = 1; t < 4; ++t) tables[static_cast<std::size_t>(t - 1)] = matchPrograms(code[0], code[static_cast<std::size_t>(t)], t);
  return tables;
}

std::string derivedRowsText(std::span<const DerivedTable> tables, std::string_view header) {
  // A table whose code did not give the offset leaves its place unknown.
  std::map<std::pair<MapGroup, std::uint16_t>, MapRow> rows;
  for (const DerivedTable& table : tables) {
    for (const DerivedEntry& e : table.entries) {
      // Rows are keyed by group and column-0 offset. A row first seen in one table starts with the
      // other three columns unknown, and later tables fill in their own column. The ordered map
      // also makes the text come out in the same order every time, which the header check in
      // mapsFor relies on.
      auto [it, added] = rows.try_emplace({e.group, e.carnival},
                                          MapRow{e.group, {e.carnival, 0xFFFF, 0xFFFF, 0xFFFF}, {false, true, true, true}});
      // tableIndex is 1 to 3, the row's column for that table.
      const auto column = static_cast<std::size_t>(table.tableIndex);
      it->second.offsets[column] = e.offset;
      it->second.unknown[column] = false;
    }
  }
  // The header comes first; mapsFor accepts a kept file only when it starts with exactly this
  // header.
  std::string text(header);
  for (const auto& [key, row] : rows) text += mapRowText(row) + "\n";
  for (const DerivedTable& table : tables) {
    for (const RoutineRange& r : table.ranges) {
      // The range line carries the table number (tableIndex + 1), then first, last and target.
      text += "range " + std::to_string(table.tableIndex + 1) + " " + mapOffsetText(r.first) + " " +
              mapOffsetText(r.last) + " " + mapOffsetText(r.target) + "\n";
    }
  }
  return text;
}

std::vector<std::string> contradictions(const OffsetMaps& builtIn, const OffsetMaps& derived, int t) {
  // Column i + 1 of a row is table index t; column 0 is the offset the maps are looked up by.
  const auto i = static_cast<std::size_t>(t - 1);
  std::vector<std::string> found;
  for (const MapRow& row : builtIn.rows) {
    const std::uint16_t x = row.offsets[0];
    const std::uint16_t expected = row.offsets[i + 1];
    // An unknown place is the derived maps' to give.
    if (row.unknown[i + 1]) continue;
    // What the derived maps answer for the row's offset where the combined
    // maps would consult them.
    std::vector<std::uint16_t> answers;
    // The row says the table has no place for x, so any answer the derived maps give is checked
    // against 0xFFFF.
    if (expected == 0xFFFF) {
      if (auto v = derived.lookup(mapGroupKind(row.group), t, x)) answers.push_back(*v);
    } else {
      // Otherwise every derived source the combined maps would try for this group is asked,
      // including routine ranges and, for second data, the data map.
      if (auto v = OffsetMaps::find(derived.group(row.group)[i], x)) answers.push_back(*v);
      if (row.group == MapGroup::routine) {
        if (auto v = derived.inRange(t, x)) answers.push_back(*v);
      }
      if (row.group == MapGroup::secondData) {
        if (auto v = OffsetMaps::find(derived.dataMap[i], x)) answers.push_back(*v);
      }
    }
    // Only the first disagreeing answer is reported, so a row yields at most one text.
    for (const std::uint16_t v : answers) {
      if (v == expected) continue;
      found.push_back("the row " + mapRowText(row) + " (derived " + mapOffsetText(v) + ")");
      break;
    }
  }
  for (const RoutineRange& r : builtIn.routineRanges[i]) {
    // A range maps x to target + (x - first), wrapping at 16 bits.
    const auto contradicts = [&](std::uint16_t x, std::uint16_t v) {
      return r.first <= x && x <= r.last && static_cast<std::uint16_t>(r.target + (x - r.first)) != v;
    };
    bool bad = false;
    for (const auto& [x, v] : derived.routineMap[i]) bad |= contradicts(x, v);
    // Two such ranges have slope one, so if they agree at one point of their overlap they agree on
    // all of it. Testing the overlap's lowest offset is enough. Example: 1000..10ff to 2000 and
    // 1080..1200 to 2080 both give 2080 at 1080.
    for (const RoutineRange& d : derived.routineRanges[i]) {
      const std::uint16_t first = std::max(r.first, d.first);
      if (first <= std::min(r.last, d.last)) bad |= contradicts(first, static_cast<std::uint16_t>(d.target + (first - d.first)));
    }
    if (bad) {
      found.push_back("the range " + std::to_string(t + 1) + " " + mapOffsetText(r.first) + " " +
                      mapOffsetText(r.last) + " " + mapOffsetText(r.target));
    }
  }
  return found;
}

OffsetMaps combineMaps(const OffsetMaps& builtIn, const OffsetMaps& derived) {
  // The result starts as a full copy of the built-in maps, so a refused table keeps exactly those.
  OffsetMaps combined = builtIn;
  for (int t = 1; t <= 3; ++t) {
    const auto i = static_cast<std::size_t>(t - 1);
    const std::vector<std::string> refused = contradictions(builtIn, derived, t);
    for (const std::string& why : refused) {
      logWarn("table " + std::to_string(t + 1) + ": derived offset maps refused, they contradict " + why);
    }
    if (!refused.empty()) continue;
    for (const MapGroup g : {MapGroup::data, MapGroup::secondData, MapGroup::codeVariable, MapGroup::common,
                             MapGroup::routine}) {
      // Derived rows are added with emplace, after the built-in rows are already present.
      for (const auto& [x, v] : derived.group(g)[i]) combined.group(g)[i].emplace(x, v);
    }
    auto& ranges = combined.routineRanges[i];
    // Derived ranges are appended after the built-in ones.
    ranges.insert(ranges.end(), derived.routineRanges[i].begin(), derived.routineRanges[i].end());
  }
  return combined;
}

std::filesystem::path derivedMapsPath(const std::filesystem::path& perUser, const std::array<std::string, 4>& digests) {
  std::string joined;
  // Each digest is followed by a newline before the joined text is hashed, so any change to any
  // program gives another 64-digit file name.
  for (const std::string& d : digests) joined += d + "\n";
  const std::string name = sha256Hex(std::span(reinterpret_cast<const std::uint8_t*>(joined.data()), joined.size()));
  return perUser / "offsets" / (name + ".txt");
}

std::shared_ptr<const OffsetMaps> shippedMaps(int tableIndex, const std::filesystem::path& folder,
                                              const OffsetMaps& builtIn) {
  // tableIndex & 3 keeps the number between 1 and 4 for any index.
  const std::string name = "TABLE" + std::to_string((tableIndex & 3) + 1) + ".MAP";
  const std::optional<std::filesystem::path> path = folder.empty() ? std::nullopt : findFile(folder, name);
  if (!path) return nullptr;
  const std::optional<Bytes> bytes = readFile(*path);
  // A map file that is present but unreadable is an error, not a reason to fall back.
  if (!bytes) throw DataError("cannot read " + pathText(*path));
  try {
    OffsetMaps shipped(std::string_view(reinterpret_cast<const char*>(bytes->data()), bytes->size()));
    logInfo("table " + std::to_string((tableIndex & 3) + 1) + ": offset maps read from " + pathText(*path));
    return std::make_shared<const OffsetMaps>(combineMaps(builtIn, shipped));
  } catch (const std::invalid_argument& e) {
    // Parse errors are reported as DataError with the file's path in front.
    throw DataError(pathText(*path) + ": " + e.what());
  }
}

std::shared_ptr<const OffsetMaps> mapsFor(int tableIndex, const GameFiles& files, const std::filesystem::path& perUser,
                                          const OffsetMaps& builtIn) {
  // Index 0 (any multiple of 4) gets no maps of its own.
  if ((tableIndex & 3) == 0) return nullptr;
  if (std::shared_ptr<const OffsetMaps> shipped = shippedMaps(tableIndex, files.folder(), builtIn)) return shipped;
  std::array<Bytes, 4> programs;
  std::array<std::string, 4> digests;
  for (int t = 0; t < 4; ++t) {
    std::optional<Bytes> bytes = readFile(files.tableProgram(t));
    // All four programs are needed; if any cannot be read, the table gets a copy of the built-in
    // maps and nothing is derived or written.
    if (!bytes) {
      logWarn("cannot read " + pathText(files.tableProgram(t)) + " to derive the offset maps");
      return std::make_shared<const OffsetMaps>(builtIn);
    }
    digests[static_cast<std::size_t>(t)] = sha256Hex(*bytes);
    programs[static_cast<std::size_t>(t)] = std::move(*bytes);
  }
  // The header names the matcher version and all four digests, so a kept file from another matcher
  // version or other programs fails the starts_with test below.
  std::string header = "# Offset maps of tables 2 to 4 derived from these table programs (matcher ";
  header += std::string(matcherVersion) + "):\n";
  for (int t = 0; t < 4; ++t) header += "# TABLE" + std::to_string(t + 1) + ".PRG " + digests[static_cast<std::size_t>(t)] + "\n";

  // Without a per-user folder the maps are derived at every start and kept
  // nowhere (never beside wherever the game was started from).
  const std::filesystem::path path = perUser.empty() ? std::filesystem::path() : derivedMapsPath(perUser, digests);
  if (std::optional<Bytes> kept = path.empty() ? std::nullopt : readFile(path)) {
    const std::string text(kept->begin(), kept->end());
    if (text.starts_with(header)) {
      try {
        // A kept file that fails to parse is logged and the maps are derived again below.
        return std::make_shared<const OffsetMaps>(combineMaps(builtIn, OffsetMaps(text)));
      } catch (const std::invalid_argument& e) {
        logWarn(pathText(path) + ": " + e.what() + ", deriving the offset maps again");
      }
    }
  }
  try {
    const std::array<DerivedTable, 3> tables = deriveTables(programs);
    const std::string text = derivedRowsText(tables, header);
    for (const DerivedTable& table : tables) {
      logInfo("table " + std::to_string(table.tableIndex + 1) + ": offset maps derived from the table programs, " +
              std::to_string(table.entries.size()) + " rows, " + std::to_string(table.ranges.size()) + " ranges, " +
              std::to_string(table.conflicts.size()) + " offsets left out with two answers");
    }
    if (!path.empty()) {
      std::error_code error;
      // A failure to create the folder is ignored here; it surfaces as the write failure below.
      std::filesystem::create_directories(path.parent_path(), error);
      // Writing the file is best effort; the derived maps are used either way.
      if (!writeFileAtomically(path, std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()))) {
        logWarn("cannot write " + pathText(path));
      }
    }
    // The fresh text is parsed rather than the tables used directly, so the first start and later
    // starts build their maps the same way.
    return std::make_shared<const OffsetMaps>(combineMaps(builtIn, OffsetMaps(text)));
  } catch (const std::exception& e) {
    // Any exception while matching, such as a DataError from a program that is not MZ, leaves the
    // table with the built-in maps.
    logWarn(std::string("offset maps not derived: ") + e.what());
    return std::make_shared<const OffsetMaps>(builtIn);
  }
}

}  // namespace lumen
