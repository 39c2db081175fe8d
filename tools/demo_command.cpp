// tiltmania-tool demo OUTDIR: writes the demo game folder, eleven game files
// of the project's own, so that the game starts without the 1994 release,
// and beside them in OUTDIR/hd a picture set of its own for --hd-dir.
#include <cstdio>
#include <exception>
#include <span>
#include <string>

#include "base/files.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_pictures.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

int runDemo(std::span<const std::string> arguments) {
  if (arguments.size() != 1 || arguments[0].empty() || arguments[0][0] == '-') {
    std::fprintf(stderr, "usage: tiltmania-tool demo OUTDIR\n");
    return 2;
  }
  try {
    test::writeDemoFolder(pathFromText(arguments[0]));
    test::writeDemoPictures(pathFromText(arguments[0]) / "hd");
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tiltmania-tool demo: %s\n", error.what());
    return 1;
  }
  return 0;
}

const ToolCommand registration{"demo", "demo OUTDIR  writes a demo game folder of the project's own into OUTDIR, with its pictures in OUTDIR/hd", &runDemo};

}  // namespace
}  // namespace lumen
