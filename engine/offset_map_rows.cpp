// The rows of the offset maps, kept as data in engine/offset_map.txt.
#include "engine/offset_maps.h"

namespace lumen {

const std::string_view offsetMapRows =
#include "engine/offset_map.txt"
    ;

}  // namespace lumen
