#include "data/game_files.h"

#include <gtest/gtest.h>
#ifndef _WIN32
#include <unistd.h>
#endif

#include <functional>

#include "base/data_error.h"
#include "data/sha256.h"
#include "support/test_support.h"

namespace lumen {
namespace {

// A folder with every game file, each holding its own name as content, with
// the names spelled as given.
void fillFolder(const std::filesystem::path& folder, const std::vector<std::string>& names) {
  std::filesystem::create_directories(folder);
  for (const std::string& name : names) {
    std::vector<std::uint8_t> content(name.begin(), name.end());
    test::writeBytes(folder / name, content);
  }
}

const std::vector<std::string> mixedCaseNames = {"intro.prg",  "Table1.Prg", "TABLE2.PRG", "table3.prg",
                                                 "TABLE4.PRG", "mod2.mod",   "TABLE1.MOD", "Table2.mod",
                                                 "TABLE3.MOD", "table4.MOD", "Intro.Mod"};

// A digest table that knows the content of every verified file: the strict path.
struct KnownTable {
  std::vector<std::string> digests;
  std::vector<KnownFile> rows;
  explicit KnownTable(const std::filesystem::path& folder) {
    for (const KnownFile& row : knownFiles) {
      digests.push_back(sha256Hex(test::readBytes(*findFile(folder, row.name))));
    }
    for (std::size_t i = 0; i < knownFiles.size(); ++i) rows.push_back({knownFiles[i].name, digests[i]});
  }
};

std::string capturedLog(const std::function<void()>& action) {
  testing::internal::CaptureStderr();
  action();
  return testing::internal::GetCapturedStderr();
}

TEST(GameFiles, FindsFilesInAnyCaseAndKeepsTheirSpelling) {
  test::TempDir dir;
  fillFolder(dir.path(), mixedCaseNames);
  const std::optional<std::filesystem::path> dataDir = dir.path();
  std::optional<std::filesystem::path> found;
  const std::string log = capturedLog([&] { found = locateGameFolder(dataDir, {}); });
  ASSERT_TRUE(found);
  // No digest of the release is known to this build: said once, as a warning.
  EXPECT_EQ(log, "[warn ] the game files could not be checked against the supported release\n");
  const GameFiles files = makeGameFiles(*found);
  EXPECT_EQ(files.folder(), dir.path());
  EXPECT_EQ(files.introProgram().filename(), "intro.prg");
  EXPECT_EQ(files.tableProgram(0).filename(), "Table1.Prg");
  EXPECT_EQ(files.tableMusic(1).filename(), "Table2.mod");
  EXPECT_EQ(files.introMusic().filename(), "Intro.Mod");
  EXPECT_EQ(files.menuMusic().filename(), "mod2.mod");
  EXPECT_FALSE(findFile(dir.path(), "INTRO.PR"));
  EXPECT_FALSE(findFile(dir.path() / "intro.prg", "INTRO.PRG"));
}

TEST(GameFiles, KnownDigestsAreComparedStrictly) {
  test::TempDir dir;
  fillFolder(dir.path(), mixedCaseNames);
  KnownTable table(dir.path());
  EXPECT_TRUE(differingFiles(dir.path(), table.rows).empty());
  std::string log = capturedLog([&] { EXPECT_TRUE(isGameFolder(dir.path(), table.rows)); });
  EXPECT_EQ(log, "");

  // Only a music file differs: still another release.
  test::writeBytes(dir / "TABLE3.MOD", {1, 2, 3});
  EXPECT_EQ(differingFiles(dir.path(), table.rows), std::vector<std::string>{"TABLE3.MOD"});
  log = capturedLog([&] { EXPECT_FALSE(isGameFolder(dir.path(), table.rows)); });
  EXPECT_EQ(log, "[info ] " + dir.path().string() + " holds a different release of the game; skipping it\n");

  // A verified file that is missing counts as differing too.
  std::filesystem::remove(dir / "TABLE3.MOD");
  EXPECT_EQ(differingFiles(dir.path(), table.rows), std::vector<std::string>{"TABLE3.MOD"});
}

TEST(GameFiles, UnknownDigestStillNeedsTheFileReadable) {
  test::TempDir dir;
  fillFolder(dir.path(), mixedCaseNames);
  std::filesystem::remove(dir / "table4.MOD");
  EXPECT_EQ(differingFiles(dir.path()), std::vector<std::string>{"TABLE4.MOD"});
#ifndef _WIN32  // Windows has no mode that keeps the owner from reading
  if (getuid() != 0) {  // root reads every file whatever its mode
    std::filesystem::permissions(dir / "TABLE2.PRG", std::filesystem::perms::none);
    EXPECT_EQ(differingFiles(dir.path()), (std::vector<std::string>{"TABLE2.PRG", "TABLE4.MOD"}));
  }
#endif
}

TEST(GameFiles, SearchPlaces) {
  test::TempDir dir;
  const std::filesystem::path perUser = dir / "user";
  fillFolder(perUser / "TILTMANIA", mixedCaseNames);
  fillFolder(dir / "elsewhere", {"INTRO.PRG"});
  const std::optional<std::filesystem::path> none;
  testing::internal::CaptureStderr();
  EXPECT_EQ(locateGameFolder(none, perUser), perUser / "TILTMANIA");
  EXPECT_FALSE(locateGameFolder(none, {}));  // no per-user folder
  // --data is the only place tried when given, even when the per-user copy is good.
  const std::optional<std::filesystem::path> elsewhere = dir / "elsewhere";
  EXPECT_FALSE(locateGameFolder(elsewhere, perUser));
  // A file named by --data is not a folder.
  const std::optional<std::filesystem::path> file = perUser / "TILTMANIA" / "intro.prg";
  EXPECT_FALSE(locateGameFolder(file, perUser));
  testing::internal::GetCapturedStderr();
}

TEST(GameFiles, MissingUnverifiedFileIsNamed) {
  test::TempDir dir;
  std::vector<std::string> names(mixedCaseNames.begin(), mixedCaseNames.end() - 1);  // no INTRO.MOD
  fillFolder(dir.path(), names);
  KnownTable table(dir.path());
  EXPECT_TRUE(isGameFolder(dir.path(), table.rows));
  try {
    makeGameFiles(dir.path());
    FAIL() << "no error";
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()), "missing game file INTRO.MOD in " + dir.path().string());
  }
}

TEST(GameFiles, SameNameTwiceTakesTheListingsFirst) {
  test::TempDir dir;
  fillFolder(dir.path(), {"TABLE1.PRG", "table1.prg"});
  std::filesystem::path first;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path())) {
    first = entry.path();
    break;
  }
  EXPECT_EQ(findFile(dir.path(), "TABLE1.PRG"), first);
}

TEST(GameFiles, MissingFilesTextNamesThePerUserFolder) {
  EXPECT_EQ(missingFilesText("/home/p/.local/share/Lumen/Tiltmania"),
            "The original Tiltmania files were not found.\n\nThis game reads the artwork, music and tables from "
            "your own copy of the 1994\nMS-DOS release. Put INTRO.PRG, TABLE1..4.PRG and the MOD files in:\n\n"
            "/home/p/.local/share/Lumen/Tiltmania/TILTMANIA\n\nor start the game with:  --data /path/to/pinball");
}

}  // namespace
}  // namespace lumen
