/*
 * Reads one table's program and music and builds its offset maps, and finds the game's data
 * folder. Any failure is thrown as a DataError.
 */
#include "replay/table_files.h"

#include "base/data_error.h"
#include "engine/derived_offset_maps.h"

namespace lumen {

TableFiles readTableFiles(const GameFiles& files, int table, const std::filesystem::path& perUser) {
  // table & 3 keeps any table number within 0-3 for all three lookups.
  std::optional<Bytes> program = readFile(files.tableProgram(table & 3));
  std::optional<Bytes> music = readFile(files.tableMusic(table & 3));
  if (!program || !music) throw DataError("cannot read the table files");
  return {std::move(*program), std::move(*music), mapsFor(table & 3, files, perUser)};
}

GameFiles locateGameFiles(const std::optional<std::filesystem::path>& dataFolder) {
  const std::optional<std::filesystem::path> folder = locateGameFolder(dataFolder, perUserFolder());
  if (!folder) throw DataError("the Tiltmania data files were not found");
  return makeGameFiles(*folder);
}

}  // namespace lumen
