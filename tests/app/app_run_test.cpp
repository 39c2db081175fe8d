// The game itself in a real window on the test display.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <memory>

#include "render/png.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

class GameRun : public testing::Test {
 protected:
  void SetUp() override { ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display"; }

  // The per-user folder lives under XDG_DATA_HOME.
  std::filesystem::path perUser() const { return home_ / "Lumen" / "Tiltmania"; }

  // The software OpenGL driver leaves allocations behind that it made itself;
  // it is unloaded when the game shuts SDL down, so a leak check at exit
  // cannot tell them from the game's own: it is off for the game's process
  // (the library's leaks are checked in the tests that run it in-process).
  std::string command(const std::string& arguments) const {
    return "env ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME=" + test::shellQuote(home_.string()) +
           " SDL_AUDIO_DRIVER=dummy " +
           test::shellQuote((test::binaryDir() / "tiltmania").string()) + " " + arguments;
  }

  void putGameFiles() {
    const auto folder = perUser() / "TILTMANIA";
    std::filesystem::create_directories(folder);
    for (const char* name : {"TABLE1.PRG", "TABLE2.PRG", "TABLE3.PRG", "TABLE4.PRG", "TABLE1.MOD", "TABLE2.MOD",
                             "TABLE3.MOD", "TABLE4.MOD"}) {
      test::writeBytes(folder / name, {'x'});
    }
    // The game starts in the menu, which must be playable.
    for (const char* name : {"INTRO.PRG", "INTRO.MOD", "MOD2.MOD"}) test::writeBytes(folder / name, test::demoFile(name));
  }

  std::string switchFile(const char* name) const {
    const auto bytes = test::readBytes(perUser() / name);
    return std::string(bytes.begin(), bytes.end());
  }

  test::TempDir dir_;
  std::filesystem::path home_ = dir_.path();
};

TEST_F(GameRun, WithoutGameFilesShowsTheBoxAndEndsWhenItIsClosed) {
  test::RunningProgram game(command("--data " + test::shellQuote((dir_ / "nothing").string())));
  const auto box = test::waitForMessageBox("Tiltmania", 20s);
  ASSERT_TRUE(box) << game.log();
  // The window opened before the search.
  EXPECT_TRUE(test::waitForWindow("Tiltmania: Lumen!", 1s));
  EXPECT_NE(game.log().find("[error] the Tiltmania data files were not found\n"), std::string::npos);
  EXPECT_FALSE(game.waitForExit(300ms)) << "the box waits for the player";
  EXPECT_EQ(test::closeMessageBox(game, *box), 1) << game.log();
}

TEST_F(GameRun, StartsWithTheFilesAndRemembersTheSwitches) {
  putGameFiles();
  test::RunningProgram game(command("--scale 2 --no-hd"));
  ASSERT_TRUE(game.waitForLog("[info ] game data: " + (perUser() / "TILTMANIA").string() + "\n", 20s))
      << game.log();
  const auto window = test::waitForWindow("Tiltmania: Lumen!", 5s);
  ASSERT_TRUE(window);
  EXPECT_EQ(test::windowSize(*window), std::make_pair(640, 480));
  const std::string log = game.log();
  EXPECT_NE(log.find("[info ] CRT look off\n"), std::string::npos);
  EXPECT_NE(log.find("[warn ] the game files could not be checked against the supported release\n"),
            std::string::npos);
  EXPECT_NE(log.find("[info ] replacement pictures off\n"), std::string::npos);
  EXPECT_EQ(log.find("ball trail"), std::string::npos) << "not given, not written";
  EXPECT_EQ(switchFile("crt.txt"), "0");
  EXPECT_EQ(switchFile("hd.txt"), "0");

  test::pressKey(*window, "F9");
  EXPECT_TRUE(game.waitForLog("[info ] CRT look on\n", 5s)) << game.log();
  EXPECT_EQ(switchFile("crt.txt"), "1");
  game.terminate();
  EXPECT_EQ(game.waitForExit(10s), 0) << game.log();

  // The next start takes the remembered CRT look; --crt/--no-crt override it.
  test::RunningProgram again(command("--stats"));
  EXPECT_TRUE(again.waitForLog("[info ] CRT look on\n", 20s)) << again.log();
  // One stats line after 60 frames.
  EXPECT_TRUE(again.waitForLog("[info ] stats: ", 20s)) << again.log();
  again.terminate();
  EXPECT_EQ(again.waitForExit(10s), 0);
  const std::string stats = again.log().substr(again.log().find("stats: "));
  EXPECT_NE(stats.find(" frames a second, update "), std::string::npos) << stats;
  EXPECT_NE(stats.find(" ms, waiting for the screen "), std::string::npos) << stats;
}

// A scale too large for the display gives the largest window that fits (the
// test display is 1920 by 1200), not a crash in the graphics driver.
TEST_F(GameRun, OversizedScaleFitsTheDisplay) {
  putGameFiles();
  test::RunningProgram game(command("--scale 99999999"));
  const auto window = test::waitForWindow("Tiltmania: Lumen!", 20s);
  ASSERT_TRUE(window) << game.log();
  ASSERT_TRUE(game.waitForLog("game data: ", 20s)) << game.log();
  EXPECT_EQ(test::windowSize(*window), std::make_pair(1600, 1200));
  EXPECT_NE(game.log().find("[info ] window scale 99999999 does not fit the display; using 5\n"),
            std::string::npos)
      << game.log();
  game.terminate();
  EXPECT_EQ(game.waitForExit(10s), 0) << game.log();
}

// When the system gives no per-user folder (HOME names a file), nothing is
// written, least of all into the folder the game was started from.
TEST_F(GameRun, WithoutAPerUserFolderWritesNothing) {
  const auto data = dir_ / "pinball";
  std::filesystem::create_directories(data);
  for (const char* name : {"TABLE1.PRG", "TABLE2.PRG", "TABLE3.PRG", "TABLE4.PRG", "TABLE1.MOD", "TABLE2.MOD",
                           "TABLE3.MOD", "TABLE4.MOD"}) {
    test::writeBytes(data / name, {'x'});
  }
  for (const char* name : {"INTRO.PRG", "INTRO.MOD", "MOD2.MOD"}) test::writeBytes(data / name, test::demoFile(name));
  test::writeBytes(dir_ / "home", {});
  test::RunningProgram game("env -C " + test::shellQuote(data.string()) +
                            " -u XDG_DATA_HOME ASAN_OPTIONS=detect_leaks=0 SDL_AUDIO_DRIVER=dummy HOME=" +
                            test::shellQuote((dir_ / "home").string()) + " " +
                            test::shellQuote((test::binaryDir() / "tiltmania").string()) +
                            " --scale 1 --crt --no-hd --trail --data .");
  ASSERT_TRUE(game.waitForLog("[info ] ball trail on\n", 20s)) << game.log();
  game.terminate();
  EXPECT_EQ(game.waitForExit(10s), 0) << game.log();
  EXPECT_NE(game.log().find("[info ] this system gives no per-user folder; settings, high scores and switches "
                            "are not saved\n"),
            std::string::npos)
      << game.log();
  std::size_t entries = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(data)) ++entries;
  EXPECT_EQ(entries, 11u) << "only the game's own files";
}

TEST_F(GameRun, MissingUnverifiedFileIsShownAsAnError) {
  putGameFiles();
  std::filesystem::remove(perUser() / "TILTMANIA" / "INTRO.MOD");
  test::RunningProgram game(command(""));
  // The error box carries the window's title.
  test::expectErrorBoxThenExit(game, "[error] missing game file INTRO.MOD in ");
}

TEST_F(GameRun, APoliteStopEndsTheGameWhileItsErrorBoxIsOpen) {
  putGameFiles();
  std::filesystem::remove(perUser() / "TILTMANIA" / "INTRO.MOD");
  test::RunningProgram game(command(""));
  ASSERT_TRUE(test::waitForMessageBox("Tiltmania: Lumen!", 20s)) << game.log();
  game.terminate();
  EXPECT_EQ(game.waitForExit(5s), 1) << game.log();
}

TEST_F(GameRun, ScreenshotOfTheChosenFrame) {
  putGameFiles();
  test::RunningProgram game(command("--scale 1 --screenshot-frame 3 --screenshot " +
                                    test::shellQuote((dir_ / "shot.png").string())));
  EXPECT_EQ(game.waitForExit(30s), 0) << game.log();
  EXPECT_NE(game.log().find("[info ] screenshot written to " + (dir_ / "shot.png").string() + "\n"),
            std::string::npos)
      << game.log();
  const PngImage shot = readPng(dir_ / "shot.png");
  ASSERT_TRUE(shot.valid);
  EXPECT_EQ(shot.width, 320);
  EXPECT_EQ(shot.height, 240);

  // A screenshot that cannot be written is an error, not a success.
  test::RunningProgram failing(
      command("--scale 1 --screenshot " + test::shellQuote((dir_ / "no/such/shot.png").string())));
  EXPECT_EQ(failing.waitForExit(30s), 1) << failing.log();
  EXPECT_NE(failing.log().find("[error] cannot write the screenshot to "), std::string::npos) << failing.log();
}

// --demo needs no game files: the demo folder is written into the cache
// folder, anew each time, and played.
TEST_F(GameRun, DemoWritesItsFolderIntoTheCacheAndPlaysIt) {
  const std::filesystem::path demo = dir_ / "cache" / "tiltmania-lumen" / "demo";
  std::filesystem::create_directories(demo);
  test::writeBytes(demo / "INTRO.PRG", {'x'});  // a stale file is replaced
  test::RunningProgram game("env XDG_CACHE_HOME=" + test::shellQuote((dir_ / "cache").string()) + " " +
                            command("--demo --scale 1 --screenshot-frame 3 --screenshot " +
                                    test::shellQuote((dir_ / "shot.png").string())));
  EXPECT_EQ(game.waitForExit(60s), 0) << game.log();
  EXPECT_NE(game.log().find("[info ] demo game: " + demo.string() + "\n"), std::string::npos) << game.log();
  EXPECT_EQ(test::readBytes(demo / "INTRO.PRG"), test::demoFile("INTRO.PRG"));
  EXPECT_TRUE(readPng(dir_ / "shot.png").valid);

  // Nowhere to write it is an error before any window opens.
  test::TempDir readOnly;
  test::writeBytes(readOnly / "cache", {'x'});  // a file where the folder should be
  test::RunningProgram failing("env XDG_CACHE_HOME=" + test::shellQuote((readOnly / "cache").string()) + " " +
                               command("--demo"));
  EXPECT_EQ(failing.waitForExit(30s), 1) << failing.log();
  EXPECT_NE(failing.log().find("[error] the demo game could not be written: "), std::string::npos) << failing.log();
}

// Fullscreen needs a window manager to carry it out: these runs have an X
// server of their own with openbox on it.
class FullscreenRun : public GameRun {
 protected:
  void SetUp() override {
    GameRun::SetUp();
    int n = 120;
    // A display is free when neither its lock nor its socket is left (a
    // server still going away keeps its socket a moment after its lock).
    while (std::filesystem::exists("/tmp/.X" + std::to_string(n) + "-lock") ||
           std::filesystem::exists("/tmp/.X11-unix/X" + std::to_string(n))) {
      ++n;
    }
    display_ = ":" + std::to_string(n);
    server_ = std::make_unique<test::RunningProgram>("Xvfb " + display_ + " -screen 0 1920x1200x24 -nolisten tcp -noreset");
    ASSERT_EQ(test::runCommand("for i in $(seq 1 100); do DISPLAY=" + display_ +
                               " xdpyinfo >/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1"),
              0);
    manager_ = std::make_unique<test::RunningProgram>("env DISPLAY=" + display_ + " openbox");
    const char* previous = std::getenv("DISPLAY");
    previousDisplay_ = previous ? previous : "";
    setenv("DISPLAY", display_.c_str(), 1);
    ASSERT_EQ(test::runCommand("for i in $(seq 1 100); do wmctrl -m >/dev/null 2>&1 && exit 0; sleep 0.1; done; exit 1"),
              0);
  }
  void TearDown() override {
    setenv("DISPLAY", previousDisplay_.c_str(), 1);
    manager_.reset();
    server_.reset();
  }

  std::string display_, previousDisplay_;
  std::unique_ptr<test::RunningProgram> server_, manager_;
};

TEST_F(FullscreenRun, F11AndTheSystemsOwnSwitchAreRemembered) {
  putGameFiles();
  {
    test::RunningProgram game(command("--scale 1"));
    const auto window = test::waitForWindow("Tiltmania: Lumen!", 20s);
    ASSERT_TRUE(window) << game.log();
    ASSERT_TRUE(game.waitForLog("game data: ", 20s));
    test::pressKey(*window, "F11");
    // The game writes the switch when its window tells it of the change,
    // which may come a loop turn after the window has its new size.
    for (int i = 0; i < 100 && (test::windowSize(*window) != std::make_pair(1920, 1200) || switchFile("fullscreen.txt") != "1");
         ++i) {
      usleep(50000);
    }
    EXPECT_EQ(test::windowSize(*window), std::make_pair(1920, 1200));
    EXPECT_EQ(switchFile("fullscreen.txt"), "1");
    test::pressKey(*window, "F11");
    for (int i = 0; i < 100 && switchFile("fullscreen.txt") != "0"; ++i) usleep(50000);
    EXPECT_EQ(switchFile("fullscreen.txt"), "0");
    EXPECT_EQ(test::windowSize(*window), std::make_pair(320, 240));
    // Switched by the window manager, not by the game: remembered all the same.
    EXPECT_EQ(test::runCommand("wmctrl -i -r " + *window + " -b add,fullscreen"), 0);
    for (int i = 0; i < 100 && switchFile("fullscreen.txt") != "1"; ++i) usleep(50000);
    EXPECT_EQ(switchFile("fullscreen.txt"), "1");
    game.terminate();
    EXPECT_EQ(game.waitForExit(10s), 0) << game.log();
  }
  // The next start opens fullscreen and says how long it took.
  test::RunningProgram again(command("--scale 1"));
  EXPECT_TRUE(again.waitForLog("[info ] fullscreen reached in ", 20s)) << again.log();
  const auto window = test::waitForWindow("Tiltmania: Lumen!", 5s);
  ASSERT_TRUE(window);
  EXPECT_EQ(test::windowSize(*window), std::make_pair(1920, 1200));
  again.terminate();
  EXPECT_EQ(again.waitForExit(10s), 0) << again.log();
}

}  // namespace
}  // namespace lumen
