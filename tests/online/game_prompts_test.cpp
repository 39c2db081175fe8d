// The start-up questions of the game itself, against the service on
// loopback: the game-files download, the picture set and the release notice
// shown in the window and answered by keys sent to the X server.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/game_files.h"
#include "formats/zip_builder.h"
#include "online_fixtures.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_pictures.h"
#include "tools/builders/prompt_font.h"

namespace lumen::test {
namespace {

using namespace std::chrono_literals;
using Rgb = std::array<std::uint8_t, 3>;

// answerQuestion treats any pixel of this colour as a sign that a question is on screen.
constexpr Rgb marker = {255, 200, 80};
// A colour of each kind of letters only: the installed letters' top row and
// the demo letters' rim.
constexpr Rgb installedLetters = {255, 244, 170};
// Counting each colour tells which set of letters drew the question: a count above zero for one
// and zero for the other.
constexpr Rgb demoLetters = {235, 255, 255};

class GamePrompts : public ::testing::Test {
 protected:
  // SetUp puts an executable script named xdg-open in home/bin that appends its first argument to
  // opened.txt. `command` puts that folder first on PATH, so an opened page lands in that file.
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display";
    // The browser the release page would open in: a stand-in that notes the address.
    std::filesystem::create_directories(home.path() / "bin");
    writeBytes(home.path() / "bin" / "xdg-open",
               bytesOf("#!/bin/sh\nprintf '%s\\n' \"$1\" >> " + shellQuote((home.path() / "opened.txt").string()) + "\n"));
    std::filesystem::permissions(home.path() / "bin" / "xdg-open", std::filesystem::perms::owner_all);
  }

  std::filesystem::path perUser() const { return home.path() / "Lumen" / "Tiltmania"; }

  void putGameFiles() const {
    std::filesystem::create_directories(perUser() / "TILTMANIA");
    for (std::string_view name : gameFileNames) writeBytes(perUser() / "TILTMANIA" / name, demoFile(name));
  }

  // "$PATH" is expanded by the shell that runs the command. `arguments` are appended as they are,
  // so callers must quote any paths themselves.
  std::string command(const std::string& api, const std::string& arguments = "") const {
    return "env ASAN_OPTIONS=detect_leaks=0 LUMEN_API=" + shellQuote(api) + " XDG_DATA_HOME=" +
           shellQuote(home.path().string()) + " PATH=" + shellQuote((home.path() / "bin").string()) +
           ":\"$PATH\" SDL_AUDIO_DRIVER=dummy " + shellQuote((binaryDir() / "tiltmania").string()) + " --scale 2 " +
           arguments;
  }

  // Waits for a question in the game's window (its marker on the screen),
  // answers it with `key` and gives what the window showed; empty, with the
  // failure added, when no question showed.
  ScreenPicture answerQuestion(const RunningProgram& game, const std::string& key) const {
    // The title is waited for up to 20 s, then the window is polled every 100 ms for up to 30 s.
    // The key is pressed only after the marker shows, so it cannot arrive before the question.
    const auto id = waitForWindow("Tiltmania: Lumen!", 20s);
    if (!id) {
      ADD_FAILURE() << "no window\n" << game.log();
      return {};
    }
    const auto end = std::chrono::steady_clock::now() + 30s;
    while (std::chrono::steady_clock::now() < end) {
      ScreenPicture picture = grabWindow(*id);
      if (picture.count(marker) > 0) {
        pressKey(*id, key);
        return picture;
      }
      std::this_thread::sleep_for(100ms);
    }
    ADD_FAILURE() << "no question showed\n" << game.log();
    // Callers check rgb.empty() to stop early.
    return {};
  }

  std::string fileText(const std::filesystem::path& path) const { return textOf(readBytes(path)); }

  TempDir home, storeFolder;
  SqliteStore store{storeFolder.path()};
  NoReplayVerifier verifier;
};

// The archive holds every game file under TILTMANIA. The question, drawn with the installed
// letters, is answered yes. The game then reports the unpacked folder as its game data.
TEST_F(GamePrompts, WithoutGameFilesYesFetchesAndUnpacksThem) {
  std::vector<HandEntry> entries;
  for (std::string_view name : gameFileNames) entries.push_back(stored("TILTMANIA/" + std::string(name), demoFile(name)));
  writeBytes(home.path() / "game.zip", handArchive(entries));
  ServiceConfig config;
  config.gameFiles = home.path() / "game.zip";
  LocalService service(config, store, verifier);
  RunningProgram game(command(service.base()));
  const ScreenPicture question = answerQuestion(game, "Return");
  ASSERT_FALSE(question.rgb.empty());
  EXPECT_GT(question.count(installedLetters), 0) << "the letters beside the game";
  EXPECT_EQ(question.count(demoLetters), 0);
  ASSERT_TRUE(game.waitForLog("[info ] 11 files unpacked into " + (perUser() / "TILTMANIA").string() + "\n", 30s))
      << game.log();
  EXPECT_TRUE(game.waitForLog("[info ] game data: " + (perUser() / "TILTMANIA").string() + "\n", 10s)) << game.log();
  EXPECT_EQ(fileText(perUser() / "downloaded.txt"), service.base() + "/v1/tiltmania.zip\n");
  EXPECT_EQ(readBytes(perUser() / "TILTMANIA" / "TABLE1.PRG"), demoFile("TABLE1.PRG"));
  game.terminate();
  EXPECT_EQ(game.waitForExit(10s), 0) << game.log();
}

// After yes, the slowly dripping address keeps the fetch running, so Escape cancels it. With no
// game files anywhere, the missing-files message box follows, and closing it is expected to yield
// 1.
TEST_F(GamePrompts, EscapeStopsTheGameFilesFetch) {
  // An address that would take half a minute to arrive, a byte at a time.
  ScriptedServer slow({dripping(rawAnswer(200, "http://127.0.0.1:1/a.zip" + std::string(3000, ' ')), 10ms)});
  RunningProgram game(command(slow.base()));
  ASSERT_FALSE(answerQuestion(game, "Return").rgb.empty());
  const auto id = waitForWindow("Tiltmania: Lumen!", 20s);
  ASSERT_TRUE(id);
  // The pause lets the game leave the question and start the fetch, so Escape lands on the busy
  // screen.
  std::this_thread::sleep_for(500ms);
  pressKey(*id, "Escape");
  // Then, with no copy of the game anywhere, the missing-files message.
  const auto box = waitForMessageBox("Tiltmania", 20s);
  ASSERT_TRUE(box) << game.log();
  EXPECT_THAT(game.log(), ::testing::HasSubstr("[error] the archive could not be fetched: cancelled\n"));
  EXPECT_EQ(closeMessageBox(game, *box), 1) << game.log();
}

// --hd-dir points at the demo picture set, so the question is drawn with its letters. Answering
// "n" ends the game with status 1 and writes no marker.
TEST_F(GamePrompts, TheHdFolderLettersAskAndNoEndsTheGame) {
  writeDemoPictures(home.path() / "demo" / "hd");
  LocalService service({}, store, verifier);
  RunningProgram game(command(service.base(), "--hd-dir " + shellQuote((home.path() / "demo" / "hd").string())));
  const ScreenPicture question = answerQuestion(game, "n");
  ASSERT_FALSE(question.rgb.empty());
  EXPECT_GT(question.count(demoLetters), 0) << "the demo picture set's letters";
  EXPECT_EQ(question.count(installedLetters), 0);
  EXPECT_EQ(game.waitForExit(20s), 1) << game.log();
  EXPECT_THAT(game.log(), ::testing::HasSubstr("[info ] the download was not wanted; leaving\n"));
  EXPECT_FALSE(std::filesystem::exists(perUser() / "downloaded.txt"));
}

// The first start, with game files present, offers the picture set, and Return takes it. The
// second start, with TILTMANIA removed, asks for the game files using the set's letters, and
// Escape ends it with status 1.
TEST_F(GamePrompts, APictureSetIsOfferedFetchedAndItsLettersUsedNextTime) {
  putGameFiles();
  std::filesystem::create_directories(home.path() / "art");
  writePromptFont(home.path() / "art" / "font.png", PromptFontStyle::demo);
  // This number is what the log reports as "version 3 in place".
  writeBytes(home.path() / "art" / "version.txt", bytesOf("3\n"));
  ServiceConfig config;
  config.artFolder = home.path() / "art";
  LocalService service(config, store, verifier);
  {
    RunningProgram game(command(service.base()));
    const ScreenPicture question = answerQuestion(game, "Return");
    ASSERT_FALSE(question.rgb.empty());
    EXPECT_GT(question.count(installedLetters), 0);
    ASSERT_TRUE(game.waitForLog("[info ] HD pictures: version 3 in place\n", 30s)) << game.log();
    game.terminate();
    EXPECT_EQ(game.waitForExit(10s), 0) << game.log();
  }
  // Without game files the next start asks for them with the set's letters.
  std::filesystem::remove_all(perUser() / "TILTMANIA");
  RunningProgram game(command(service.base()));
  const ScreenPicture question = answerQuestion(game, "Escape");
  ASSERT_FALSE(question.rgb.empty());
  EXPECT_GT(question.count(demoLetters), 0) << "the picture set's letters";
  EXPECT_EQ(game.waitForExit(20s), 1) << game.log();
}

// The release file gives the version, the page address and the notice lines. Answering "y" ends
// the game with 0 and records the offered version, with no newline, in release-offered.txt.
TEST_F(GamePrompts, ANewReleaseOpensItsPageOnYesAndEnds) {
  putGameFiles();
  writeBytes(home.path() / "release.txt",
             bytesOf("version 9.0.0\nurl https://tiltmania.invalid/get\nline FASTER FLIPPERS\nline\n"));
  ServiceConfig config;
  config.releaseFile = home.path() / "release.txt";
  LocalService service(config, store, verifier);
  RunningProgram game(command(service.base()));
  const ScreenPicture question = answerQuestion(game, "y");
  ASSERT_FALSE(question.rgb.empty());
  EXPECT_EQ(game.waitForExit(20s), 0) << game.log();
  EXPECT_THAT(game.log(), ::testing::HasSubstr("[info ] new release 9.0.0: opening its page, and ending\n"));
  EXPECT_EQ(fileText(perUser() / "release-offered.txt"), "9.0.0");
  // The page may be opened after the game has exited, so opened.txt is polled for up to 100 × 50
  // ms = 5 s.
  for (int tries = 0; tries < 100 && !std::filesystem::exists(home.path() / "opened.txt"); ++tries)
    std::this_thread::sleep_for(50ms);
  EXPECT_EQ(fileText(home.path() / "opened.txt"), "https://tiltmania.invalid/get\n");
}

}  // namespace
}  // namespace lumen::test
