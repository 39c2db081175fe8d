// The release notice: the description, versions, and the offer end to end
// against the service on loopback.
#include "online/release.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "online/http.h"
#include "online_fixtures.h"

namespace lumen::test {
namespace {

using ::testing::HasSubstr;

TEST(Release, Description) {
  // The expected parse accepts \r\n line ends, lets a later version line replace an earlier one,
  // turns "line" or "line " into an empty line, and skips unknown lines. Below it, an http URL, a
  // two-part version, a missing url line or trailing letters are all rejected.
  const auto release = parseRelease("version 1.0.0\r\nurl https://a/b\nline\nline \nline Faster flippers\nrubbish\nversion 1.2.0");
  ASSERT_TRUE(release);
  EXPECT_EQ(*release, (ReleaseInfo{"1.2.0", "https://a/b", {"", "", "Faster flippers"}}));
  EXPECT_FALSE(parseRelease("version 1.2.0\nurl http://a/b\n"));
  EXPECT_FALSE(parseRelease("version 1.2\nurl https://a/b\n"));
  EXPECT_FALSE(parseRelease("version 1.2.0\n"));
  EXPECT_FALSE(parseRelease("version 1.2.0x\nurl https://a/b\n"));
}

TEST(Release, VersionsCompareByNumbers) {
  // Components compare as numbers, so 1.10.0 is newer than 1.2.0. A fourth component or an empty
  // one makes the answer false.
  EXPECT_TRUE(isNewerVersion("1.10.0", "1.2.0"));
  EXPECT_TRUE(isNewerVersion("2.0.0", "1.99.99"));
  EXPECT_TRUE(isNewerVersion("1.1.0", "1.1.-1"));
  EXPECT_FALSE(isNewerVersion("1.1.0", "1.1.0"));
  EXPECT_FALSE(isNewerVersion("1.2.0", "1.10.0"));
  EXPECT_FALSE(isNewerVersion("1.2.0", "garbage"));
  EXPECT_FALSE(isNewerVersion("1.2.0.1", "1.0.0"));
  EXPECT_FALSE(isNewerVersion("1..2", "1.0.0"));
  // The offer tests depend on this: version 1.1.0 is treated as the current version and is never
  // offered.
  EXPECT_EQ(programVersion(), "1.1.0");
}

class ReleaseOffer : public ::testing::Test {
 protected:
  void SetUp() override { setHttpTimeouts({2, 1}); }
  void TearDown() override { setHttpTimeouts({}); }

  // Asks with the service naming `text`; `openWorks` says whether the page opens.
  bool offer(const std::string& text, ScriptedScreens& screens, bool openWorks = true) {
    writeBytes(releaseFolder / "release.txt", bytesOf(text));
    // The release file is written before the fetch begins. The fetch runs on another thread, and
    // its shared future is handed to offerRelease.
    const auto query = std::async(std::launch::async, [] {
                         std::string reason;
                         return fetchRelease(&reason);
                       }).share();
    ::testing::internal::CaptureStderr();
    // The opener records each URL and reports openWorks as the result of opening the page.
    const bool goOn = offerRelease(user.path(), &query, &screens, [&](const std::string& url) {
      opened.push_back(url);
      return openWorks;
    });
    log = ::testing::internal::GetCapturedStderr();
    return goOn;
  }

  TempDir user, storeFolder, releaseFolder;
  // Members are constructed in declaration order. The store needs storeFolder, the service needs
  // store, verifier and releaseFolder, and the address needs the service, so reordering these
  // lines would break construction.
  SqliteStore store{storeFolder.path()};
  NoReplayVerifier verifier;
  LocalService service{{"", std::nullopt, std::nullopt, releaseFolder / "release.txt"}, store, verifier};
  ServiceAddress address{service.base()};
  std::vector<std::string> opened;
  std::string log;
};

TEST_F(ReleaseOffer, AnnouncedOncePerVersion) {
  ScriptedScreens same;
  EXPECT_TRUE(offer("version 1.1.0\nurl https://example.invalid/get\n", same));
  EXPECT_TRUE(same.asked.empty());
  ScriptedScreens notNow;
  notNow.answers = {false};
  EXPECT_TRUE(offer("version 1.2.0\nurl https://example.invalid/get\nline BRIGHTER BALLS\nline NEW CRT\n", notNow));
  ASSERT_EQ(notNow.asked.size(), 1u);
  EXPECT_EQ(notNow.asked[0],
            (std::vector<std::string>{"NEW VERSION 1.2.0", "BRIGHTER BALLS", "NEW CRT", "OPEN THE DOWNLOAD PAGE?"}));
  EXPECT_THAT(log, HasSubstr("new release 1.2.0: not now"));
  // Declining records the offered version, and no other text, so the same version is not asked
  // about again.
  EXPECT_EQ(textOf(readBytes(user / "release-offered.txt")), "1.2.0");
  ScriptedScreens again;
  EXPECT_TRUE(offer("version 1.2.0\nurl https://example.invalid/get\n", again));
  EXPECT_TRUE(again.asked.empty());
  // 1.10.0 is newer than 1.2.0; yes opens the page and ends the game.
  ScriptedScreens yes;
  yes.answers = {true};
  EXPECT_FALSE(offer("version 1.10.0\nurl https://example.invalid/get\n", yes));
  EXPECT_EQ(opened, std::vector<std::string>{"https://example.invalid/get"});
  EXPECT_THAT(log, HasSubstr("new release 1.10.0: opening its page, and ending"));
  // A page that cannot be opened lets the game start.
  ScriptedScreens yesAgain;
  yesAgain.answers = {true};
  // When the page cannot be opened, offerRelease returns true even after a yes.
  EXPECT_TRUE(offer("version 1.11.0\nurl https://example.invalid/get\n", yesAgain, false));
}

TEST_F(ReleaseOffer, NothingShownWithoutAnAnswer) {
  ScriptedScreens screens;
  // The http URL fails parsing, so nothing is asked.
  EXPECT_TRUE(offer("version 9.0.0\nurl http://example.invalid/get\n", screens));
  writeBytes(user / "release-offered.txt", bytesOf("not a version"));
  // With a valid release but a record file that is not a version, the test still expects no
  // prompt.
  EXPECT_TRUE(offer("version 9.0.0\nurl https://example.invalid/get\n", screens));
  EXPECT_TRUE(screens.asked.empty());
  // Without a query, offerRelease returns true and shows nothing.
  EXPECT_TRUE(offerRelease(user.path(), nullptr, &screens, nullptr));
}

}  // namespace
}  // namespace lumen::test
