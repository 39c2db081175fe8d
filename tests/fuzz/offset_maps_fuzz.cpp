// Rows of offset maps from outside (the derived maps kept in the per-user
// folder): they are read or refused with std::invalid_argument.
#include <cstddef>
#include <cstdint>
#include <stdexcept>
#include <string_view>

#include "engine/offset_maps.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  try {
    const lumen::OffsetMaps maps(std::string_view(reinterpret_cast<const char*>(data), size));
    for (int t = 1; t <= 3; ++t) static_cast<void>(maps.routine(t, static_cast<std::uint16_t>(size)));
  } catch (const std::invalid_argument&) {
  }
  return 0;
}
