// Recordings of the demo table: a game recorded by the table runner, saved,
// read back and replayed (headless, and into a table screen as the App plays
// it), a game ended by a failing routine, and the owner's tool playing a
// recording written byte by byte by an independent writer.
#include <gtest/gtest.h>

#include <string>

#include "base/data_error.h"
#include "data/sha256.h"
#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "support/test_support.h"
#include "tables/flow.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// F1 starts a one-player game; the plunger is pulled every ten seconds, so
// each ball is served, runs down and drains. The last key comes long after
// the game has ended.
std::string gameScript() {
  std::string script = "10 down f1\n11 up f1\n";
  for (int frame = 60; frame < 6000; frame += 600) {
    script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
  }
  return script + "9000 down left\n";
}

class DemoRecording : public ::testing::Test {
 protected:
  std::unique_ptr<HeadlessTable> table(const Recording& start) const {
    auto made = std::make_unique<HeadlessTable>(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), start);
    made->start();
    return made;
  }
  // Plays the script until the first game ends; the table as it is then.
  std::unique_ptr<HeadlessTable> recordGame() const {
    auto played = table(defaultStart(0, 1994));
    const auto events = parseKeyScript(gameScript());
    while (!played->runner().gameFinished() && played->frames() < 20000) played->run(events, 1);
    return played;
  }
};

TEST_F(DemoRecording, AGameIsRecordedUntilItEndsAndReplaysBitForBit) {
  auto original = recordGame();
  const Recording& recording = original->recording();
  ASSERT_EQ(recording.games.size(), 1u) << "the game ends within " << original->frames() << " frames";
  const GameResult& game = recording.games[0];
  EXPECT_EQ(game.frame, original->frames());
  EXPECT_EQ(recording.frames, game.frame) << "the recording ends with its first game";
  EXPECT_FALSE(game.quit) << "every ball was played";
  ASSERT_EQ(game.scores.size(), 1u);
  std::string score;
  for (const std::uint8_t digit : game.scores[0]) {
    if (!score.empty() || digit != 0) score += static_cast<char>('0' + digit);
  }
  EXPECT_EQ(score, original->flow()->scoreText(1));
  EXPECT_NE(score, "") << "the balls scored on their way down";
  EXPECT_EQ(game.initials, (std::array<std::uint8_t, 3>{})) << "no high score, no name";

  // Keys after the end are not recorded, and the frame count stays.
  original->run(parseKeyScript(gameScript()), 200);
  EXPECT_EQ(recording.frames, game.frame);
  EXPECT_LE(recording.events.back().frame, game.frame);
  const std::string endData = sha256Hex(recordGame()->engine().dataSegment());

  const std::optional<Recording> parsed = Recording::parse(recording.serialize());
  ASSERT_TRUE(parsed);
  ASSERT_EQ(*parsed, recording);
  auto replay = table(*parsed);
  replay->play(*parsed);
  EXPECT_EQ(replay->frames(), parsed->frames);
  EXPECT_EQ(sha256Hex(replay->engine().dataSegment()), endData);
  EXPECT_EQ(replay->recording(), *parsed) << "the replay records the same keys, music and game";

  // A table screen fed the recording as the App feeds it ends the same way.
  TableScreen screen(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), *parsed);
  screen.setPlayback(&*parsed);
  std::size_t next = 0;
  for (std::uint32_t step = 0; step < parsed->frames; ++step) {
    for (; next < parsed->events.size() && parsed->events[next].frame == step; ++next) {
      const RecordingEvent& event = parsed->events[next];
      if (event.kind != RecordingEvent::musicWord) screen.key(static_cast<int>(event.value), event.kind == 0);
    }
    screen.step();
  }
  EXPECT_EQ(sha256Hex(screen.table().dataSegment()), endData);
  EXPECT_EQ(screen.recording().games, parsed->games);
}

// A routine that fails in the middle of a game ends it as quit, with the
// score it had; the recording stops there.
TEST_F(DemoRecording, AFailingRoutineEndsTheGameAsQuit) {
  auto played = table(defaultStart(0, 5));
  played->run(parseKeyScript("10 down f1\n11 up f1\n60 down plunger\n120 up plunger\n"), 400);
  ASSERT_TRUE(played->flow()->inGame());
  Engine& engine = played->engine();
  for (std::uint32_t offset = 0; offset < 0x10000; ++offset) {
    if (engine.isBound(static_cast<std::uint16_t>(offset))) {
      engine.bindOwn(static_cast<std::uint16_t>(offset), [] { throw DataError("table 1: the routine at 0004 is not written yet"); });
    }
  }
  played->run({}, 5);
  EXPECT_TRUE(played->runner().ended());
  ASSERT_EQ(played->recording().games.size(), 1u);
  const GameResult& game = played->recording().games[0];
  EXPECT_TRUE(game.quit);
  EXPECT_EQ(game.frame, 401u);
  EXPECT_EQ(game.scores.size(), 1u);
  EXPECT_EQ(played->recording().frames, 401u);
}

int runTool(const std::string& arguments, std::string* out) {
  return test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) + " " + arguments +
                              " 2>/dev/null",
                          out);
}

// The format written by a script of its own, as another program would
// write it, with the script's keys and no game: the tool plays it and ends
// with the game and the table that the same keys give the scripted runner.
TEST_F(DemoRecording, TheToolPlaysARecordingWrittenByAnotherProgram) {
  test::TempDir dir;
  test::writeDemoFolder(dir.path());
  const std::string writer = R"(
import struct, sys
keys = [(10, 0, 14), (11, 1, 14), (60, 0, 8), (120, 1, 8), (660, 0, 8), (720, 1, 8), (1260, 0, 8), (1320, 1, 8),
        (1860, 0, 8), (1920, 1, 8), (2460, 0, 8), (2520, 1, 8)]
out = b"TMRP" + struct.pack("<HBQ", 3, 0, 1994) + bytes([5, 1, 1, 0, 0, 0, 0, 0, 0])
out += struct.pack("<HH", 0xFFFF, 0)
for digits, name in ((50000000, b"LMN"), (25000000, b"TLT"), (10000000, b"PIN"), (5000000, b"BAL")):
    out += bytes(int(c) for c in "%012d" % digits) + name
out += struct.pack("<II", 4000, len(keys))
previous = 0
for frame, kind, key in keys:
    delta = frame - previous
    previous = frame
    while delta >= 0x80:
        out += bytes([delta & 0x7F | 0x80])
        delta >>= 7
    out += bytes([delta, kind, key])
out += struct.pack("<I", 0)
open(sys.argv[1], "wb").write(out)
)";
  test::writeBytes(dir / "writer.py", Bytes(writer.begin(), writer.end()));
  ASSERT_EQ(test::runCommand("python3 " + test::shellQuote((dir / "writer.py").string()) + " " +
                             test::shellQuote((dir / "other.rpl").string())),
            0);
  std::string script;
  for (const char* line : {"10 down f1", "11 up f1"}) script += std::string(line) + "\n";
  for (int frame = 60; frame < 2600; frame += 600) {
    script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
  }
  test::writeBytes(dir / "keys", Bytes(script.begin(), script.end()));
  const std::string demo = " --data " + test::shellQuote(dir.path().string());
  std::string played, scripted;
  ASSERT_EQ(runTool("run --recording " + test::shellQuote((dir / "other.rpl").string()) + demo, &played), 0);
  ASSERT_EQ(runTool("run" + demo + " --seed 1994 --frames 4000 --keys " + test::shellQuote((dir / "keys").string()) +
                        " --record " + test::shellQuote((dir / "mine.rpl").string()),
                    &scripted),
            0);
  const auto field = [](const std::string& json, const std::string& name) {
    const auto at = json.find("\"" + name + "\": ");
    return at == std::string::npos ? std::string() : json.substr(at, json.find_first_of(",}", at) - at);
  };
  EXPECT_EQ(field(played, "data_sha256"), field(scripted, "data_sha256")) << played << "\n" << scripted;
  EXPECT_EQ(field(played, "scores"), field(scripted, "scores"));
  EXPECT_NE(played.find("\"result\": {\"frame\":"), std::string::npos) << "the keys play a whole game: " << played;
  EXPECT_NE(played.find("\"matches\": false"), std::string::npos) << "the file claims no game";

  // The runner's own recording of the same keys claims the game, and
  // played back it ends as it claims.
  const std::optional<Recording> mine = loadRecording(dir / "mine.rpl");
  ASSERT_TRUE(mine);
  ASSERT_EQ(mine->games.size(), 1u);
  std::string again;
  ASSERT_EQ(runTool("run --recording " + test::shellQuote((dir / "mine.rpl").string()) + demo, &again), 0);
  EXPECT_NE(again.find("\"matches\": true"), std::string::npos) << again;
  EXPECT_NE(again.find("\"frame\":" + std::to_string(mine->games[0].frame)), std::string::npos) << again;
}

}  // namespace
}  // namespace lumen
