/*
 * Builds the table object for a table index from that table's program file bytes. Carnival gets
 * the file alone, while the other three also receive the offset maps.
 */
#include "tables/tables.h"

#include <string>
#include <utility>

#include "base/data_error.h"
#include "tables/carnival.h"
#include "tables/graveyard.h"
#include "tables/quiz_night.h"
#include "tables/turbo_jam.h"

namespace lumen {

std::unique_ptr<Flow> makeTable(int tableIndex, std::span<const std::uint8_t> file,
                                std::shared_ptr<const OffsetMaps> maps) {
  if (tableIndex == 0) return std::make_unique<Carnival>(file);
  if (tableIndex == 1) return std::make_unique<TurboJam>(file, std::move(maps));
  if (tableIndex == 2) return std::make_unique<QuizNight>(file, std::move(maps));
  if (tableIndex == 3) return std::make_unique<Graveyard>(file, std::move(maps));
  // Any other index, negative ones included, throws; the message counts tables from 1.
  throw DataError("there is no table " + std::to_string(tableIndex + 1));
}

}  // namespace lumen
