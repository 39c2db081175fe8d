// Finding the external program on the search path: absolute folders only,
// in order, files only.
#include "replay/program_pipe.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace lumen {
namespace {

#ifdef _WIN32
constexpr auto separator = L';';
const std::filesystem::path program = "ffmpeg.exe";
#else
constexpr auto separator = ':';
const std::filesystem::path program = "ffmpeg";
#endif

using Native = std::filesystem::path::string_type;

Native joined(const std::vector<Native>& entries) {
  Native text;
  for (const Native& entry : entries) text += (text.empty() ? Native() : Native(1, separator)) + entry;
  return text;
}

TEST(SearchPath, OnlyAbsoluteFoldersThatHoldTheProgram) {
  test::TempDir dir;
  for (const char* folder : {"empty", "first", "second", "folder", "below"})
    std::filesystem::create_directories(dir / folder);
  for (const char* folder : {"first", "second", "below"}) test::writeBytes(dir / folder / program.string(), {'x'});
  std::filesystem::create_directories(dir / "folder" / program.string());  // a folder of that name, not a program
  // The current folder and one below it hold the program too: relative
  // entries must not find it.
  test::writeBytes(dir / program.string(), {'x'});
  const std::filesystem::path previous = std::filesystem::current_path();
  std::filesystem::current_path(dir.path());
  const Native empty = (dir / "empty").native(), first = (dir / "first").native(),
               second = (dir / "second").native(), folder = (dir / "folder").native();
  const Native quote(1, '"');
  const struct {
    const char* what;
    Native searchPath;
    std::optional<std::filesystem::path> found;
  } cases[] = {
      {"nothing", Native(), std::nullopt},
      {"relative and empty entries",
       joined({Native(), Native(1, '.'), std::filesystem::path("below").native(), Native()}), std::nullopt},
      {"first of two", joined({Native(1, '.'), empty, folder, first, second}), dir / "first" / program},
      {"in quotes", joined({quote + second + quote, first}), dir / "second" / program},
      {"only a folder of its name", joined({folder, empty}), std::nullopt},
  };
  for (const auto& c : cases) EXPECT_EQ(findOnSearchPath(program, c.searchPath, separator), c.found) << c.what;
  std::filesystem::current_path(previous);
}

}  // namespace
}  // namespace lumen
