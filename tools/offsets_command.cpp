// tiltmania-tool offsets: how much of Carnival's shared code the offset maps
// can place in each other table. The offsets come from the shared code itself
// (each access notes its offset, see engine/shared_offsets.h).
#include <array>
#include <cstdio>

#include "engine/engine.h"
#include "engine/offset_maps.h"
#include "engine/shared_offsets.h"
#include "tools/tool_registry.h"

namespace {

// What a table screen calls. Taking their addresses links every part of the
// shared code into this tool, and with it every offset that part notes.
template <class Member>
void linkIn(Member member) {
  [[maybe_unused]] static volatile Member kept;
  kept = member;
}

void linkSharedCode() {
  linkIn(&lumen::Engine::start);
  linkIn(&lumen::Engine::frame);
  linkIn(&lumen::Engine::keyboard);
  linkIn(&lumen::Engine::showMessage);
  linkIn(&lumen::Engine::setAngle);
  linkIn(&lumen::Engine::setScrolling);
}

int runOffsets(std::span<const std::string> arguments) {
  if (!arguments.empty()) {
    std::fprintf(stderr, "usage: tiltmania-tool offsets\n");
    return 2;
  }
  linkSharedCode();
  const std::array<const char*, 3> names{"Turbo Jam", "Quiz Night", "Graveyard"};
  const auto offsets = lumen::sharedOffsets();
  const lumen::OffsetMaps& maps = lumen::OffsetMaps::instance();
  std::printf("the shared code uses %zu of Carnival's offsets\n", offsets.size());
  for (int t = 1; t <= 3; ++t) {
    std::size_t placed = 0;
    for (const auto& o : offsets) placed += maps.lookup(o.kind, t, o.offset).has_value() ? 1 : 0;
    std::printf("table %d (%s): %zu of %zu have a place; missing:\n", t + 1, names[static_cast<std::size_t>(t - 1)],
                placed, offsets.size());
    for (const auto& o : offsets) {
      if (maps.lookup(o.kind, t, o.offset)) continue;
      const auto kind = lumen::offsetKindWord(o.kind);
      std::printf("  %.*s %04x\n", static_cast<int>(kind.size()), kind.data(), o.offset);
    }
  }
  return 0;
}

const lumen::ToolCommand registration{"offsets", "offsets  how many of Carnival's shared offsets tables 2 to 4 can place",
                                      &runOffsets};

}  // namespace
