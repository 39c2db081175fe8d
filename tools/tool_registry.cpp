#include "tools/tool_registry.h"

#include <algorithm>
#include <vector>

namespace lumen {

namespace {
std::vector<ToolEntry>& registry() {
  static std::vector<ToolEntry> entries;
  return entries;
}
}  // namespace

ToolCommand::ToolCommand(std::string_view name, std::string_view usage, ToolFunction run) {
  auto& entries = registry();
  entries.push_back({name, usage, run});
  std::sort(entries.begin(), entries.end(),
            [](const ToolEntry& a, const ToolEntry& b) { return a.name < b.name; });
}

std::span<const ToolEntry> toolCommands() { return registry(); }

}  // namespace lumen
