#pragma once
// The table object for a table number, made from its program file's bytes.
#include <cstdint>
#include <memory>
#include <span>

#include "tables/flow.h"

namespace lumen {

// Table index 0 to 3 (Carnival, Turbo Jam, Quiz Night, Graveyard). Throws
// DataError for a damaged program.
// Tables 2 to 4 reach Carnival's shared offsets through `maps` (none: the
// built-in maps alone).
std::unique_ptr<Flow> makeTable(int tableIndex, std::span<const std::uint8_t> file,
                                std::shared_ptr<const OffsetMaps> maps = nullptr);

}  // namespace lumen
