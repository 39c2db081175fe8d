/*
 * Collects every noted use in one mutex-guarded sorted set; the function-local static is built on
 * its first call, so static initialisers in any file can note uses in any order.
 */
#include "engine/shared_offsets.h"

#include <mutex>
#include <set>

namespace lumen {

namespace {
struct Registry {
  std::mutex mutex;
  std::set<SharedOffset> offsets;
};
Registry& registry() {
  static Registry r;
  return r;
}
}  // namespace

bool noteSharedOffset(OffsetKind kind, std::uint16_t offset, int user) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.offsets.insert({kind, offset, user});
  return true;
}

std::vector<SharedOffset> sharedOffsets() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  return {r.offsets.begin(), r.offsets.end()};
}

std::vector<SharedOffset> offsetsReachedBy(int tableIndex) {
  std::vector<SharedOffset> reached;
  for (const SharedOffset& o : sharedOffsets()) {
    if (o.user != everyTable && o.user != tableIndex) continue;
    // Users sort after kind and offset, so a pair noted both for every table and for this one
    // arrives adjacent and is kept once.
    if (!reached.empty() && reached.back().kind == o.kind && reached.back().offset == o.offset) continue;
    reached.push_back({o.kind, o.offset});
  }
  return reached;
}

}  // namespace lumen
