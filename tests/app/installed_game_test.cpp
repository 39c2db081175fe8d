// What an installed game relies on: the version its programs print, where
// --demo writes its folder, and where the shaders and letters are found.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdlib>

#include "app/options.h"
#include "data/game_files.h"
#include "online/release.h"
#include "support/test_support.h"

namespace lumen {
namespace {

TEST(InstalledGame, DemoCacheFolderFollowsTheEnvironment) {
  const char* savedCache = std::getenv("XDG_CACHE_HOME");
  const char* savedHome = std::getenv("HOME");
  const std::string cache = savedCache ? savedCache : "", home = savedHome ? savedHome : "";
  struct Case {
    const char* cache;  // nullptr: unset
    const char* home;
    std::filesystem::path expected;
  } cases[] = {
      {"/c", "/h", "/c/tiltmania-lumen/demo"},
      {nullptr, "/h", "/h/.cache/tiltmania-lumen/demo"},
      {"", "/h", "/h/.cache/tiltmania-lumen/demo"},
      {"relative", "/h", "/h/.cache/tiltmania-lumen/demo"},  // only an absolute cache folder counts
      {nullptr, nullptr, ""},
      {nullptr, "relative", ""},
  };
  for (const Case& c : cases) {
    if (c.cache) setenv("XDG_CACHE_HOME", c.cache, 1);
    else unsetenv("XDG_CACHE_HOME");
    if (c.home) setenv("HOME", c.home, 1);
    else unsetenv("HOME");
    EXPECT_EQ(demoCacheFolder(), c.expected) << (c.cache ? c.cache : "unset") << " " << (c.home ? c.home : "unset");
  }
  if (savedCache) setenv("XDG_CACHE_HOME", cache.c_str(), 1);
  else unsetenv("XDG_CACHE_HOME");
  if (savedHome) setenv("HOME", home.c_str(), 1);
  else unsetenv("HOME");
}

// The game and the tool print the one version the build defines.
TEST(InstalledGame, ProgramsPrintTheVersion) {
  for (const char* name : {"tiltmania", "tiltmania-tool"}) {
    std::string out;
    EXPECT_EQ(test::runCommand("DISPLAY= " + test::shellQuote((test::binaryDir() / name).string()) + " --version 2>&1", &out),
              0);
    EXPECT_EQ(out, std::string(name) + " " + programVersion() + "\n");
  }
  EXPECT_THAT(programVersion(), testing::MatchesRegex("[0-9]+\\.[0-9]+\\.[0-9]+"));
}


// A build and an unpacked release keep the shaders beside the program; an
// installed game (bin/ and share/tiltmania-lumen/ under one prefix) has them
// in its data folder.
TEST(InstalledGame, ResourceFolderBesideTheProgramOrInstalled) {
  test::TempDir dir;
  const std::filesystem::path bin = dir / "bin", data = dir / "share" / "tiltmania-lumen";
  std::filesystem::create_directories(bin);
  EXPECT_EQ(resourceFolderFor(bin), bin);  // neither: beside the program, as before
  std::filesystem::create_directories(data / "shaders");
  EXPECT_EQ(resourceFolderFor(bin), data);
  std::filesystem::create_directories(bin / "shaders");
  EXPECT_EQ(resourceFolderFor(bin), bin);  // beside the program wins
}

}  // namespace
}  // namespace lumen
