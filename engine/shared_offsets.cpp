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

bool noteSharedOffset(OffsetKind kind, std::uint16_t offset) {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  r.offsets.insert({kind, offset});
  return true;
}

std::vector<SharedOffset> sharedOffsets() {
  Registry& r = registry();
  const std::lock_guard lock(r.mutex);
  return {r.offsets.begin(), r.offsets.end()};
}

}  // namespace lumen
