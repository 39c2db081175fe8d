// Names outside ASCII (a player's "Spielstände" folder, a recording named
// "Ümlaut.RPL") arrive as UTF-8 from the command line and SDL, must reach the
// same files, and come back unchanged in messages. On Windows a path is
// UTF-16 inside, so any 8-bit conversion on the way shows here.
#include <gtest/gtest.h>

#include "app/options.h"
#include "base/data_error.h"
#include "base/files.h"
#include "data/game_files.h"
#include "online/online_scores.h"
#include "replay/recording.h"
#include "support/test_support.h"

namespace lumen {
namespace {

const std::string folderName = "Spielst\xC3\xA4nde";      // "Spielstände" in UTF-8
const std::string recordingName = "\xC3\x9Cmlaut.RPL";   // "Ümlaut.RPL"

TEST(UnicodePaths, TextAndPathsRoundTrip) {
  const std::filesystem::path folder = pathFromText(folderName);
  EXPECT_TRUE(folder.u8string() == u8"Spielstände");
  EXPECT_EQ(pathText(folder), folderName);
  EXPECT_EQ(pathText((folder / pathFromText(recordingName)).filename()), recordingName);
  // One letter, not two: the path did not take the UTF-8 bytes as 8-bit letters.
  EXPECT_EQ(pathFromText(recordingName).stem().u8string().size(), std::u8string(u8"Ümlaut").size());
  EXPECT_EQ(pathFromText(""), std::filesystem::path());
}

TEST(UnicodePaths, FilesUnderNonAsciiNames) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.path() / pathFromText(folderName);
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / pathFromText(recordingName);
  const Bytes first = {1, 2, 3}, second = {4, 5};
  ASSERT_TRUE(writeFileAtomically(path, first));
  ASSERT_TRUE(writeFileAtomically(path, second));  // replaces the old one
  EXPECT_EQ(readFile(path), second);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(pathText(entry.path().filename()));
  EXPECT_EQ(names, std::vector<std::string>{recordingName});  // and no ".tmp" left
  EXPECT_TRUE(isRecordingFile(path));
  // Only ASCII letters match in any case: "ÜMLAUT.rpl" finds it, "ümlaut.RPL" does not.
  EXPECT_EQ(findFile(folder, "\xC3\x9CMLAUT.rpl"), path);
  EXPECT_EQ(findFile(folder, "\xC3\xBCmlaut.RPL"), std::nullopt);
}

TEST(UnicodePaths, CommandLineNamesReachTheFiles) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.path() / pathFromText(folderName);
  std::filesystem::create_directories(folder);
  const std::filesystem::path path = folder / pathFromText(recordingName);
  Recording recording;
  recording.table = 2;
  ASSERT_TRUE(writeFileAtomically(path, recording.serialize()));

  const std::vector<std::string> arguments = {"--data", pathText(folder), "--screenshot",
                                              pathText(folder / "Bild.png"), pathText(path)};
  const ParsedCommandLine parsed = parseCommandLine(arguments);
  ASSERT_FALSE(parsed.exitCode);
  EXPECT_EQ(parsed.options.dataDir, folder);
  EXPECT_EQ(parsed.options.screenshot, folder / "Bild.png");
  ASSERT_EQ(parsed.options.recordings, std::vector<std::filesystem::path>{path});
  EXPECT_EQ(loadRecording(parsed.options.recordings[0]), recording);
}

TEST(UnicodePaths, MessagesNameTheFolderInUtf8) {
  test::TempDir dir;
  const std::filesystem::path folder = dir.path() / pathFromText(folderName);
  std::filesystem::create_directories(folder);
  try {
    makeGameFiles(folder);
    FAIL() << "an empty folder holds no game files";
  } catch (const DataError& error) {
    EXPECT_EQ(std::string(error.what()), "missing game file INTRO.PRG in " + pathText(folder));
    EXPECT_NE(std::string(error.what()).find(folderName), std::string::npos);
  }

  Recording recording;
  testing::internal::CaptureStderr();
  const auto saved = saveRecording(recording, folder, "20261214-0200");
  const std::string log = testing::internal::GetCapturedStderr();
  ASSERT_TRUE(saved);
  EXPECT_EQ(loadRecording(*saved), recording);
  EXPECT_NE(log.find("recorded: " + pathText(folder)), std::string::npos) << log;
}

}  // namespace
}  // namespace lumen
