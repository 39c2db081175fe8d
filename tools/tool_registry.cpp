#include "tools/tool_registry.h"

#include <algorithm>
#include <cstdio>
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

int runToolCommand(const ToolEntry& command, std::span<const std::string> arguments) {
  const bool help = std::any_of(arguments.begin(), arguments.end(),
                                [](const std::string& a) { return a == "--help" || a == "-h"; });
  if (!help) return command.run(arguments);
  std::printf("usage: tiltmania-tool %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
  return 0;
}

}  // namespace lumen
