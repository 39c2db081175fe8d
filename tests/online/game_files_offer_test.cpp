// The game-files offer end to end against the service on loopback: only the
// game's own files land, and only in TILTMANIA.
#include "online/game_files_offer.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "data/game_files.h"
#include "formats/zip_builder.h"
#include "online/http.h"
#include "online_fixtures.h"

namespace lumen::test {
namespace {

using namespace std::chrono_literals;
using ::testing::HasSubstr;
using ::testing::Not;

// Each test gets fresh temporary folders for the per-user area, the store and the archive. The
// counters and the captured log record what the last offer did.
class GameFilesOffer : public ::testing::Test {
 protected:
  // With {2, 1} a silent server is dropped within seconds. TearDown passes an empty set to go back
  // to the defaults, because the setting is global and outlives the test.
  void SetUp() override { setHttpTimeouts({2, 1}); }
  void TearDown() override { setHttpTimeouts({}); }

  // The player answers `answer`, then does `event` on the busy screen's
  // third frame.
  bool offer(bool answer, PromptEvent event = PromptEvent::none,
             std::chrono::milliseconds deadline = archiveFetchDeadline) {
    ::testing::internal::CaptureStderr();
    // The question callback counts how often it was asked and returns the preset answer. The
    // progress callback latches any stopping report.
    const bool result = offerGameFiles(
        user.path(), [&] { ++asked; return answer; },
        [&](double, bool stopping) {
          stopped = stopped || stopping;
          // Only the third progress call returns `event`, and every later call returns none. Loops
          // that reuse the fixture must reset `progressed`, or the third call is already past and
          // the event never fires.
          return ++progressed == 3 ? event : PromptEvent::none;
        },
        deadline);
    // Stderr is captured across the whole call, so the tests can look for the offer's log lines.
    log = ::testing::internal::GetCapturedStderr();
    return result;
  }

  // Every file below the per-user folder, relative to it.
  std::vector<std::string> written() const {
    std::vector<std::string> names;
    // Directories are skipped, so only files are listed. Paths are made relative to the per-user
    // folder with forward slashes, then sorted, so the comparison does not depend on walk order.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(user.path())) {
      if (!entry.is_directory()) names.push_back(entry.path().lexically_relative(user.path()).generic_string());
    }
    std::sort(names.begin(), names.end());
    return names;
  }

  // storeFolder is declared before store, so it already exists when store's initializer uses its
  // path.
  TempDir user, storeFolder, archiveFolder;
  SqliteStore store{storeFolder.path()};
  NoReplayVerifier verifier;
  int asked = 0, progressed = 0;
  bool stopped = false;
  std::string log;
};

// One real program and one music file are mixed with entries that must be skipped: Mac
// resource-fork copies, escapes through "..", absolute and drive paths, a backslash path, and
// files that sit outside TILTMANIA or are not game files.
TEST_F(GameFilesOffer, UnpacksOnlyTheGamesFilesIntoTiltmania) {
  const Bytes program = randomBytes(4000, 7);
  std::vector<HandEntry> entries = {
      stored("TILTMANIA/TABLE1.PRG", program),
      stored("TILTMANIA/intro.mod", bytesOf("music")),
      stored("__MACOSX/TILTMANIA/._TABLE2.PRG", bytesOf("mac")),
      stored("TILTMANIA/._TABLE3.PRG", bytesOf("hidden")),
      stored("../TABLE4.PRG", bytesOf("up")),
      stored("/etc/TABLE4.PRG", bytesOf("absolute")),
      stored("C:/TABLE4.PRG", bytesOf("drive")),
      stored("TILTMANIA\\TABLE4.PRG", bytesOf("backslash")),
      stored("TILTMANIA/../../TABLE4.MOD", bytesOf("up twice")),
      stored("TILTMANIA/online.txt", bytesOf("not a game file")),
      stored("fullscreen.txt", bytesOf("1")),
      {"README.TXT", {0xff, 0xff}, 8, 1000},  // broken, but never unpacked
  };
  writeBytes(archiveFolder / "game.zip", handArchive(entries));
  // Only a game-files archive is configured. The log check below shows the fetch going to
  // service.base() + "/v1/tiltmania.zip".
  LocalService service({"", std::nullopt, archiveFolder / "game.zip", std::nullopt}, store, verifier);
  ServiceAddress address(service.base());
  ASSERT_TRUE(offer(true));
  EXPECT_EQ(asked, 1);
  EXPECT_GT(progressed, 0);
  // Two files land, and intro.mod is written upper-cased as INTRO.MOD. downloaded.txt goes in the
  // per-user root and holds the fetched address and a newline.
  EXPECT_EQ(written(), (std::vector<std::string>{"TILTMANIA/INTRO.MOD", "TILTMANIA/TABLE1.PRG", "downloaded.txt"}));
  EXPECT_EQ(readBytes(user / "TILTMANIA/TABLE1.PRG"), program);
  EXPECT_EQ(textOf(readBytes(user / "downloaded.txt")), service.base() + "/v1/tiltmania.zip\n");
  EXPECT_THAT(log, HasSubstr("fetching " + service.base() + "/v1/tiltmania.zip"));
  EXPECT_THAT(log, HasSubstr("2 files unpacked into "));
  // README.TXT lies outside TILTMANIA, so its broken data is never read and never logged.
  EXPECT_THAT(log, Not(HasSubstr("README.TXT")));
  // Done once: not asked again.
  ASSERT_TRUE(offer(false));
  EXPECT_EQ(asked, 1);
}

TEST_F(GameFilesOffer, DeclinedEndsTheGame) {
  EXPECT_FALSE(offer(false));
  EXPECT_THAT(log, HasSubstr("the download was not wanted; leaving"));
  // With no callbacks at all, the offer also returns false.
  EXPECT_FALSE(offerGameFiles(user.path(), nullptr, nullptr));
}

// Each failure returns true, so the game goes on. Each one logs its reason and writes no
// downloaded.txt, so the offer comes again at the next start.
TEST_F(GameFilesOffer, FailuresLeaveNoMarker) {
  // The only entry lies outside TILTMANIA, so nothing can be unpacked.
  writeBytes(archiveFolder / "empty.zip", handArchive({stored("readme.txt", bytesOf("no game here"))}));
  LocalService service({"", std::nullopt, archiveFolder / "empty.zip", std::nullopt}, store, verifier);
  const struct {
    const char* what;
    std::string base;
    Act act;
    const char* line;
  } cases[] = {
      {"nothing the game needs", service.base(), answering(""), "the archive holds nothing this reader can unpack"},
      {"no address", "", answering(rawAnswer(200, "ftp://x/a.zip")),
       "the archive could not be fetched: the server gave no address"},
      {"service failing", "", answering(rawAnswer(500, "")),
       "the archive could not be fetched: the server refused the file"},
      {"service hangs", "", hanging(), "the archive could not be fetched: the server did not answer"},
  };
  for (const auto& c : cases) {
    ScriptedServer scripted({c.act});
    // An empty base sends the offer to the scripted server's answer. Otherwise it goes to the
    // local service with its empty archive.
    ServiceAddress address(c.base.empty() ? scripted.base() : c.base);
    EXPECT_TRUE(offer(true)) << c.what;
    EXPECT_THAT(log, HasSubstr(c.line)) << c.what;
    EXPECT_FALSE(std::filesystem::exists(user / "downloaded.txt")) << c.what;
  }
}

// The slow address keeps the fetch running, so the deadline, Escape and Quit each end it while it
// is in flight.
TEST_F(GameFilesOffer, TheFetchEndsAtItsDeadlineOrWhenThePlayerStopsIt) {
  // An address that would take half a minute to arrive, a byte at a time.
  ScriptedServer slow({dripping(rawAnswer(200, "http://127.0.0.1:1/a.zip" + std::string(3000, ' ')), 10ms)});
  ServiceAddress address(slow.base());
  // A 300 ms deadline ends long before the address arrives. Escape and Quit come on the third
  // progress call.
  const struct {
    const char* what;
    PromptEvent event;
    std::chrono::milliseconds deadline;
    bool goOn;
    const char* line;
  } cases[] = {
      {"deadline", PromptEvent::none, 300ms, true, "the archive could not be fetched: the download took too long"},
      {"escape", PromptEvent::escape, archiveFetchDeadline, true, "the archive could not be fetched: cancelled"},
      {"quit", PromptEvent::quit, archiveFetchDeadline, false, ""},
  };
  for (const auto& c : cases) {
    // Reset for each case, so that each case gets its own third progress call and its own stopping
    // report.
    progressed = 0;
    stopped = false;
    // The deadline and Escape log a fetch error and let the game go on. Quit returns false and
    // logs no fetch error.
    EXPECT_EQ(offer(true, c.event, c.deadline), c.goOn) << c.what;
    if (c.goOn) {
      EXPECT_THAT(log, HasSubstr(c.line)) << c.what;
    } else {
      EXPECT_THAT(log, Not(HasSubstr("could not be fetched"))) << c.what;
    }
    // At the deadline the busy screen says at once that it is stopping.
    EXPECT_TRUE(stopped || c.event != PromptEvent::none) << c.what;
    EXPECT_FALSE(std::filesystem::exists(user / "downloaded.txt")) << c.what;
  }
}

}  // namespace
}  // namespace lumen::test
