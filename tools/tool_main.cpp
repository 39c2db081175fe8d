// tiltmania-tool: command-line tools for owners of the game.
#include <cstdio>
#include <string>
#include <vector>

// On Windows the arguments then arrive as UTF-8, as on other systems.
#include <SDL3/SDL_main.h>

#include "online/release.h"
#include "tools/tool_registry.h"

namespace {
// Lists each registered command's usage line, in the registry's name order.
void printUsage(std::FILE* out) {
  std::fprintf(out, "usage: tiltmania-tool COMMAND [ARGUMENTS]\n       tiltmania-tool --version\ncommands:\n");
  for (const auto& command : lumen::toolCommands()) {
    std::fprintf(out, "  %.*s\n", static_cast<int>(command.usage.size()), command.usage.data());
  }
}
}  // namespace

int main(int argc, char** argv) {
  // With no command, usage goes to standard error with exit code 2, the same code as for an
  // unknown command.
  if (argc < 2) {
    printUsage(stderr);
    return 2;
  }
  const std::string name = argv[1];
  if (name == "--version") {
    std::printf("tiltmania-tool %s\n", lumen::programVersion().c_str());
    return 0;
  }
  // Help asked for directly is printed to standard output with exit code 0.
  if (name == "--help" || name == "-h") {
    printUsage(stdout);
    return 0;
  }
  // The command's function gets only the arguments after its name; runToolCommand handles --help
  // among them.
  for (const auto& command : lumen::toolCommands()) {
    if (command.name == name) {
      std::vector<std::string> arguments(argv + 2, argv + argc);
      return lumen::runToolCommand(command, arguments);
    }
  }
  std::fprintf(stderr, "tiltmania-tool: unknown command %s\n", name.c_str());
  printUsage(stderr);
  return 2;
}
