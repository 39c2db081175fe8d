#pragma once
// Where Carnival's routines, variables and segments lie in the other three
// table programs. The four programs were built from largely the same source,
// so the shared layers are written once against Carnival's offsets and each
// offset is looked up here for Turbo Jam, Quiz Night and Graveyard.
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace lumen {

// What an offset names; the word is the one the error messages use.
enum class OffsetKind : std::uint8_t { data, codeVariable, routine, segment };
std::string_view offsetKindWord(OffsetKind kind);

// A run of Carnival's code that moved as one block: offsets first to last
// (inclusive) lie at target + (offset - first).
struct RoutineRange {
  std::uint16_t first;
  std::uint16_t last;
  std::uint16_t target;
};

// The groups of maps, named in the rows as "data", "data2", "codevar",
// "common" and "routine".
enum class MapGroup : std::uint8_t { data, secondData, codeVariable, common, routine };
std::string_view mapGroupWord(MapGroup group);
// The kind of lookup that answers for a group's offsets.
OffsetKind mapGroupKind(MapGroup group);

// One row as written: Carnival's offset and the offsets in tables 2 to 4,
// 0xFFFF where a table has no place for it ("-") or where its place is not
// known ("?"; `unknown` is set for that column). No place is a fact about the
// table that a derived map must not contradict; an unknown place is left for
// the derived maps to give.
struct MapRow {
  MapGroup group;
  std::array<std::uint16_t, 4> offsets;
  std::array<bool, 4> unknown{};
};

class OffsetMaps {
 public:
  using Map = std::unordered_map<std::uint16_t, std::uint16_t>;
  // Index 0 is table 2, 1 table 3, 2 table 4.
  using PerTable = std::array<Map, 3>;

  // The process-wide maps, built from the rows compiled into the program on
  // first use.
  static const OffsetMaps& instance();

  // Builds maps from rows in the text form of engine/offset_map.txt; throws
  // std::invalid_argument naming the line for a malformed or repeated row.
  explicit OffsetMaps(std::string_view text);

  // Lookups for table index t (1 to 3); nothing when the table has no place.
  std::optional<std::uint16_t> data(int t, std::uint16_t x) const;
  std::optional<std::uint16_t> codeVariable(int t, std::uint16_t x) const;
  std::optional<std::uint16_t> routine(int t, std::uint16_t x) const;
  std::optional<std::uint16_t> segment(int t, std::uint16_t x) const;
  std::optional<std::uint16_t> lookup(OffsetKind kind, int t, std::uint16_t x) const;

  // The routine ranges of table index t that hold x, the first one in list
  // order answering.
  std::optional<std::uint16_t> inRange(int t, std::uint16_t x) const;
  static std::optional<std::uint16_t> find(const Map& map, std::uint16_t x);

  PerTable& group(MapGroup g);
  const PerTable& group(MapGroup g) const;

  PerTable dataMap;
  PerTable secondDataMap;
  PerTable codeVariableMap;
  PerTable commonMap;
  PerTable routineMap;
  std::array<std::vector<RoutineRange>, 3> routineRanges;
  // The rows in the order they were read, "-" included.
  std::vector<MapRow> rows;
};

// The rows of the supported release that are known (engine/offset_map.txt).
extern const std::string_view offsetMapRows;

}  // namespace lumen
