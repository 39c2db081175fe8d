// The game's own start-up against the service on loopback: the questions in
// the background, the sending pass of the outbox, and an exit that does not
// wait for a silent service.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/game_files.h"
#include "online_fixtures.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"

namespace lumen::test {
namespace {

using namespace std::chrono_literals;

// The real game binary runs with its data home in a temporary folder. SetUp writes demo copies of
// every game file into the per-user TILTMANIA before each test.
class GameOnline : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display";
    const auto folder = perUser() / "TILTMANIA";
    std::filesystem::create_directories(folder);
    for (std::string_view name : gameFileNames) writeBytes(folder / name, demoFile(name));
  }

  // This path matches the XDG_DATA_HOME given in `command`, so the test and the game use the same
  // per-user folder.
  std::filesystem::path perUser() const { return home.path() / "Lumen" / "Tiltmania"; }

  // Leak detection is off, so a sanitizer build can still exit with 0. The dummy audio driver
  // needs no sound device. LUMEN_API points the game at the test server.
  std::string command(const std::string& api) const {
    return "env ASAN_OPTIONS=detect_leaks=0 LUMEN_API=" + shellQuote(api) + " XDG_DATA_HOME=" +
           shellQuote(home.path().string()) + " SDL_AUDIO_DRIVER=dummy " +
           shellQuote((binaryDir() / "tiltmania").string()) + " --no-hd";
  }

  TempDir home, storeFolder;
};

// The service has no files configured, so the HD-picture and release checks are refused. The
// replay in the outbox is sent, lands as one stored run, and leaves the outbox.
TEST_F(GameOnline, StartUpAsksInTheBackgroundAndSendsTheOutbox) {
  SqliteStore store(storeFolder.path());
  NoReplayVerifier verifier;
  LocalService service({}, store, verifier);
  std::filesystem::create_directories(perUser() / "replays" / "outbox");
  writeBytes(perUser() / "replays" / "outbox" / "old.RPL", sampleRun(31337).serialize());
  RunningProgram game(command(service.base()));
  ASSERT_TRUE(game.waitForLog("[info ] online scores: old.RPL sent, as ", 20s)) << game.log();
  EXPECT_TRUE(game.waitForLog("[info ] HD pictures: no word from the server (the server refused the file)\n", 5s));
  EXPECT_TRUE(game.waitForLog("[info ] new release: no word from the server (the server refused the file)\n", 5s));
  EXPECT_EQ(store.count(), 1);
  EXPECT_FALSE(std::filesystem::exists(perUser() / "replays" / "outbox" / "old.RPL"));
  // Terminating mid-run must still end with status 0.
  game.terminate();
  EXPECT_EQ(game.waitForExit(10s), 0) << game.log();
}

// The replay that never got through stays in the outbox, and the exit must come within five
// seconds even though the server never answers.
TEST_F(GameOnline, ASilentServiceDoesNotHoldTheExit) {
  ScriptedServer silent({hanging()});
  std::filesystem::create_directories(perUser() / "replays" / "outbox");
  writeBytes(perUser() / "replays" / "outbox" / "old.RPL", sampleRun(1).serialize());
  RunningProgram game(command(silent.base()));
  ASSERT_TRUE(game.waitForLog("[info ] game data: ", 20s)) << game.log();
  while (silent.requestCount() < 1) std::this_thread::sleep_for(10ms);  // the others wait behind it
  game.terminate();
  EXPECT_EQ(game.waitForExit(5s), 0) << game.log();
  EXPECT_TRUE(std::filesystem::exists(perUser() / "replays" / "outbox" / "old.RPL"));
}

}  // namespace
}  // namespace lumen::test
