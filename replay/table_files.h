#pragma once
// What a table screen or a replay of a table is made from: the table's
// program and music from the game folder, and the offset maps it plays with.
#include <filesystem>
#include <memory>
#include <optional>

#include "base/files.h"
#include "data/game_files.h"
#include "engine/offset_maps.h"

namespace lumen {

struct TableFiles {
  Bytes program;
  Bytes music;
  std::shared_ptr<const OffsetMaps> maps;  // none for Carnival
};

// Table 0 to 3 of `files`, its maps kept in `perUser` (nowhere when empty).
// Throws DataError "cannot read the table files" when either file cannot be
// read.
TableFiles readTableFiles(const GameFiles& files, int table, const std::filesystem::path& perUser);

// The game's files where the game finds them: in `dataFolder` when given,
// otherwise in the per-user folder. Throws DataError when there are none.
GameFiles locateGameFiles(const std::optional<std::filesystem::path>& dataFolder);

}  // namespace lumen
