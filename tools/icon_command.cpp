// tiltmania-tool icon SIZE OUT: writes the game's icon, SIZE by SIZE pixels,
// as an RGBA PNG; the build draws the launcher icons with it.
#include <cstdio>
#include <span>
#include <string>

#include "base/files.h"
#include "render/icon_picture.h"
#include "render/png.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

int runIcon(std::span<const std::string> arguments) {
  int size = 0;
  if (arguments.size() != 2 || !readNumber(arguments[0], size) || size < 1 || size > 1024 || arguments[1].empty() ||
      arguments[1][0] == '-') {
    std::fprintf(stderr, "usage: tiltmania-tool icon SIZE OUT  (SIZE from 1 to 1024)\n");
    return 2;
  }
  std::string reason;
  if (!writePngRgba(pathFromText(arguments[1]), iconPixels(size), size, size, &reason)) {
    std::fprintf(stderr, "tiltmania-tool icon: %s: %s\n", arguments[1].c_str(), reason.c_str());
    return 1;
  }
  return 0;
}

const ToolCommand registration{"icon", "icon SIZE OUT  writes the game's icon, SIZE by SIZE pixels, as a PNG", &runIcon};

}  // namespace
}  // namespace lumen
