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
#include "replay/score_text.h"
#include "server/sqlite_store.h"
#include "support/test_support.h"
#include "tools/builders/demo_folder.h"

namespace lumen::test {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

// Each test gets a fresh demo folder and one recorded baseline game, which the cases copy and
// alter.
class ReplayVerifierTest : public ::testing::Test {
 protected:
  ReplayVerifierTest() {
    writeDemoFolder(demo.path());
    game = played(defaultStart(0, 42));
  }
  // A one-player game on the demo table, each ball served and drained,
  // after `typed` (letters typed before the game starts).
  Recording played(const Recording& start, std::string_view typed = "") {
    std::string script;
    int frame = 1;
    for (const char letter : typed) {
      // Only lowercase letters map correctly: 'a' gives 30 and 'b' gives 31.
      const int code = 30 + (letter - 'a');  // the key codes of a to z
      // Each letter is pressed on one frame and released on the next, so typing "slow" fills
      // frames 1 to 8.
      script += std::to_string(frame) + " down " + std::to_string(code) + "\n" + std::to_string(frame + 1) + " up " +
                std::to_string(code) + "\n";
      frame += 2;
    }
    // F1 is pressed ten frames after typing ends, at frame 11 when nothing is typed.
    script += std::to_string(frame + 10) + " down f1\n" + std::to_string(frame + 11) + " up f1\n";
    // The plunger is held for 60 frames every 300 frames, from frame 60 to 5700, which serves 20
    // times within the 6000 frames run below.
    for (frame = 60; frame < 6000; frame += 300) {
      script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
    }
    HeadlessTable table(demoFile("TABLE1.PRG"), demoFile("TABLE1.MOD"), start);
    table.start();
    table.run(parseKeyScript(script), 6000);
    return table.recording();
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
  // Scores are arrays of digits; one claimed digit is raised to 9.
  higher.games[0].scores[0][4] = 9;
  Recording later = game;
  later.games[0].frame += 1;
  Recording unplayed = game;
  // Without events the replay never ends a game, so nothing matches the claim.
  unplayed.events.clear();  // no keys: no game starts
  Recording endless = game;
  // One frame over the verifier's limit is refused before any replay.
  endless.frames = ReplayVerifier::maxFrames + 1;
  Recording named = game;
  // Only the initials differ, so the replay's end differs from the claim.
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
  // The status quotes the claimed score, including the forged digit.
  EXPECT_THAT(verifier.verify(higher).status, HasSubstr(", the run claims 9"));
}

TEST_F(ReplayVerifierTest, OnlyTheStartOfANewOnePlayerGameIsRanked) {
  ReplayVerifier verifier(demo.path());
  // Each case copies the baseline and applies one change to it.
  const auto forged = [&](auto change) {
    Recording run = game;
    change(run);
    return run;
  };
  const struct {
    Recording run;
    std::string status;
  } cases[] = {
      {forged([](Recording& r) { r.cheat = true; }), "not verified: the game starts with the cheat on"},
      {forged([](Recording& r) { r.slow = true; }), "not verified: the game starts in slow motion"},
      {forged([](Recording& r) { r.balls = 20; }), "not verified: the game starts with 20 balls, its settings give 5"},
      {forged([](Recording& r) { r.balls = 255; }), "not verified: the game starts with 255 balls, its settings give 5"},
      {forged([](Recording& r) { r.balls = 3; }), "not verified: the game starts with 3 balls, its settings give 5"},
      {forged([](Recording& r) { r.settings[0] = r.balls = 4; }), "not verified: the settings offer no game of 4 balls"},
      {forged([](Recording& r) { r.games[0].scores.push_back(r.games[0].scores[0]); }),
       "not verified: only one-player games are ranked"},
      {forged([](Recording& r) {
         // A release of the take-over key on frame 0 marks the game as continued from another
         // recording.
         r.events.insert(r.events.begin(), {0, RecordingEvent::keyReleased, takeOverKey});
       }),
       "not verified: the game was taken over from a recording"},
  };
  for (const auto& c : cases) {
    const Verdict verdict = verifier.verify(c.run);
    EXPECT_FALSE(verdict.verified) << c.status;
    EXPECT_EQ(verdict.status, c.status);
  }
  // Three balls is a setting the game offers.
  Recording three = defaultStart(0, 43);
  // The game is recorded afresh with three balls, so the run really starts with a count its
  // settings give.
  three.settings[0] = 3;
  const Recording threeBalls = played(three);
  ASSERT_EQ(threeBalls.balls, 3);
  ASSERT_EQ(threeBalls.games.size(), 1u);
  EXPECT_EQ(verifier.verify(threeBalls).status, "verified");
}

TEST_F(ReplayVerifierTest, AGameWithACodeTypedIsNotVerified) {
  ReplayVerifier verifier(demo.path());
  // The demo table's codes: BALLS gives five balls, SLOW the slow ball.
  Recording three = defaultStart(0, 44);
  three.settings[0] = 3;
  const struct {
    Recording start;
    std::string_view typed;
  } cases[] = {{three, "balls"}, {defaultStart(0, 45), "slow"}};
  for (const auto& c : cases) {
    const Recording run = played(c.start, c.typed);
    ASSERT_EQ(run.games.size(), 1u) << c.typed;
    const Verdict verdict = verifier.verify(run);
    EXPECT_FALSE(verdict.verified) << c.typed;
    EXPECT_EQ(verdict.status, "not verified: a cheat code was typed during the game") << c.typed;
  }
  // Letters that make no code change nothing.
  EXPECT_EQ(verifier.verify(played(defaultStart(0, 46), "bells")).status, "verified");
}

TEST_F(ReplayVerifierTest, MadeUpMusicStatesDoNotChangeTheReplay) {
  ReplayVerifier verifier(demo.path());
  Recording loud = game;
  // Before the recorded state of each frame, one with the music off,
  // another return position, the highest priority and more repeats than the
  // song has, none of which the module player can set.
  loud.events.clear();
  std::size_t next = 0;
  for (std::uint32_t frame = 0; frame < game.frames; ++frame) {
    // A made-up music word goes before each frame's recorded events. The inner loop then copies
    // that frame's original events in order.
    loud.events.push_back({frame, RecordingEvent::musicWord, 0xD5FF6080u});
    for (; next < game.events.size() && game.events[next].frame == frame; ++next) loud.events.push_back(game.events[next]);
  }
  // The replay ignores these words, so the run still verifies.
  EXPECT_EQ(verifier.verify(loud).status, "verified");
}

TEST_F(ReplayVerifierTest, TheLeaderboardShowsVerifiedRunsOnly) {
  TempDir storeFolder;
  SqliteStore store(storeFolder.path());
  ReplayVerifier verifier(demo.path());
  LocalService service({}, store, verifier);
  Recording forged = game;
  // A new seed makes it a different game, so it is stored rather than matched to the first post.
  forged.seed += 1;  // another game: the same one would be already stored
  // These digits read as 7777777 once leading zeros are dropped.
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
  // A refused run is still answered with 200 and kept, so both posts are stored.
  EXPECT_EQ(refused->status, 200) << "kept, but not verified";
  EXPECT_THAT(jsonField(refused->body, "status"), HasSubstr("the run claims 7777777"));
  EXPECT_EQ(store.count(), 2);
  std::string score;
  for (const std::uint8_t digit : game.games[0].scores[0]) {
    // Leading zeros are skipped to match the score as the page prints it.
    if (!score.empty() || digit != 0) score += static_cast<char>('0' + digit);
  }
  const std::string page = textOf(*httpGet(service.base() + "/table/1"));
  EXPECT_THAT(page, HasSubstr(">" + score + "<"));
  // Neither the forged score nor its initials reach the leaderboard page.
  EXPECT_THAT(page, Not(HasSubstr("7777777")));
  EXPECT_THAT(page, Not(HasSubstr("FAK")));
}

TEST_F(ReplayVerifierTest, VariantsOfOneGameAreOneRun) {
  TempDir storeFolder;
  SqliteStore store(storeFolder.path());
  ReplayVerifier verifier(demo.path());
  ServiceConfig config;
  config.limits.postsPerToken = {100, 100};  // one installation posts every variant
  LocalService service(config, store, verifier);
  const auto post = [&](const Bytes& run, char token = 'c') {
    return httpPost(service.base() + "/v1/runs", run,
                    {"Authorization: Bearer " + std::string(64, token), "Content-Type: application/octet-stream"});
  };
  const Bytes bytes = game.serialize();
  const auto first = post(bytes);
  ASSERT_TRUE(first);
  ASSERT_EQ(jsonField(first->body, "status"), "verified");
  // Every later post must return this same tag.
  const std::string tag = jsonField(first->body, "tag");

  // Copies the serialized baseline with one byte overwritten.
  const auto flipped = [&](std::size_t at, std::uint8_t value) {
    Bytes variant = bytes;
    variant[at] = value;
    return variant;
  };
  Recording afterTheEnd = game;
  afterTheEnd.frames += 300;
  // Adds 300 frames and a key press after the game has ended.
  afterTheEnd.events.push_back({game.frames + 5, RecordingEvent::keyPressed, 8});
  Recording claimed = game;
  claimed.games[0].scores[0][3] = 9;
  Recording named = game;
  named.highScores[3][12] = 'Q';
  // Each variant still parses and plays the same game, so the server matches it to the first run
  // rather than storing another.
  const std::vector<Bytes> variants = {
      flipped(18, 7),    // the place of the screen mode
      flipped(19, 200),  // music off, read as a bool
      flipped(20, 9),    // grey colours, read as a bool
      flipped(21, 1),    // the cheat flag
      flipped(22, 3),    // slow motion
      flipped(23, 20),   // balls
      flipped(24, 5),    // the view
      flipped(88, static_cast<std::uint8_t>(bytes[88] + 1)),  // frames
      afterTheEnd.serialize(),
      claimed.serialize(),
      named.serialize(),
  };
  for (const Bytes& variant : variants) {
    ASSERT_TRUE(Recording::parse(variant));
    const auto answer = post(variant);
    ASSERT_TRUE(answer);
    EXPECT_EQ(answer->status, 200);
    EXPECT_EQ(jsonField(answer->body, "status"), "already stored");
    EXPECT_EQ(jsonField(answer->body, "tag"), tag);
  }
  // The same bytes from another installation: a copy of someone's game.
  EXPECT_EQ(jsonField(post(bytes, 'd')->body, "status"), "already stored");
  EXPECT_EQ(store.count(), 1);
  const std::string score = scoreText(game.games[0].scores[0]);
  const std::string page = textOf(*httpGet(service.base() + "/table/1"));
  const std::size_t shown = page.find(">" + score + "<");
  ASSERT_NE(shown, std::string::npos);
  // Searching again past the first hit checks that the score appears exactly once.
  EXPECT_EQ(page.find(">" + score + "<", shown + 1), std::string::npos);
}

}  // namespace
}  // namespace lumen::test
