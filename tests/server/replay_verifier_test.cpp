// Posted runs checked by replaying them on the demo folder's tables: a game
// as recorded is verified and shown; one whose claim differs is kept but not
// shown, and its status says why.
#include "server/replay_verifier.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "online/http.h"
#include "online/online_fixtures.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "server/sqlite_store.h"
#include "support/test_support.h"
#include "tools/builders/demo_folder.h"

namespace lumen::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class ReplayVerifierTest : public ::testing::Test {
 protected:
  ReplayVerifierTest() {
    writeDemoFolder(demo.path());
    // A one-player game on the demo table, each ball served and drained.
    std::string script = "10 down f1\n11 up f1\n";
    for (int frame = 60; frame < 6000; frame += 600) {
      script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
    }
    HeadlessTable table(demoFile("TABLE1.PRG"), demoFile("TABLE1.MOD"), defaultStart(0, 42));
    table.start();
    table.run(parseKeyScript(script), 6000);
    game = table.recording();
  }
  TempDir demo;
  Recording game;
};

TEST_F(ReplayVerifierTest, OnlyAGameThatReplaysAsClaimedIsVerified) {
  ASSERT_EQ(game.games.size(), 1u);
  ReplayVerifier verifier(demo.path());
  const Verdict honest = verifier.verify(game);
  EXPECT_TRUE(honest.verified) << honest.status;
  EXPECT_EQ(honest.status, "verified");

  Recording higher = game;
  higher.games[0].scores[0][4] = 9;
  Recording later = game;
  later.games[0].frame += 1;
  Recording unplayed = game;
  unplayed.events.clear();  // no keys: no game starts
  Recording endless = game;
  endless.frames = ReplayVerifier::maxFrames + 1;
  Recording named = game;
  named.games[0].initials = {'A', 'B', 'C'};
  const struct {
    const Recording& run;
    std::string status;
  } refused[] = {
      {higher, "not verified: the replay scores "},
      {later, "not verified: the replayed game ends at frame " + std::to_string(game.games[0].frame) + ", the run claims"},
      {unplayed, "not verified: the replayed game does not end"},
      {endless, "not verified: the recording is longer than two hours"},
      {named, "not verified: the replayed game ends otherwise than the run claims"},
  };
  for (const auto& c : refused) {
    const Verdict verdict = verifier.verify(c.run);
    EXPECT_FALSE(verdict.verified) << c.status;
    EXPECT_THAT(verdict.status, HasSubstr(c.status));
  }
  EXPECT_THAT(verifier.verify(higher).status, HasSubstr(", the run claims 9"));
}

TEST_F(ReplayVerifierTest, TheLeaderboardShowsVerifiedRunsOnly) {
  TempDir storeFolder;
  SqliteStore store(storeFolder.path());
  ReplayVerifier verifier(demo.path());
  LocalService service({}, store, verifier);
  Recording forged = game;
  forged.games[0].scores[0] = {0, 0, 0, 0, 0, 7, 7, 7, 7, 7, 7, 7};
  forged.games[0].initials = {'F', 'A', 'K'};
  const auto post = [&](const Recording& run) {
    return httpPost(service.base() + "/v1/runs", run.serialize(),
                    {"Authorization: Bearer " + std::string(64, 'c'), "Content-Type: application/octet-stream"});
  };
  const auto honest = post(game);
  ASSERT_TRUE(honest);
  EXPECT_EQ(jsonField(honest->body, "status"), "verified");
  const auto refused = post(forged);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 200) << "kept, but not verified";
  EXPECT_THAT(jsonField(refused->body, "status"), HasSubstr("the run claims 7777777"));
  EXPECT_EQ(store.count(), 2);
  std::string score;
  for (const std::uint8_t digit : game.games[0].scores[0]) {
    if (!score.empty() || digit != 0) score += static_cast<char>('0' + digit);
  }
  const std::string page = textOf(*httpGet(service.base() + "/table/1"));
  EXPECT_THAT(page, HasSubstr(">" + score + "<"));
  EXPECT_THAT(page, Not(HasSubstr("7777777")));
  EXPECT_THAT(page, Not(HasSubstr("FAK")));
}

}  // namespace
}  // namespace lumen::test
