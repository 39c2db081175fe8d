// The program's entry: read the command line, print the usage when asked or
// when an argument is wrong, otherwise run the App and return its result.
#include <cstdio>
#include <exception>
#include <string>
#include <utility>
#include <vector>

#include <SDL3/SDL_main.h>

#include "app/app.h"
#include "app/options.h"
#include "base/files.h"
#include "base/log.h"
#include "data/game_files.h"
#include "online/release.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_pictures.h"

namespace {
// Writes the demo game folder anew (so that it is always this program's),
// with its picture set in hd/ for --hd-dir, and points the options at it;
// false when it could not be written.
bool prepareDemo(lumen::Options& options) {
  std::filesystem::path folder = lumen::demoCacheFolder();
  if (folder.empty()) {
    const std::filesystem::path perUser = lumen::perUserFolder();
    if (perUser.empty()) {
      lumen::logError("there is no folder to write the demo game into");
      return false;
    }
    folder = perUser / "demo";
  }
  try {
    lumen::test::writeDemoFolder(folder);
    lumen::test::writeDemoPictures(folder / "hd");
  } catch (const std::exception& error) {
    lumen::logError(std::string("the demo game could not be written: ") + error.what());
    return false;
  }
  lumen::logInfo("demo game: " + lumen::pathText(folder));
  options.dataDir = folder;
  return true;
}
}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  lumen::ParsedCommandLine parsed = lumen::parseCommandLine(arguments);
  if (parsed.versionAsked) {
    std::printf("tiltmania %s\n", lumen::programVersion().c_str());
    return 0;
  }
  if (parsed.exitCode) {
    std::fwrite(lumen::usageText.data(), 1, lumen::usageText.size(), stdout);
    std::fputs("\n", stdout);
    return *parsed.exitCode;
  }
  if (parsed.options.demo && !prepareDemo(parsed.options)) return 1;
  int result;
  {
    lumen::App app(std::move(parsed.options));
    result = app.run();
  }
  return result;
}
