// The program's entry: read the command line, print the usage when asked or
// when an argument is wrong, otherwise run the App and return its result.
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include <SDL3/SDL_main.h>

#include "app/app.h"
#include "app/options.h"

int main(int argc, char** argv) {
  std::vector<std::string> arguments(argv + (argc > 0 ? 1 : 0), argv + argc);
  lumen::ParsedCommandLine parsed = lumen::parseCommandLine(arguments);
  if (parsed.exitCode) {
    std::fwrite(lumen::usageText.data(), 1, lumen::usageText.size(), stdout);
    std::fputs("\n", stdout);
    return *parsed.exitCode;
  }
  int result;
  {
    lumen::App app(std::move(parsed.options));
    result = app.run();
  }
  return result;
}
