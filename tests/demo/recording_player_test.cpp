// Watching a recording of the demo table: going to any frame shows what
// playing straight to it shows, in any order of moves; pause, single steps
// and speeds keep the frames; the player taking over plays on as the
// recording did until the keys differ, and what is recorded from there is a
// continuation that replays bit for bit and is never sent online.
#include <gtest/gtest.h>

#include <map>
#include <string>

#include "data/sha256.h"
#include "online/online_scores.h"
#include "render/recording_player.h"
#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "replay/recorded_keys.h"
#include "support/test_support.h"
#include "tables/flow.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

constexpr double stepSeconds = 1.0 / 60.0;

// What a frame shows and holds: the table's data and the screen's picture.
struct Seen {
  std::string data;
  std::string picture;
  bool operator==(const Seen&) const = default;
};

Seen seen(TableScreen& screen) {
  const Bytes picture = screen.picture();
  return {sha256Hex(screen.table().dataSegment()), sha256Hex(picture)};
}

class WatchedRecording : public ::testing::Test {
 protected:
  // A one-player game of the demo table, recorded until it ended.
  static void SetUpTestSuite() {
    std::string script = "10 down f1\n11 up f1\n";
    for (int frame = 60; frame < 6000; frame += 600) {
      script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
    }
    HeadlessTable table(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), defaultStart(0, 1994));
    table.start();
    const auto events = parseKeyScript(script);
    while (!table.runner().gameFinished() && table.frames() < 20000) table.run(events, 1);
    recording_ = new Recording(table.recording());
  }
  static void TearDownTestSuite() {
    delete recording_;
    recording_ = nullptr;
  }

  static std::unique_ptr<TableScreen> screen() {
    auto made = std::make_unique<TableScreen>(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), *recording_);
    made->setPlayback(recording_);
    return made;
  }
  // Straight play of the recording, as the App played it before there was
  // anything to watch with: what each of `frames` shows.
  static std::map<std::uint32_t, Seen> straight(const std::vector<std::uint32_t>& frames) {
    auto played = screen();
    std::map<std::uint32_t, Seen> shown;
    std::size_t next = 0;
    for (std::uint32_t f = 0;; ++f) {
      if (std::find(frames.begin(), frames.end(), f) != frames.end()) shown[f] = seen(*played);
      if (shown.size() == frames.size()) return shown;
      deliverRecordedKeys(recording_->events, next, f, [&](int code, bool down) { played->key(code, down); });
      played->step();
      played->advanceMusic(stepSeconds);
    }
  }

  static Recording* recording_;
};

Recording* WatchedRecording::recording_ = nullptr;

TEST_F(WatchedRecording, SeekingShowsWhatStraightPlayShowsInAnyOrder) {
  const Recording& recording = *recording_;
  ASSERT_EQ(recording.games.size(), 1u);
  const std::uint32_t last = recording.frames;
  ASSERT_GT(last, 3 * RecordingPlayer::snapshotGap);
  const std::uint32_t gap = RecordingPlayer::snapshotGap;
  const std::vector<std::uint32_t> frames{0, 1, gap - 1, gap, gap + 1, 2 * gap + 7, last};
  const std::map<std::uint32_t, Seen> expected = straight(frames);

  const std::vector<std::vector<std::uint32_t>> orders{
      {0, 1, gap - 1, gap, gap + 1, 2 * gap + 7, last},  // forward, snapshots taken on the way
      {last, 2 * gap + 7, gap + 1, gap, gap - 1, 1, 0},  // back from the end
      {gap + 1, last, 1, gap, 0, 2 * gap + 7, gap - 1, gap + 1},
  };
  for (const auto& order : orders) {
    auto watched = screen();
    RecordingPlayer player(*watched, recording, true);
    for (const std::uint32_t f : order) {
      player.seek(f);
      EXPECT_EQ(player.frame(), f);
      EXPECT_EQ(seen(*watched), expected.at(f)) << "frame " << f << " of " << last;
    }
  }
}

TEST_F(WatchedRecording, PauseStepsAndSpeedsKeepTheFrames) {
  auto watched = screen();
  RecordingPlayer player(*watched, *recording_, true);
  player.togglePause();
  EXPECT_EQ(player.advance(), 0);
  EXPECT_EQ(player.frame(), 0u);
  player.stepFrame();
  EXPECT_EQ(player.frame(), 1u) << "one step, one frame";
  player.stepFrame();
  EXPECT_EQ(player.frame(), 2u);
  player.togglePause();

  // From a quarter to eight times the game's speed: 8 steps of the
  // player's time play 2, 4, 8, 16, 32 and 64 frames.
  for (int i = 0; i < 2; ++i) player.slower();
  EXPECT_EQ(player.speedText(), "QUARTER");
  player.slower();
  EXPECT_EQ(player.speed(), 0) << "a quarter is the slowest";
  std::uint32_t expectedFrame = 2;
  for (int speed = 0; speed < RecordingPlayer::speedCount; ++speed) {
    int played = 0;
    for (int step = 0; step < 8; ++step) played += player.advance();
    EXPECT_EQ(played, 2 << speed) << player.speedText();
    expectedFrame += static_cast<std::uint32_t>(played);
    if (speed + 1 < RecordingPlayer::speedCount) player.faster();
  }
  EXPECT_EQ(player.speedText(), "X8");
  player.faster();
  EXPECT_EQ(player.speedText(), "X8") << "eight times is the fastest";
  ASSERT_EQ(player.frame(), expectedFrame);
  EXPECT_EQ(seen(*watched), straight({expectedFrame}).at(expectedFrame)) << "only the pace changed";

  // The end of the recording stops the player there.
  while (!player.atEnd()) player.advance();
  EXPECT_EQ(player.frame(), recording_->frames);
  EXPECT_EQ(player.advance(), 0);
}

TEST_F(WatchedRecording, SnapshotsStayWithinTheirMemory) {
  auto watched = screen();
  TableScreen::Snapshot one;
  watched->save(one);
  // Room for three: the gap doubles until they fit.
  RecordingPlayer player(*watched, *recording_, true, 3 * one.bytes() + one.bytes() / 2);
  player.seek(recording_->frames);
  EXPECT_LE(player.snapshotBytes(), 3 * one.bytes() + one.bytes() / 2);
  ASSERT_GE(player.snapshotCount(), 2u);
  EXPECT_EQ(player.snapshotFrame(0), 0u);
  EXPECT_GT(player.snapshotFrame(1), RecordingPlayer::snapshotGap);
  const std::uint32_t f = player.snapshotFrame(1) + 3;
  player.seek(f);
  EXPECT_EQ(seen(*watched), straight({f}).at(f));
}

// The first key event after frame `from`: where the player's keys (none)
// first differ from the recording's.
std::uint32_t nextKeyFrame(const Recording& recording, std::uint32_t from) {
  for (const RecordingEvent& event : recording.events) {
    if (event.frame > from && event.kind != RecordingEvent::musicWord) return event.frame;
  }
  return recording.frames;
}

TEST_F(WatchedRecording, TakingOverPlaysOnAsTheRecordingUntilTheKeysDiffer) {
  const std::uint32_t from = RecordingPlayer::snapshotGap + 30;
  const std::uint32_t differ = nextKeyFrame(*recording_, from);
  ASSERT_GT(differ, from + 1);
  auto watched = screen();
  {
    RecordingPlayer player(*watched, *recording_, true);
    player.seek(recording_->frames);
    player.seek(from);  // back through a snapshot
  }
  watched->takeOver();
  while (watched->frames() < differ) {
    watched->step();
    watched->advanceMusic(stepSeconds);
  }
  EXPECT_EQ(seen(*watched), straight({differ}).at(differ));

  // The player's own keys to the end of the game; what is recorded is a
  // continuation of the recording, from its start.
  std::string script;
  for (std::uint32_t frame = differ + 5; frame < differ + 8000; frame += 500) {
    script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
  }
  const std::vector<RecordingEvent> keys = parseKeyScript(script);
  std::size_t next = 0;
  while (!watched->gameFinished() && watched->frames() < 40000) {
    deliverRecordedKeys(keys, next, watched->frames(), [&](int code, bool down) { watched->key(code, down); });
    watched->step();
    watched->advanceMusic(stepSeconds);
  }
  const Recording& continued = watched->recording();
  ASSERT_EQ(continued.games.size(), 1u);
  ASSERT_EQ(continued.takeOverFrame(), from);
  EXPECT_FALSE(recording_->takeOverFrame());
  EXPECT_EQ(continued.seed, recording_->seed);
  EXPECT_EQ(continued.highScores, recording_->highScores);
  const auto upTo = [&](const Recording& r) {
    std::vector<RecordingEvent> kept;
    for (const RecordingEvent& event : r.events) {
      if (event.frame < from || (event.frame == from && event.value != takeOverKey)) kept.push_back(event);
    }
    return kept;
  };
  EXPECT_EQ(upTo(continued), upTo(*recording_)) << "the recording's own events up to the take-over";

  // Saved and read back, it replays bit for bit.
  const std::optional<Recording> parsed = Recording::parse(continued.serialize());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(*parsed, continued);
  HeadlessTable replay(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), *parsed);
  replay.start();
  replay.play(*parsed);
  EXPECT_EQ(sha256Hex(replay.engine().dataSegment()), sha256Hex(watched->table().dataSegment()));
  EXPECT_EQ(replay.recording(), *parsed);

  // The outbox takes no continuation; a game of one's own goes in.
  test::TempDir dir;
  test::writeBytes(dir / "TILTMANIA-CARNIVAL-----1-20260101-0000.RPL", continued.serialize());
  test::writeBytes(dir / "TILTMANIA-CARNIVAL-----2-20260101-0000.RPL", recording_->serialize());
  OnlineScores scores(dir.path());
  scores.queue(dir / "TILTMANIA-CARNIVAL-----1-20260101-0000.RPL");
  scores.queue(dir / "TILTMANIA-CARNIVAL-----2-20260101-0000.RPL");
  EXPECT_FALSE(std::filesystem::exists(dir / "replays" / "outbox" / "TILTMANIA-CARNIVAL-----1-20260101-0000.RPL"));
  EXPECT_TRUE(std::filesystem::exists(dir / "replays" / "outbox" / "TILTMANIA-CARNIVAL-----2-20260101-0000.RPL"));
}

}  // namespace
}  // namespace lumen
