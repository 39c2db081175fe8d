// tiltmania-tool font [--demo] OUT: writes the prompt letters, font.png; the
// build puts the installed ones beside the game.
#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include "tools/builders/prompt_font.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

int runFont(std::span<const std::string> arguments) {
  test::PromptFontStyle style = test::PromptFontStyle::installed;
  if (!arguments.empty() && arguments[0] == "--demo") {
    style = test::PromptFontStyle::demo;
    arguments = arguments.subspan(1);
  }
  if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') {
    std::fprintf(stderr, "usage: tiltmania-tool font [--demo] OUT\n");
    return 2;
  }
  try {
    test::writePromptFont(arguments[0], style);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tiltmania-tool font: %s\n", error.what());
    return 1;
  }
  return 0;
}

const ToolCommand registration{"font", "font [--demo] OUT  writes the prompt letters (the demo picture set's with --demo)",
                               &runFont};

}  // namespace
}  // namespace lumen
