/*
 * Parses the offset-map text into per-group hash maps from Carnival's offset to the offset in
 * tables 2 to 4, plus lists of routine ranges, and answers lookups from them. The constructor
 * reads one line at a time, drops anything after '#', and splits the rest into words. It then
 * either adds a range or files a row under its group, and throws on unknown groups, bad offsets or
 * a Carnival offset repeated within one group. Lookups take a table index t from 1 to 3 and fall
 * back across groups, ending in the common maps. instance builds one shared copy from
 * offsetMapRows.
 */
#include "engine/offset_maps.h"

#include <charconv>
#include <set>
#include <stdexcept>
#include <string>

namespace lumen {

namespace {

// Splits on runs of spaces and tabs, so leading, trailing or repeated separators give no empty
// words: "  data  0010" yields two words.
std::vector<std::string_view> splitWords(std::string_view line) {
  std::vector<std::string_view> words;
  std::size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    std::size_t j = i;
    while (j < line.size() && line[j] != ' ' && line[j] != '\t') ++j;
    if (j > i) words.push_back(line.substr(i, j - i));
    i = j;
  }
  return words;
}

// A four-digit hexadecimal offset, or "-" for no place and "?" for a place
// not known (both 0xFFFF: neither adds an entry).
bool parseOffset(std::string_view word, std::uint16_t& value) {
  if (word == "-" || word == "?") {
    value = 0xFFFF;
    return true;
  }
  // Exactly four characters are required, so "10" is refused; the end-pointer check refuses a word
  // like "00g1" whose parse stops early.
  if (word.size() != 4) return false;
  const auto result = std::from_chars(word.data(), word.data() + word.size(), value, 16);
  return result.ec == std::errc() && result.ptr == word.data() + word.size();
}

}  // namespace

std::string_view offsetKindWord(OffsetKind kind) {
  switch (kind) {
    case OffsetKind::data: return "data";
    case OffsetKind::codeVariable: return "code variable";
    case OffsetKind::routine: return "routine";
    case OffsetKind::segment: return "segment";
  }
  return "offset";
}

std::string_view mapGroupWord(MapGroup group) {
  switch (group) {
    case MapGroup::data: return "data";
    case MapGroup::secondData: return "data2";
    case MapGroup::codeVariable: return "codevar";
    case MapGroup::common: return "common";
    case MapGroup::routine: return "routine";
  }
  return "";
}

// Both data groups answer as data lookups, and common answers as a segment lookup.
OffsetKind mapGroupKind(MapGroup group) {
  switch (group) {
    case MapGroup::data:
    case MapGroup::secondData: return OffsetKind::data;
    case MapGroup::codeVariable: return OffsetKind::codeVariable;
    case MapGroup::common: return OffsetKind::segment;
    case MapGroup::routine: return OffsetKind::routine;
  }
  return OffsetKind::data;
}

OffsetMaps::PerTable& OffsetMaps::group(MapGroup g) {
  switch (g) {
    case MapGroup::data: return dataMap;
    case MapGroup::secondData: return secondDataMap;
    case MapGroup::codeVariable: return codeVariableMap;
    case MapGroup::common: return commonMap;
    case MapGroup::routine: return routineMap;
  }
  return dataMap;
}

// The cast only lets the const overload reuse the switch; nothing is written through it.
const OffsetMaps::PerTable& OffsetMaps::group(MapGroup g) const { return const_cast<OffsetMaps*>(this)->group(g); }

OffsetMaps::OffsetMaps(std::string_view text) {
  int lineNumber = 0;
  // Each (group, Carnival offset) pair is recorded here, so one offset may appear in several
  // groups but only once per group.
  std::set<std::pair<MapGroup, std::uint16_t>> keys;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // A final line without a newline takes the rest of the text, and a trailing newline leaves the
    // text empty, so no phantom line is counted.
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    ++lineNumber;
    // Lines that hold only a comment or blanks are skipped below, but they are still counted so
    // that errors name the right line.
    if (const std::size_t hash = line.find('#'); hash != std::string_view::npos) line = line.substr(0, hash);
    const auto words = splitWords(line);
    if (words.empty()) continue;
    const auto bad = [&](const char* why) {
      throw std::invalid_argument("offset map line " + std::to_string(lineNumber) + ": " + why);
    };
    if (words[0] == "range") {
      // range TABLE FIRST LAST TARGET
      std::uint16_t v[3];
      // The table digit '2' to '4' becomes index 0 to 2: "range 3 0100 01ff 0300" stores {0x100,
      // 0x1ff, 0x300} at index 1. "-" and "?" are refused here.
      if (words.size() != 5 || words[1].size() != 1 || words[1][0] < '2' || words[1][0] > '4') bad("bad range");
      for (int k = 0; k < 3; ++k) {
        if (!parseOffset(words[2 + k], v[k]) || v[k] == 0xFFFF) bad("bad range offset");
      }
      if (v[0] > v[1]) bad("range ends before it starts");
      routineRanges[static_cast<std::size_t>(words[1][0] - '2')].push_back({v[0], v[1], v[2]});
      continue;
    }
    std::optional<MapGroup> groupName;
    for (const MapGroup g : {MapGroup::data, MapGroup::secondData, MapGroup::codeVariable, MapGroup::common,
                             MapGroup::routine}) {
      if (words[0] == mapGroupWord(g)) groupName = g;
    }
    if (!groupName) bad("unknown group");
    PerTable* const maps = &group(*groupName);
    if (words.size() != 5) bad("a row has four offsets");
    std::uint16_t v[4];
    for (int k = 0; k < 4; ++k) {
      if (!parseOffset(words[1 + k], v[k])) bad("bad offset");
    }
    // Column 0 is the key of every map, so it must be a real offset.
    if (v[0] == 0xFFFF) bad("a row needs Carnival's offset");
    MapRow row{*groupName, {v[0], v[1], v[2], v[3]}};
    // Only "?" sets unknown; "-" leaves it false, although both columns hold 0xFFFF.
    for (std::size_t k = 1; k < 4; ++k) row.unknown[k] = words[1 + k] == "?";
    if (!keys.emplace(*groupName, v[0]).second) bad("offset listed twice in its group");
    // Column t+1 fills the map of table index t, and 0xFFFF columns add nothing, so lookups for
    // them give no answer.
    for (std::size_t t = 0; t < 3; ++t) {
      if (v[t + 1] != 0xFFFF) (*maps)[t].emplace(v[0], v[t + 1]);
    }
    rows.push_back(row);
  }
}

const OffsetMaps& OffsetMaps::instance() {
  // Built on the first call; a parse error in the compiled rows throws from that call.
  static const OffsetMaps maps(offsetMapRows);
  return maps;
}

std::optional<std::uint16_t> OffsetMaps::data(int t, std::uint16_t x) const {
  const auto i = static_cast<std::size_t>(t - 1);
  if (auto v = find(dataMap[i], x)) return v;
  if (auto v = find(secondDataMap[i], x)) return v;
  return find(commonMap[i], x);
}

std::optional<std::uint16_t> OffsetMaps::codeVariable(int t, std::uint16_t x) const {
  const auto i = static_cast<std::size_t>(t - 1);
  if (auto v = find(codeVariableMap[i], x)) return v;
  return find(commonMap[i], x);
}

std::optional<std::uint16_t> OffsetMaps::find(const Map& map, std::uint16_t x) {
  const auto it = map.find(x);
  if (it == map.end()) return std::nullopt;
  return it->second;
}

std::optional<std::uint16_t> OffsetMaps::inRange(int t, std::uint16_t x) const {
  // The first range in file order that holds x answers: with {0x100, 0x1ff, 0x300}, x = 0x120
  // gives 0x320.
  for (const RoutineRange& range : routineRanges[static_cast<std::size_t>(t - 1)]) {
    if (range.first <= x && x <= range.last) {
      return static_cast<std::uint16_t>(range.target + (x - range.first));
    }
  }
  return std::nullopt;
}

std::optional<std::uint16_t> OffsetMaps::routine(int t, std::uint16_t x) const {
  const auto i = static_cast<std::size_t>(t - 1);
  // A range answers before any routine row for the same offset.
  if (auto v = inRange(t, x)) return v;
  if (auto v = find(routineMap[i], x)) return v;
  return find(commonMap[i], x);
}

std::optional<std::uint16_t> OffsetMaps::segment(int t, std::uint16_t x) const {
  return find(commonMap[static_cast<std::size_t>(t - 1)], x);
}

std::optional<std::uint16_t> OffsetMaps::lookup(OffsetKind kind, int t, std::uint16_t x) const {
  switch (kind) {
    case OffsetKind::data: return data(t, x);
    case OffsetKind::codeVariable: return codeVariable(t, x);
    case OffsetKind::routine: return routine(t, x);
    case OffsetKind::segment: return segment(t, x);
  }
  return std::nullopt;
}

}  // namespace lumen
