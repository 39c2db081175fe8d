#pragma once
// The registry of Carnival's offsets that the shared code uses. Every access
// of the shared layers names its offset as a template argument, and each
// distinct (kind, offset) pair notes itself here when the program starts, so
// the list of what the other tables must provide comes from the code itself.
#include <cstdint>
#include <vector>

#include "engine/offset_maps.h"

namespace lumen {

// The user of the shared layers' offsets.
inline constexpr int everyTable = -1;

struct SharedOffset {
  OffsetKind kind;
  std::uint16_t offset;
  int user = everyTable;  // or the index (1 to 3) of the one table whose rules use it
  auto operator<=>(const SharedOffset&) const = default;
};

// Notes one use; returns true (the value initialises a static flag).
bool noteSharedOffset(OffsetKind kind, std::uint16_t offset, int user);

// Every use noted so far, sorted by kind, offset and user, without repeats.
std::vector<SharedOffset> sharedOffsets();

// The offsets table `tableIndex` reaches through the maps: the shared
// layers' and its own rules', sorted by kind and offset, each once.
std::vector<SharedOffset> offsetsReachedBy(int tableIndex);

template <OffsetKind K, std::uint16_t X, int User>
struct SharedOffsetNote {
  static const bool noted;
};
template <OffsetKind K, std::uint16_t X, int User>
const bool SharedOffsetNote<K, X, User>::noted = noteSharedOffset(K, X, User);

}  // namespace lumen
