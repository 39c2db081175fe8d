// Recordings in the game's window on the test display: a game recorded from
// keys sent to the X server, saved, and replayed by the game and by the
// owner's tool to the same end; recordings that cannot be played skipped in
// turn; and recordings filmed through ffmpeg.
#include <gtest/gtest.h>

#include <regex>
#include <thread>

#include "base/files.h"
#include "replay/recording.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

// Launches the demo game in a window on the test display and runs the command-line tool beside it,
// using the home_ and demo_ folders of DemoGameWindow.
class RecordingWindow : public test::DemoGameWindow {
 protected:
  std::string game(const std::string& arguments, const std::string& environment = "") const {
    // The fixed flags go first, so a test's own arguments and recording paths follow them. The
    // environment is passed through, which lets the ffmpeg test narrow PATH.
    return DemoGameWindow::game("--no-hd --no-crt " + arguments, environment);
  }

  // Runs tiltmania-tool from the build folder with stderr dropped and returns its stdout. A
  // nonzero exit is only a non-fatal failure tagged with the arguments, so the caller still gets
  // whatever was printed.
  std::string tool(const std::string& arguments) const {
    std::string out;
    EXPECT_EQ(test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) + " " + arguments +
                                   " 2>/dev/null",
                               &out),
              0)
        << arguments;
    return out;
  }

  // A recording of the scripted game of `frames` steps from `seed`.
  std::filesystem::path scripted(const std::string& name, int seed, int frames) const {
    // F1 is pressed at frame 10 and released at 11. The plunger is then pulled at frames 60, 660
    // and so on up to 5460, each pull held for 60 frames, so a recording shorter than that just
    // has fewer pulls.
    std::string script = "10 down f1\n11 up f1\n";
    for (int frame = 60; frame < 6000; frame += 600) {
      script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
    }
    // The same keys file is rewritten on every call, so recordings made in turn never share a
    // half-written file.
    test::writeBytes(home_ / "keys", Bytes(script.begin(), script.end()));
    const auto path = home_ / name;
    tool("run --data " + test::shellQuote(demo_.path().string()) + " --seed " + std::to_string(seed) + " --frames " +
         std::to_string(frames) + " --keys " + test::shellQuote((home_ / "keys").string()) + " --record " +
         test::shellQuote(path.string()));
    return path;
  }

  // Returns the text from the quoted name up to, but not including, the next ',' or '}'. The key
  // is kept, for example "\"matches\": true". The result is empty when the name is absent.
  static std::string field(const std::string& json, const std::string& name) {
    const auto at = json.find("\"" + name + "\": ");
    return at == std::string::npos ? std::string() : json.substr(at, json.find_first_of(",}", at) - at);
  }
};

TEST_F(RecordingWindow, AGamePlayedInTheWindowIsSavedAndReplaysToTheSameEnd) {
  std::filesystem::path saved;
  {
    test::RunningProgram run(game("--table 1 --scale 1"));
    const auto window = test::waitForWindow("Tiltmania: Lumen!", 20s);
    ASSERT_TRUE(window) << run.log();
    // Keys are sent only after the table has opened, so F1 reaches the table rather than a screen
    // before it.
    ASSERT_TRUE(run.waitForLog("opened table 1", 20s)) << run.log();
    test::pressKey(*window, "F1");
    std::this_thread::sleep_for(1s);
    // Down is held for a whole second with xdotool keydown and keyup, not pressed once.
    ASSERT_EQ(test::runCommand("xdotool keydown Down && sleep 1 && xdotool keyup Down"), 0);
    std::this_thread::sleep_for(2s);
    test::pressKey(*window, "Shift_L");
    std::this_thread::sleep_for(1s);
    // Pause, ask to quit, and yes: the game ends before its last ball.
    for (const char* key : {"p", "Escape", "y"}) {
      test::pressKey(*window, key);
      std::this_thread::sleep_for(300ms);
    }
    ASSERT_TRUE(run.waitForLog("recorded: ", 20s)) << run.log();
    std::smatch match;
    const std::string log = run.log();
    // The capture takes the saved path up to ".RPL" at the end of its log line.
    ASSERT_TRUE(std::regex_search(log, match, std::regex("recorded: ([^\n]+\\.RPL)\n"))) << log;
    saved = match[1].str();
    run.terminate();
    EXPECT_EQ(run.waitForExit(20s), 0) << run.log();
  }
  // The game writes into a folder named replays, with a file name that begins with the table's
  // name.
  EXPECT_EQ(saved.parent_path().filename(), "replays");
  EXPECT_NE(saved.filename().string().find("TILTMANIA-CARNIVAL----"), std::string::npos) << saved;
  const std::optional<Recording> recording = loadRecording(saved);
  ASSERT_TRUE(recording);
  ASSERT_EQ(recording->games.size(), 1u);
  // Quitting through Escape and y marks the game as quit, and the recording's frame count is the
  // frame at which that game ended.
  EXPECT_TRUE(recording->games[0].quit);
  EXPECT_EQ(recording->frames, recording->games[0].frame);
  EXPECT_GT(recording->events.size(), 6u) << "the keys and the music were recorded";

  const std::string headless = tool("run --recording " + test::shellQuote(saved.string()) + " --data " +
                                    test::shellQuote(demo_.path().string()));
  // "matches" is true only when the tool's headless replay ends with the game the file claims.
  EXPECT_EQ(field(headless, "matches"), "\"matches\": true") << headless;
  const std::string digest = field(headless, "data_sha256");
  // The value is a quoted 64-character hex digest. With the 16 characters of the quoted key,
  // colon, space and opening quote in front, substr(16, 64) below yields the bare hex.
  ASSERT_EQ(digest.size(), std::string("\"data_sha256\": \"\"").size() + 64) << headless;

  test::RunningProgram replay(game("--verbose --scale 1 " + test::shellQuote(saved.string())));
  ASSERT_TRUE(replay.waitForLog("the recording is over; the table is yours", 60s)) << replay.log();
  const std::string log = replay.log();
  EXPECT_NE(log.find("[info ] playing " + saved.string()), std::string::npos) << log;
  // The game in the window must log the same data digest that the headless tool computed, which
  // ties the two replays to one end state.
  EXPECT_NE(log.find("steps of the recording; the table's data " + digest.substr(16, 64) + "; its game ends as recorded"),
            std::string::npos)
      << log << "\n" << headless;
  replay.terminate();
  EXPECT_EQ(replay.waitForExit(20s), 0);
  // Nothing of a replayed game is saved again.
  std::size_t recordings = 0;
  // Every file under home_ with the extension .RPL is counted. Only the game played in the first
  // run may be there, so the replay saved nothing.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(home_.path())) {
    recordings += entry.path().extension() == ".RPL";
  }
  EXPECT_EQ(recordings, 1u);
}

// A recording watched in the window, steered by keys sent to the X server:
// paused, stepped, sped up, moved to a tenth and back, then taken over and
// played to a quick end, which is saved as a continuation of it.
TEST_F(RecordingWindow, KeysPauseSeekAndTakeOverARecording) {
  const auto watched = scripted("watched.rpl", 1, 3000);
  const std::optional<Recording> source = loadRecording(watched);
  ASSERT_TRUE(source);
  // half is checked to be above 600 first, because half - 600 is unsigned and would wrap
  // otherwise. For example, 3000 frames give a half of 1500 and a back of 900.
  const std::uint32_t half = source->frames / 2;
  ASSERT_GT(half, 600u);
  const std::string back = std::to_string(half - 600);
  test::RunningProgram run(game("--verbose --scale 1 " + test::shellQuote(watched.string())));
  const auto window = test::waitForWindow("Tiltmania: Lumen!", 20s);
  ASSERT_TRUE(window) << run.log();
  ASSERT_TRUE(run.waitForLog("[info ] playing ", 20s)) << run.log();
  test::pressKey(*window, "space");
  // Space pauses, and the log line gives the frame the pause landed on, which the steps below
  // count from.
  ASSERT_TRUE(run.waitForLog(", paused, speed X1", 20s)) << run.log();
  std::smatch match;
  std::string log = run.log();
  ASSERT_TRUE(std::regex_search(log, match, std::regex("recording at frame (\\d+), paused"))) << log;
  const int pausedAt = std::stoi(match[1].str());
  const auto sendAndWait = [&](const char* key, const std::string& line) {
    test::pressKey(*window, key);
    return run.waitForLog(line, 20s);
  };
  // Period steps one frame while paused, and plus doubles the speed. Neither ends the pause.
  ASSERT_TRUE(sendAndWait("period", "recording at frame " + std::to_string(pausedAt + 1) + ", paused, speed X1"))
      << run.log();
  ASSERT_TRUE(sendAndWait("plus", "recording at frame " + std::to_string(pausedAt + 1) + ", paused, speed X2"))
      << run.log();
  // The key 5 goes to half the recording's frames and Left goes 600 frames back from there. Both
  // keep the pause and the speed, as the expected lines show.
  ASSERT_TRUE(sendAndWait("5", "recording at frame " + std::to_string(half) + ", paused, speed X2")) << run.log();
  ASSERT_TRUE(sendAndWait("Left", "recording at frame " + back + ", paused, speed X2")) << run.log();
  // After t the keys are the player's, and the quit that follows ends a game recorded as a
  // continuation from the frame back.
  ASSERT_TRUE(sendAndWait("t", "took over the recording at frame " + back)) << run.log();
  // Pause, ask to quit, and yes: the game ends, the player's own from there.
  for (const char* key : {"p", "Escape", "y"}) {
    test::pressKey(*window, key);
    std::this_thread::sleep_for(300ms);
  }
  ASSERT_TRUE(run.waitForLog("recorded: ", 20s)) << run.log();
  log = run.log();
  ASSERT_TRUE(std::regex_search(log, match, std::regex("recorded: ([^\n]+\\.RPL)\n"))) << log;
  run.terminate();
  EXPECT_EQ(run.waitForExit(20s), 0) << run.log();
  const std::optional<Recording> continued = loadRecording(match[1].str());
  ASSERT_TRUE(continued);
  EXPECT_EQ(continued->takeOverFrame(), half - 600);
  EXPECT_EQ(continued->seed, source->seed);
  ASSERT_EQ(continued->games.size(), 1u);
  EXPECT_TRUE(continued->games[0].quit);
}

// Recordings that cannot be played are skipped with their line, in turn:
// cut short, of another version, of a table whose program is damaged; the
// next one plays, and after the last (broken too) the table is the player's.
TEST_F(RecordingWindow, RecordingsThatCannotBePlayedAreSkipped) {
  const auto good = scripted("good.rpl", 3, 120);
  Bytes bytes = test::readBytes(good);
  // Dropping the last three bytes leaves a file that is cut short.
  Bytes cut(bytes.begin(), bytes.end() - 3);
  test::writeBytes(home_ / "cut.rpl", cut);
  Bytes version = bytes;
  // Byte 4 is the low byte of the little-endian version, 3 in the layout the Python writer in
  // recording_test.cpp builds. Setting it to 2 gives another version.
  version[4] = 2;
  test::writeBytes(home_ / "version.rpl", version);
  Bytes table2 = bytes;
  // Byte 6 is written as 0 for these table 1 recordings. Setting it to 1 points the copy at table
  // 2, whose program is then cut to 64 bytes in the demo folder.
  table2[6] = 1;
  test::writeBytes(home_ / "table2.rpl", table2);
  std::filesystem::resize_file(demo_ / "TABLE2.PRG", 64);
  // The last file is a second cut copy, so the list also ends on a recording that cannot be
  // played.
  test::writeBytes(home_ / "last.rpl", cut);
  std::string names;
  for (const char* name : {"cut.rpl", "version.rpl", "table2.rpl", "good.rpl", "last.rpl"}) {
    names += " " + test::shellQuote((home_ / name).string());
  }
  test::RunningProgram run(game("--scale 1" + names));
  ASSERT_TRUE(run.waitForLog("the recording is over; the table is yours", 60s)) << run.log();
  const std::string log = run.log();
  // Each search starts where the previous line was found, so the lines must appear in this order
  // and not merely somewhere in the log.
  std::size_t at = 0;
  for (const std::string& line : {"[error] not a recording this version can play: " + (home_ / "cut.rpl").string(),
                                 "[error] not a recording this version can play: " + (home_ / "version.rpl").string(),
                                 "[error] not a recording this version can play: " + (home_ / "table2.rpl").string(),
                                 "[info ] playing " + good.string(),
                                 "[error] not a recording this version can play: " + (home_ / "last.rpl").string(),
                                 std::string("[info ] the recording is over; the table is yours")}) {
    at = log.find(line, at);
    ASSERT_NE(at, std::string::npos) << line << "\n" << log;
  }
  run.terminate();
  EXPECT_EQ(run.waitForExit(20s), 0) << run.log();
}

// Two recordings and a short one filmed at scale 3: one silent H.264 clip of
// 540 pictures at 60 a second for each long one, numbered in turn.
TEST_F(RecordingWindow, FilmsRecordingsIntoClips) {
  // The 600-frame recording is too short to give a clip, so only first and second are filmed, as
  // clip1 and clip2.
  const auto shortOne = scripted("short.rpl", 1, 600);
  const auto first = scripted("first.rpl", 1, 3000);
  const auto second = scripted("second.rpl", 2, 3000);
  const auto out = home_ / "out";
  test::RunningProgram run(game("--scale 3 --video " + test::shellQuote(out.string()) + " " +
                                test::shellQuote(shortOne.string()) + " " + test::shellQuote(first.string()) + " " +
                                test::shellQuote(second.string())));
  // The game exits by itself once the last recording is filmed. Its exit code is the test's first
  // check.
  ASSERT_EQ(run.waitForExit(300s), 0) << run.log();
  EXPECT_FALSE(std::filesystem::exists(out / "clip3.mp4"));
  for (const char* clip : {"clip1.mp4", "clip2.mp4"}) {
    std::string probe;
    ASSERT_EQ(test::runCommand("ffprobe -v error -show_entries stream=codec_type,codec_name,width,height,r_frame_rate,"
                               "nb_read_frames -count_frames -of compact=p=0:nk=0 " +
                                   test::shellQuote((out / clip).string()),
                               &probe),
              0)
        << clip << "\n" << run.log();
    // ffprobe's compact form with p=0 prints key=value pairs joined by '|' without a section name.
    // 960 by 720 is 320 by 240 at scale 3, and 540 pictures at 60 a second is nine seconds.
    EXPECT_EQ(probe, "codec_name=h264|codec_type=video|width=960|height=720|r_frame_rate=60/1|nb_read_frames=540\n")
        << clip;
  }
  EXPECT_NE(run.log().find("[info ] filming " + (out / "clip2.mp4").string()), std::string::npos) << run.log();
}

TEST_F(RecordingWindow, WithoutFfmpegNothingIsFilmed) {
  const auto recording = scripted("one.rpl", 1, 120);
  // PATH points to a folder that does not exist, so ffmpeg cannot be found, and the game must stop
  // with exit code 1 and log why.
  test::RunningProgram run(game("--scale 1 --video-from 0 --video " + test::shellQuote((home_ / "out").string()) +
                                    " " + test::shellQuote(recording.string()),
                                "PATH=" + test::shellQuote((home_ / "nowhere").string())));
  EXPECT_EQ(run.waitForExit(60s), 1) << run.log();
  EXPECT_NE(run.log().find("[error] cannot start ffmpeg to film"), std::string::npos) << run.log();
}

}  // namespace
}  // namespace lumen
