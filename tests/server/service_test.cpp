// The service over HTTP on loopback, as the game and a browser see it: runs
// in and out, the leaderboard pages, many clients at once, and a stop on
// SIGTERM that loses nothing.
#include "server/service.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "online/http.h"
#include "online/online_fixtures.h"
#include "postgres_cluster.h"
#include "render/png.h"
#include "server/postgres_store.h"
#include "data/sha256.h"
#include "server/requests.h"
#include "server_process.h"

namespace lumen::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Sixty-four hex digits, the shape bearerToken accepts. It is the default sender of post().
const std::string tokenA(64, 'a');

std::optional<HttpResponse> post(const std::string& base, const Bytes& body, const std::string& token = tokenA) {
  return httpPost(base + "/v1/runs", body, {"Authorization: Bearer " + token, "Content-Type: application/octet-stream"});
}

// A service that lets one sender post as often as it likes, on as many
// connections as it likes: connections its client has closed may count
// against it a little longer.
ServiceConfig withoutPostLimits() {
  ServiceConfig config;
  // Chained assignment sets both rate pairs to a billion, out of reach of any test here.
  config.limits.postsPerToken = config.limits.postsPerPeer = {1e9, 1e9};
  config.limits.replayQueue = 1000;
  config.limits.connectionsPerPeer = 1000;
  return config;
}

TEST(ServiceRequests, PostedRuns) {
  // Accepted tokens come back lowercased. The bad cases are: empty, no token, 63 digits, lowercase
  // scheme, a trailing space, and a non-hex 'g'.
  EXPECT_EQ(bearerToken("Bearer " + std::string(64, 'A')), std::string(64, 'a'));
  for (const std::string& bad : std::vector<std::string>{"", "Bearer", "Bearer " + std::string(63, 'a'), "bearer " + tokenA,
                                "Bearer " + tokenA + " ", "Bearer " + std::string(63, 'a') + "g"})
    EXPECT_FALSE(bearerToken(bad)) << bad;
  const Bytes good = sampleRun(1234, "A<B").serialize();
  const auto posted = readPostedRun("Bearer " + tokenA, good);
  ASSERT_TRUE(std::holds_alternative<PostedRun>(posted));
  const StoredRun& run = std::get<PostedRun>(posted).run;
  EXPECT_EQ(run.score, 1234);
  EXPECT_EQ(run.table, 1);
  EXPECT_EQ(run.name, "A<B");
  EXPECT_TRUE(isTag(run.tag));
  EXPECT_NE(run.installation, tokenA);  // only a digest of the token is kept
  Recording noGame = sampleRun(1);
  noGame.games.clear();
  const struct {
    std::string authorization;
    Bytes body;
    int status;
    const char* error;
  } refused[] = {
      {"", good, 401, "no installation token"},
      {"Bearer " + tokenA, bytesOf("not a recording"), 400, "not a recording"},
      {"Bearer " + tokenA, noGame.serialize(), 400, "the recording holds no finished game"},
      {"Bearer " + tokenA, Bytes(maxPostedBytes + 1), 413, "the recording is too large"},
  };
  for (const auto& c : refused) {
    const auto answer = readPostedRun(c.authorization, c.body);
    ASSERT_TRUE(std::holds_alternative<Refusal>(answer)) << c.error;
    EXPECT_EQ(std::get<Refusal>(answer).status, c.status);
    EXPECT_EQ(std::get<Refusal>(answer).error, c.error);
  }
  // Only "4" of these spellings names a table. "5" is refused, and so is the leading zero of "01",
  // so each table has one spelling.
  EXPECT_EQ(tableNumber("4"), 4);
  EXPECT_FALSE(tableNumber("5"));
  EXPECT_FALSE(tableNumber("01"));
  // Quote, apostrophe and backslash become entities. The control byte 0x01 and the lone byte 0xC3
  // each become '?'.
  EXPECT_EQ(escapeHtml("<a href=\"x\">&'\\\x01\xc3"), "&lt;a href=&quot;x&quot;&gt;&amp;&#39;&#92;??");
}

class ServiceTest : public ::testing::Test {
 protected:
  TempDir storeFolder;
  SqliteStore store{storeFolder.path()};
  AgreeingVerifier verifier;
};

TEST_F(ServiceTest, RunsInAndOut) {
  // Empty braces give the default limits.
  LocalService service({}, store, verifier);
  const Bytes recording = sampleRun(4200, "Z<Q").serialize();
  const auto answer = post(service.base(), recording);
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(jsonField(answer->body, "status"), "verified");
  const std::string tag = jsonField(answer->body, "tag");
  EXPECT_TRUE(isTag(tag));
  // A second installation posting the same bytes gets the first tag back, so runs are keyed by
  // content rather than by sender.
  const auto again = post(service.base(), recording, std::string(64, 'b'));
  EXPECT_EQ(jsonField(again->body, "status"), "already stored");
  EXPECT_EQ(jsonField(again->body, "tag"), tag);
  EXPECT_EQ(httpGet(service.base() + "/runs/" + tag + ".rpl"), recording);
  const auto refused = post(service.base(), bytesOf("junk"));
  EXPECT_EQ(refused->status, 400);
  EXPECT_EQ(jsonField(refused->body, "error"), "not a recording");
  // "short" is not 64 hex digits, so the post is refused with 401 even though its body is a valid
  // stored recording.
  EXPECT_EQ(post(service.base(), recording, "short")->status, 401);
  // Four posts leave one row: the repeat matched it, and the junk and bad-token posts were
  // refused.
  EXPECT_EQ(store.count(), 1);
  const std::string page = textOf(*httpGet(service.base() + "/"));
  // The name posted as Z<Q must appear escaped, and ">4200<" checks that the score stands alone
  // between tags.
  EXPECT_THAT(page, HasSubstr("Z&lt;Q"));
  EXPECT_THAT(page, HasSubstr(">4200<"));
  EXPECT_THAT(page, HasSubstr("/runs/" + tag + ".rpl"));
  EXPECT_THAT(textOf(*httpGet(service.base() + "/table/1")), HasSubstr("Z&lt;Q"));
  EXPECT_THAT(textOf(*httpGet(service.base() + "/table/2")), Not(HasSubstr("Z&lt;Q")));
  std::string reason;
  // None of these paths may give a page. The last checks that a dot-dot segment does not reach
  // outside /v1/art.
  for (const char* missing : {"/table/5", "/table/1/x", "/runs/zz.rpl", "/runs/0123456789abcdef.rpl", "/v1/art",
                              "/v1/tiltmania", "/v1/release", "/v1/art/../x.png"}) {
    EXPECT_FALSE(httpGet(service.base() + missing, &reason)) << missing;
  }
}

TEST_F(ServiceTest, UnverifiedRunsAreKeptWithoutTheirRecordingAndNotShown) {
  NoReplayVerifier noReplay;
  LocalService service({}, store, noReplay);
  const auto answer = post(service.base(), sampleRun(77, "UNV").serialize());
  ASSERT_TRUE(answer);
  EXPECT_EQ(answer->status, 200);
  EXPECT_EQ(jsonField(answer->body, "status"), "stored unverified: this service cannot replay games yet");
  EXPECT_EQ(store.count(), 1);
  // The tag is still returned, but its recording is not served and its name stays off the
  // leaderboard.
  EXPECT_FALSE(httpGet(service.base() + "/runs/" + jsonField(answer->body, "tag") + ".rpl"));
  EXPECT_THAT(textOf(*httpGet(service.base() + "/")), Not(HasSubstr("UNV")));
}

// Many clients posting at once: every run stored once, repeats included.
void loadTest(RunStore& target, int runs, int clients) {
  AgreeingVerifier agreeing;
  LocalService service(withoutPostLimits(), target, agreeing);
  // next hands each index to exactly one thread. failures counts any post with no answer or a
  // status other than 200.
  std::atomic<int> next{0}, failures{0};
  std::vector<std::thread> threads;
  for (int c = 0; c < clients; ++c) {
    threads.emplace_back([&] {
      for (int i = next++; i < runs; i = next++) {
        // Every tenth post repeats an earlier run.
        const int run = i % 10 == 9 ? i - 5 : i;
        const auto answer = post(service.base(), sampleRun(static_cast<std::uint64_t>(run) + 1).serialize());
        if (!answer || answer->status != 200) ++failures;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(failures, 0);
  EXPECT_EQ(target.count(), runs - runs / 10);
}

TEST_F(ServiceTest, TwoThousandPostsFromEightClientsOnSqlite) { loadTest(store, 2000, 8); }

TEST(ServiceOnPostgres, FiveHundredPostsFromEightClients) {
  PostgresCluster cluster;
  // An empty conninfo means the cluster could not start; problem() says why.
  ASSERT_FALSE(cluster.conninfo().empty()) << cluster.problem();
  PostgresStore store(cluster.conninfo());
  loadTest(store, 500, 8);
  AgreeingVerifier agreeing;
  LocalService service({}, store, agreeing);
  // Index 499 reposts run 494 (score 495), so the top score on table 1 is 499, from index 498.
  EXPECT_THAT(textOf(*httpGet(service.base() + "/table/1")), HasSubstr(">499<"));  // run 500 is a repeat
}

TEST(ServiceProgram, StopsOnSigtermWithNothingLost) {
  TempDir storeFolder;
  ServerProcess server({"--store", storeFolder.path().string(), "--token-rate", "1000/1000", "--peer-rate", "1000/1000",
                        "--peer-connections", "1000"});
  ASSERT_TRUE(server.up());
  const std::string& base = server.base();
  // Four clients post until the service stops answering; SIGTERM comes in the middle.
  std::mutex mutex;
  std::vector<std::string> taken;
  std::atomic<int> next{0};
  std::vector<std::thread> clients;
  for (int c = 0; c < 4; ++c) {
    clients.emplace_back([&] {
      // A client stops at its first post without an answer, which is how it notices the service
      // has gone.
      for (int i = next++; i < 400; i = next++) {
        const auto answer = post(base, sampleRun(static_cast<std::uint64_t>(i) + 1).serialize());
        if (!answer) return;
        std::lock_guard lock(mutex);
        if (answer->status == 200) taken.push_back(jsonField(answer->body, "tag"));
      }
    });
  }
  while (next < 100) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  // stop() waits for the process to exit, so the store opened below is read only after the server
  // has finished writing.
  EXPECT_TRUE(server.stop());
  for (std::thread& t : clients) t.join();
  SqliteStore kept(storeFolder.path());
  // Leaves room for the few posts of the first hundred that were in flight or unanswered at the
  // stop.
  EXPECT_GE(taken.size(), 90u);
  // Every post was a run of its own: each one answered is a row (unverified, so without its recording).
  EXPECT_GE(kept.count(), static_cast<std::int64_t>(taken.size()));
}

TEST(ServiceProgram, TheSystemdUnitIsValid) {
  // The test is skipped, not failed, on machines without systemd-analyze.
  if (runCommand("command -v systemd-analyze >/dev/null") != 0) GTEST_SKIP() << "systemd-analyze is not installed";
  TempDir folder;
  const std::optional<Bytes> unit = readFile(sourceDir() / "server" / "tiltmania-server.service");
  ASSERT_TRUE(unit);
  std::string text(unit->begin(), unit->end());
  const std::string installed = "/usr/local/bin/tiltmania-server";
  // Every mention of the installed path is swapped for the built binary, because systemd-analyze
  // verify reports an ExecStart program that does not exist.
  for (std::size_t at; (at = text.find(installed)) != std::string::npos;)
    text.replace(at, installed.size(), (binaryDir() / "server" / "tiltmania-server").string());
  writeBytes(folder / "tiltmania-server.service", bytesOf(text));
  std::string output;
  EXPECT_EQ(runCommand("systemd-analyze verify " + shellQuote((folder / "tiltmania-server.service").string()) + " 2>&1",
                       &output),
            0);
  // Any printed warning fails the test, not only a nonzero exit.
  EXPECT_EQ(output, "");
}

TEST(ArtCatalogTest, APictureIsReadAgainOnlyWhenItChanges) {
  TempDir folder;
  const std::filesystem::path picture = folder / "ball.png";
  writeBytes(picture, bytesOf("first"));
  const auto written = std::filesystem::last_write_time(picture);
  ArtCatalog catalog(folder.path());
  const std::string first = catalog.describe("http://x");
  // Each picture is listed as its SHA-256, its size in bytes ("first" is 5), its name and its URL
  // under the given base.
  EXPECT_THAT(first, HasSubstr(sha256Hex(bytesOf("first")) + " 5 ball.png http://x/v1/art/ball.png"));
  // The same size and time: the digest known is kept, the file is not read.
  writeBytes(picture, bytesOf("other"));
  // Same size and the old time back, so the catalog's check sees no change and keeps the old
  // digest.
  std::filesystem::last_write_time(picture, written);
  EXPECT_EQ(catalog.describe("http://x"), first);
  std::filesystem::last_write_time(picture, written + std::chrono::seconds(1));
  EXPECT_THAT(catalog.describe("http://x"), HasSubstr(sha256Hex(bytesOf("other")) + " 5 ball.png"));
  std::filesystem::remove(picture);
  // With the folder empty, only the two header lines remain.
  EXPECT_EQ(catalog.describe("http://x"), "version 1\nformat 1\n");
}

TEST_F(ServiceTest, LeaderboardInABrowser) {
  LocalService service({}, store, verifier);
  const std::pair<const char*, std::uint64_t> runs[] = {{"ACE", 987654}, {"BOB", 123456}, {"CAT", 555}};
  // From three installations: the leaderboard shows one run of each.
  for (const auto& [name, score] : runs) {
    // ACE, BOB and CAT become tokens of 64 'a', 'b' and 'c', three separate installations.
    const std::string token(64, static_cast<char>(name[0] - 'A' + 'a'));
    ASSERT_EQ(post(service.base(), sampleRun(score, name).serialize(), token)->status, 200);
  }
  // Uses tokenA, the same token as ACE, yet both names are expected on the page below.
  ASSERT_EQ(post(service.base(), sampleRun(42, "TJ", 1).serialize())->status, 200);
  TempDir profile;
  // timeout ends a hung browser after 120 seconds, and the fresh profile folder keeps each run
  // free of earlier browser state.
  const std::string browser = "timeout 120 chromium --headless --no-sandbox --disable-gpu --disable-background-networking "
                              "--disable-component-update --disable-sync --no-first-run --user-data-dir=" +
                              shellQuote(profile.path().string()) + " ";
  std::string dom;
  ASSERT_EQ(runCommand(browser + "--dump-dom " + service.base() + "/ 2>/dev/null", &dom), 0) << "is chromium installed?";
  for (const char* seen : {"ACE", "987654", "BOB", "123456", "CAT", "555", "TJ", "42", "Carnival", "Turbo Jam"})
    EXPECT_THAT(dom, HasSubstr(seen));
  EXPECT_LT(dom.find("987654"), dom.find("123456"));  // best first
  // The screenshot is kept with the build as the test's artifact.
  const std::filesystem::path shot = binaryDir() / "test-artifacts" / "leaderboard.png";
  std::filesystem::create_directories(shot.parent_path());
  // Removing the old screenshot first means a browser that writes nothing cannot pass on a stale
  // file.
  std::filesystem::remove(shot);
  ASSERT_EQ(runCommand(browser + "--window-size=1200,900 --screenshot=" + shellQuote(shot.string()) + " " +
                       service.base() + "/ >/dev/null 2>&1"),
            0);
  const PngImage picture = readPng(shot);
  ASSERT_TRUE(picture.valid);
  // The width must match --window-size; the height is not checked.
  EXPECT_EQ(picture.width, 1200);
}

}  // namespace
}  // namespace lumen::test
