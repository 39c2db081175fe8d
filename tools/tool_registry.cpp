/*
 * Keeps the commands that static ToolCommand objects register, runs them and escapes bytes for
 * JSON output. The list lives in a function-local static, so it exists at the first registration
 * whichever file's statics are built first. It is re-sorted by name after each addition.
 */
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
  // Help wins over running the command when --help or -h appears anywhere among the arguments.
  const bool help = std::any_of(arguments.begin(), arguments.end(),
                                [](const std::string& a) { return a == "--help" || a == "-h"; });
  if (!help) return command.run(arguments);
  std::printf("usage: tiltmania-tool %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
  return 0;
}

std::string jsonString(std::span<const std::uint8_t> bytes) {
  std::string out = "\"";
  for (std::uint8_t b : bytes) {
    if (b == '"' || b == '\\') {
      out += '\\';
      out += static_cast<char>(b);
    } else if (b < 0x20 || b >= 0x7f) {
      char escaped[8];
      std::snprintf(escaped, sizeof escaped, "\\u%04x", b);
      out += escaped;
    } else {
      out += static_cast<char>(b);
    }
  }
  return out + "\"";
}

}  // namespace lumen
