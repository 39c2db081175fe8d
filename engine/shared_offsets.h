#pragma once
// The registry of Carnival's offsets that the shared code uses. Every access
// of the shared layers names its offset as a template argument, and each
// distinct (kind, offset) pair notes itself here when the program starts, so
// the list of what the other tables must provide comes from the code itself.
#include <cstdint>
#include <vector>

#include "engine/offset_maps.h"

namespace lumen {

struct SharedOffset {
  OffsetKind kind;
  std::uint16_t offset;
  auto operator<=>(const SharedOffset&) const = default;
};

// Notes one use; returns true (the value initialises a static flag).
bool noteSharedOffset(OffsetKind kind, std::uint16_t offset);

// Every offset noted so far, sorted by kind and offset, without repeats.
std::vector<SharedOffset> sharedOffsets();

template <OffsetKind K, std::uint16_t X>
struct SharedOffsetNote {
  static const bool noted;
};
template <OffsetKind K, std::uint16_t X>
const bool SharedOffsetNote<K, X>::noted = noteSharedOffset(K, X);

}  // namespace lumen
