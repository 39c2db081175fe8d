#pragma once
// The offset maps of Turbo Jam, Quiz Night and Graveyard derived from the
// player's own four table programs, checked against the built-in rows,
// combined with them and kept in the per-user folder under the programs'
// SHA-256 digests, so that the matching runs once per copy of the game.
#include <array>
#include <filesystem>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"
#include "data/game_files.h"
#include "engine/offset_maps.h"
#include "engine/offset_matcher.h"

namespace lumen {

// Matches Carnival's program (the first of the four files) against each of
// the other three. Throws DataError for a file that is not an MZ program.
std::array<DerivedTable, 3> deriveTables(const std::array<Bytes, 4>& programs);

// Every derived row and range of the three tables in the text form of
// engine/offset_map.txt ("?" where a table's offset was not found), after
// the given header lines.
std::string derivedRowsText(std::span<const DerivedTable> tables, std::string_view header = {});

// An offset as the rows write it (four lower-case hex digits), and one row
// in the text form of engine/offset_map.txt (without its line end; "-"
// where a table has no place, "?" where its place is unknown).
std::string mapOffsetText(std::uint16_t value);
std::string mapRowText(const MapRow& row);

// The built-in rows and ranges that derived maps contradict for table index
// t (1 to 3), one text per row naming it; empty when they agree. A derived
// place contradicts a row that gives another place or says the table has
// none ("-"); a row whose place is unknown ("?") binds nothing.
std::vector<std::string> contradictions(const OffsetMaps& builtIn, const OffsetMaps& derived, int t);

// The built-in maps with the derived rows added where the built-in ones say
// nothing (built-in rows always win). A table whose derived maps contradict a
// built-in row keeps the built-in maps alone; each such row is logged.
OffsetMaps combineMaps(const OffsetMaps& builtIn, const OffsetMaps& derived);

// The maps a table screen of table index t plays with: for tables 2 to 4 the
// maps written by hand beside the programs when there are any, else the
// combined maps, derived at the first start and then read from the per-user
// folder; nothing (the built-in maps) for Carnival. When the programs cannot
// be read the built-in maps alone serve, and the table fails as before on
// the first offset they lack.
std::shared_ptr<const OffsetMaps> mapsFor(int tableIndex, const GameFiles& files, const std::filesystem::path& perUser,
                                          const OffsetMaps& builtIn = OffsetMaps::instance());

// The maps of table index t (1 to 3) kept beside the table programs as
// TABLEn.MAP (rows in the text form of engine/offset_map.txt, combined with
// the built-in rows as derived ones are), or nothing when the folder has no
// such file: an owner's way to mend a table's maps by hand. Throws DataError
// for a file that cannot be read or holds a malformed row.
std::shared_ptr<const OffsetMaps> shippedMaps(int tableIndex, const std::filesystem::path& folder,
                                              const OffsetMaps& builtIn = OffsetMaps::instance());

// Where mapsFor keeps the derived rows for these four programs' digests.
std::filesystem::path derivedMapsPath(const std::filesystem::path& perUser, const std::array<std::string, 4>& digests);

}  // namespace lumen
