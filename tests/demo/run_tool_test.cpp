// tiltmania-tool run, as an owner runs it.
#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "base/files.h"
#include "data/settings.h"
#include "support/test_support.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

// Runs the built tiltmania-tool with "run" and the given arguments through the shell, with stdout
// captured into out and stderr sent to a file in a fresh temporary folder. It returns the status
// that runCommand reports. The tests expect 0 for a good run, 1 when a file cannot be read or
// found, and 2 when the arguments are refused.
int runTool(const std::string& arguments, std::string* out, std::string* errors = nullptr) {
  test::TempDir dir;
  const std::filesystem::path errorFile = dir / "errors";
  // Cleared first so a run that prints nothing never leaves the previous run's text for the caller
  // to check.
  out->clear();
  const int status = test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) + " run " +
                                          arguments + " 2>" + test::shellQuote(errorFile.string()),
                                      out);
  // The error file is read back only when the caller asked for it, so callers that pass no errors
  // pointer skip the read.
  if (errors) {
    const Bytes text = test::readBytes(errorFile);
    errors->assign(text.begin(), text.end());
  }
  return status;
}

// Each test gets its own temporary folder, filled with the demo game files before the test body
// runs, so tests that delete or add files there cannot affect one another.
class RunToolTest : public ::testing::Test {
 protected:
  RunToolTest() { test::writeDemoFolder(dir.path()); }
  // Begins with a space so it can be appended straight after other arguments, or put first on a
  // command line.
  std::string demo() const { return " --data " + test::shellQuote(dir.path().string()); }
  test::TempDir dir;
  std::string out, errors;
};

TEST_F(RunToolTest, RefusesArgumentsItCannotUse) {
  // Each pair is a command line and a piece of the message it must produce. Besides bad values,
  // this covers a folder and a program given together and a seed one past the largest 64-bit value
  // (2^64). The last case gives no demo folder, so the second positional argument is the one
  // refused.
  const std::pair<std::string, std::string> cases[] = {
      {"", "give either a PROGRAM or --data FOLDER"},
      {demo() + " " + test::shellQuote((dir / "TABLE1.PRG").string()), "give either a PROGRAM or --data FOLDER"},
      {demo() + " --table 0", "--table takes 1, 2, 3 or 4"},
      {demo() + " --table 5", "--table takes 1, 2, 3 or 4"},
      {demo() + " --table two", "--table takes 1, 2, 3 or 4"},
      {demo() + " --frames -1", "--frames takes a whole number"},
      {demo() + " --frames 10x", "--frames takes a whole number"},
      {demo() + " --seed 18446744073709551616", "--seed takes a whole number"},
      {demo() + " --speed 2", "unknown option --speed"},
      {demo() + " --settings 4", "--settings takes the balls a game: 3 or 5"},
      {demo() + " --keys", "--keys needs a value"},
      {"A.PRG B.PRG", "unexpected argument B.PRG"},
  };
  // Every refusal must exit with 2, name its reason, print the usage line, and write nothing to
  // stdout.
  for (const auto& [arguments, message] : cases) {
    EXPECT_EQ(runTool(arguments, &out, &errors), 2) << arguments;
    EXPECT_NE(errors.find(message), std::string::npos) << arguments << ": " << errors;
    EXPECT_NE(errors.find("usage: tiltmania-tool run"), std::string::npos) << errors;
    EXPECT_TRUE(out.empty()) << out;
  }
}

TEST_F(RunToolTest, AMalformedKeyScriptIsRefusedWithItsLine) {
  test::writeBytes(dir / "keys.txt", {'0', ' ', 'd', 'o', 'w', 'n', ' ', 'f', '1', '\n', '5', ' ', 'u', 'p', '\n'});
  EXPECT_EQ(runTool(demo() + " --keys " + test::shellQuote((dir / "keys.txt").string()), &out, &errors), 2);
  EXPECT_NE(errors.find("keys.txt: line 2: expected FRAME down|up KEY"), std::string::npos) << errors;
  // A script that cannot be read exits with 1, not the 2 of a refused argument.
  EXPECT_EQ(runTool(demo() + " --keys " + test::shellQuote((dir / "none.txt").string()), &out, &errors), 1);
  EXPECT_NE(errors.find("cannot read "), std::string::npos) << errors;
}

TEST_F(RunToolTest, FindsTheTablesFilesAsTheGameDoes) {
  // A program named alone plays with the music of its table beside it.
  test::TempDir lone;
  // The lone folder holds only a lower-case table1.prg, yet the error names the upper-case
  // TABLE1.MOD looked for beside it.
  test::writeBytes(lone / "table1.prg", test::carnivalForFrames().build());
  EXPECT_EQ(runTool(test::shellQuote((lone / "table1.prg").string()), &out, &errors), 1);
  EXPECT_NE(errors.find("missing game file TABLE1.MOD in "), std::string::npos) << errors;
  // A folder must hold all the game's files.
  std::filesystem::remove(dir / "INTRO.MOD");
  // Without INTRO.MOD the whole folder is refused, even though table 1's own files are all there.
  EXPECT_EQ(runTool(demo(), &out, &errors), 1);
  EXPECT_NE(errors.find("missing game file INTRO.MOD in "), std::string::npos) << errors;
}

TEST_F(RunToolTest, PlaysTheDemoTableTheSameWayTwice) {
  const std::string script = "# a game, the ball launched\n10 down f1\n11 up f1\n60 down plunger\n120 up plunger\n";
  test::writeBytes(dir / "keys.txt", Bytes(script.begin(), script.end()));
  const std::string arguments = demo() + " --frames 900 --seed 5 --keys " +
                                test::shellQuote((dir / "keys.txt").string()) + " --dump " +
                                test::shellQuote((dir / "data.bin").string());
  ASSERT_EQ(runTool(arguments, &out, &errors), 0) << errors;
  // rfind with position 0 matches only at the start, so this checks that the JSON begins with the
  // table, seed and frame count in this order.
  EXPECT_EQ(out.rfind("{\"table\": 1, \"seed\": 5, \"frames\": 900, ", 0), 0u) << out;
  EXPECT_NE(out.find("\"ball\": {\"x\": "), std::string::npos) << out;
  // The dump is a full 64 KiB data segment.
  EXPECT_EQ(test::readBytes(dir / "data.bin").size(), 65536u);
  const std::string first = out;
  ASSERT_EQ(runTool(arguments, &out, &errors), 0) << errors;
  EXPECT_EQ(out, first);
  ASSERT_EQ(runTool(arguments + " --seed 6", &out, &errors), 0) << errors;
  // Compares everything from "data_sha256" to the end, so the digest and the fields after it must
  // change when only the seed changes.
  EXPECT_NE(out.substr(out.find("\"data_sha256\"")), first.substr(first.find("\"data_sha256\""))) << "the seed counts";
}

// A frame of a recording, gone to as a watching player goes there, is the
// frame the scripted run that made the recording shows after as many frames.
TEST_F(RunToolTest, ShowsAFrameOfARecordingAsTheRunThatMadeIt) {
  std::string script = "10 down f1\n11 up f1\n";
  // The plunger goes down at frames 60, 660 and 1260 and is held 60 frames each time.
  for (int frame = 60; frame < 1500; frame += 600) {
    script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
  }
  test::writeBytes(dir / "keys.txt", Bytes(script.begin(), script.end()));
  const std::string keys = " --seed 7 --keys " + test::shellQuote((dir / "keys.txt").string());
  const std::string recording = test::shellQuote((dir / "made.rpl").string());
  ASSERT_EQ(runTool(demo() + keys + " --frames 1500 --record " + recording, &out, &errors), 0) << errors;
  const auto digest = [](const std::string& json) { return json.substr(json.find("\"data_sha256\"")); };
  // Frames 0 and 1 are the start, 601 falls in the middle of the second launch, and 1500 is the
  // recording's last frame.
  for (const std::uint32_t frame : {0u, 1u, 601u, 1500u}) {
    const std::string png = test::shellQuote((dir / "seek.png").string());
    const std::string scriptedPng = test::shellQuote((dir / "scripted.png").string());
    // Goes to the frame within the recording, with no key script, and writes the high-resolution
    // picture there.
    ASSERT_EQ(runTool("--recording " + recording + demo() + " --res high --frames " + std::to_string(frame) +
                          " --picture " + png,
                      &out, &errors),
              0)
        << errors;
    const std::string seeked = out;
    ASSERT_EQ(runTool(demo() + keys + " --res high --frames " + std::to_string(frame) + " --picture " + scriptedPng,
                      &out, &errors),
              0)
        << errors;
    // The first 80 characters hold the 16 of "\"data_sha256\": \"" plus the 64 hex digits, so only
    // the digest is compared and later fields are left out.
    EXPECT_EQ(digest(seeked).substr(0, 80), digest(out).substr(0, 80)) << "frame " << frame;
    // The two pictures must match byte for byte, not just in their digests.
    EXPECT_EQ(test::readBytes(dir / "seek.png"), test::readBytes(dir / "scripted.png")) << "frame " << frame;
  }
}

TEST_F(RunToolTest, WritesTheScreensPictureInEachMode) {
  // The frame of the screen mode: 320 wide, 240, 350 or 609 high.
  const struct {
    const char* res;
    std::uint8_t high, low;
  } cases[] = {{"normal", 0, 240}, {"high", 1, 94}, {"full", 2, 97}, {"tall", 2, 97}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.res);
    const std::string png = (dir / "table.png").string();
    // Removed first so a run that writes no picture cannot pass on the previous mode's file.
    std::filesystem::remove(png);
    ASSERT_EQ(runTool(demo() + " --frames 1 --res " + c.res + " --picture " + test::shellQuote(png), &out, &errors), 0)
        << errors;
    const Bytes file = test::readBytes(png);
    ASSERT_GT(file.size(), 24u);
    // In a PNG, bytes 16 to 23 hold the image width and height as big-endian 32-bit numbers. Width
    // 0,0,1,64 is 320. Height 1,94 is 256+94 = 350, and 2,97 is 512+97 = 609.
    EXPECT_EQ(Bytes(file.begin() + 16, file.begin() + 24), (Bytes{0, 0, 1, 64, 0, 0, c.high, c.low}));
  }
}

// The value of a field of the run's JSON, as printed ("players" -> "2").
std::string field(const std::string& json, const std::string& name) {
  // Looking for the closing quote, colon and space means "player" does not match "players". Nested
  // objects are searched too, so field(field(json, "ball"), "y") reaches the ball's y.
  const std::size_t at = json.find("\"" + name + "\": ");
  if (at == std::string::npos) return "";
  // Skips the name plus its two quotes, the colon and the space.
  const std::size_t start = at + name.size() + 4;
  std::size_t end = start;
  // The value ends at a comma at depth 0 or at a bracket that closes the enclosing object. For
  // {"a": [1, 2], "b": 3}, field "a" passes the comma inside the list at depth 1 and returns "[1,
  // 2]".
  for (int depth = 0; end < json.size(); ++end) {
    const char c = json[end];
    if (c == '[' || c == '{') ++depth;
    // depth is tested before it is decremented, so only a closer met at depth 0 ends the value. A
    // closer at depth 1 just leaves the list or object.
    if ((c == ']' || c == '}') && depth-- == 0) break;
    if (c == ',' && depth == 0) break;
  }
  return json.substr(start, end - start);
}

TEST_F(RunToolTest, TheBallDrainsByItselfAndHeldFlippersKeepItUp) {
  const std::string launch = "10 down f1\n11 up f1\n100 down plunger\n130 up plunger\n";
  // Both flippers are pressed 40 frames after the plunger is released and never let go.
  const std::string held = launch + "170 down left\n170 down right\n";
  test::writeBytes(dir / "launch.txt", Bytes(launch.begin(), launch.end()));
  test::writeBytes(dir / "held.txt", Bytes(held.begin(), held.end()));
  const auto run = [&](const char* keys, int frames) {
    EXPECT_EQ(runTool(demo() + " --frames " + std::to_string(frames) + " --keys " + test::shellQuote((dir / keys).string()),
                      &out, &errors),
              0)
        << errors;
    return out;
  };
  // Launched: the ball leaves the lane and scores on its way.
  const std::string launched = run("launch.txt", 200);
  // A y below 400 means the ball has left the lane, which sits at y 544 on the drained run below.
  EXPECT_LT(std::stoi(field(field(launched, "ball"), "y")), 400) << launched;
  EXPECT_EQ(field(launched, "ball_number"), "1");
  // Untouched, it drains and the second ball waits in the lane.
  const std::string drained = run("launch.txt", 1200);
  EXPECT_EQ(field(drained, "ball_number"), "2") << drained;
  // The second ball waits at the lane's resting place, at level 0.
  EXPECT_EQ(field(drained, "ball"), "{\"x\": 293, \"y\": 544, \"level\": 0}");
  // Some points were scored before the first ball drained.
  EXPECT_NE(field(drained, "scores"), "[\"0\"]");
  // Both flippers held up: the ball comes to rest on one and stays in play.
  const std::string kept = run("held.txt", 1200);
  EXPECT_EQ(field(kept, "ball_number"), "1") << kept;
}

// Two games on the demo table, three balls each, from a high-score file of
// small scores: one player, who types initials; back in attract mode a
// game of two, whose first player enters the list too.
TEST_F(RunToolTest, PlaysWholeGamesFromAKeyScript) {
  std::vector<std::tuple<int, bool, std::string>> keys;
  const auto tap = [&](int frame, const std::string& key) {
    keys.emplace_back(frame, true, key);
    // Each tap holds its key for two frames.
    keys.emplace_back(frame + 2, false, key);
  };
  tap(10, "f1");
  for (int t = 100; t < 12000; t += 400) {
    keys.emplace_back(t, true, "plunger");
    keys.emplace_back(t + 30, false, "plunger");
  }
  for (int t = 300; t < 12000; t += 97) {
    // The side alternates with the parity of t/97. t=300 gives 3, so left, and t=397 gives 4, so
    // right. Each flipper is held 20 frames.
    const std::string side = (t / 97) % 2 != 0 ? "left" : "right";
    keys.emplace_back(t, true, side);
    keys.emplace_back(t + 20, false, side);
  }
  const auto type = [&](int frame, const char* initials) {
    // Each initial becomes key number 30 plus its letter's distance from 'A', typed 30 frames
    // apart. "JOY" gives keys 39, 44 and 54.
    for (int i = 0; i < 3; ++i) tap(frame + 30 * i, std::to_string(30 + initials[i] - 'A'));
  };
  type(2650, "JOY");
  tap(2900, "43");  // N: the one-player game is not sent online
  tap(3000, "f2");
  type(8500, "ANN");
  // A stable sort keeps events with the same frame in the order they were added, so their order in
  // the script does not depend on the sort.
  std::stable_sort(keys.begin(), keys.end(), [](const auto& a, const auto& b) { return std::get<0>(a) < std::get<0>(b); });
  std::string script;
  for (const auto& [frame, down, key] : keys) script += std::to_string(frame) + (down ? " down " : " up ") + key + "\n";
  test::writeBytes(dir / "game.txt", Bytes(script.begin(), script.end()));

  const auto entry = [](const char* score, const char* name) {
    HighScoreEntry e;
    // The score is left-padded with zeros to 12 digits and stored one digit per byte. "6000"
    // becomes 000000006000.
    const std::string digits = std::string(12 - std::string(score).size(), '0') + score;
    for (std::size_t i = 0; i < 12; ++i) e.digits[i] = static_cast<std::uint8_t>(digits[i] - '0');
    std::copy_n(name, 3, e.name.begin());
    return e;
  };
  const TableHighScores small{entry("400000", "AAA"), entry("300000", "BBB"), entry("6000", "CCC"),
                              entry("5000", "DDD")};
  // Each run gets its own score folder holding the same small list, because a run writes TABLE1.HI
  // back. A shared folder would let the second run start from the first run's list.
  const test::TempDir first, second;
  std::string outputs[2];
  for (int run = 0; run < 2; ++run) {
    const test::TempDir& scores = run == 0 ? first : second;
    const auto file = encodeHighScoreFile(small);
    test::writeBytes(scores / "TABLE1.HI", Bytes(file.begin(), file.end()));
    ASSERT_EQ(runTool(demo() + " --settings 3 --frames 12000 --keys " + test::shellQuote((dir / "game.txt").string()) +
                          " --high-scores " + test::shellQuote(scores.path().string()),
                      &out, &errors),
              0)
        << errors;
    outputs[run] = out;
  }
  // Two separate runs from identical inputs must print identical JSON.
  EXPECT_EQ(outputs[0], outputs[1]) << "the same keys play the same games";
  const std::string& json = outputs[0];
  EXPECT_EQ(field(json, "game_over"), "true") << json;
  EXPECT_EQ(field(json, "players"), "2");
  EXPECT_EQ(field(json, "player"), "0");
  EXPECT_EQ(field(json, "ball_number"), "0");
  // JOY's entry of 40720 is not among the final scores, so it comes from the one-player game
  // played before the two-player game that these scores show.
  EXPECT_EQ(field(json, "scores"), "[\"6870\", \"4710\"]");
  const TableHighScores expected{entry("400000", "AAA"), entry("300000", "BBB"), entry("40720", "JOY"),
                                 entry("6870", "ANN")};
  EXPECT_EQ(field(json, "high_scores"),
            "[{\"name\": \"AAA\", \"score\": \"400000\"}, {\"name\": \"BBB\", \"score\": \"300000\"}, "
            "{\"name\": \"JOY\", \"score\": \"40720\"}, {\"name\": \"ANN\", \"score\": \"6870\"}]");
  // The list went back to TABLE1.HI as the game keeps it, and a new run
  // starts from it.
  EXPECT_EQ(test::readBytes(first / "TABLE1.HI").size(), highScoreFileSize);
  // The file written back decodes to the same list the JSON reported.
  EXPECT_EQ(readSettings(first.path(), std::nullopt).highScores[0], expected);
  // A one-frame run loads the rewritten folder and reports the same list, so the game starts from
  // what it saved.
  ASSERT_EQ(runTool(demo() + " --frames 1 --high-scores " + test::shellQuote(first.path().string()), &out, &errors), 0);
  EXPECT_EQ(field(out, "high_scores"), field(json, "high_scores"));
}

// The demo folder's tables 2 to 4, each our own design in that table's
// layout, play a whole game of three balls from a key script (a launch
// every 400 frames, the flippers in turn) through the match to game over,
// the same way every time; and the table's own rules leave their mark in
// its variables at its own offsets.
TEST_F(RunToolTest, EachOtherDemoTablePlaysAWholeGameOfItsOwnRules) {
  std::string script = "10 down f1\n12 up f1\n";
  for (int t = 100; t < 4000; t += 400) {
    script += std::to_string(t) + " down plunger\n" + std::to_string(t + 60) + " up plunger\n";
  }
  for (int t = 300; t < 4000; t += 97) {
    const std::string side = (t / 97) % 2 != 0 ? "left" : "right";
    script += std::to_string(t) + " down " + side + "\n" + std::to_string(t + 12) + " up " + side + "\n";
  }
  std::vector<std::pair<int, std::string>> ordered;
  std::istringstream lines(script);
  // std::stoi reads the leading frame number of each line, so the lines can be sorted into frame
  // order before the script is written.
  for (std::string line; std::getline(lines, line);) ordered.emplace_back(std::stoi(line), line);
  std::stable_sort(ordered.begin(), ordered.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  script.clear();
  for (const auto& [frame, line] : ordered) script += line + "\n";
  test::writeBytes(dir / "game.txt", Bytes(script.begin(), script.end()));

  const struct {
    int table;
    const char* scores;
    const char* sha256;
    // Offset into the 64 KiB dump where mark is expected.
    std::uint16_t at;  // the table's own variables that its rules set
    Bytes mark;
    const char* what;
  } cases[] = {
      {2, "[\"704000\"]", "\"83b044fdc9f71be4a6ea81a0b197a2cba5a9ed39296345e4bd42bbf9ef2bd47d\"", 0x19B1,
       {'L', 'A', 'P', ' ', 42, 42, 62, 0}, "seven laps counted and shown"},
      {3, "[\"170150\"]", "\"041476e6f639248f07063d1ef521a1f2313260514d7188384b8bba74a927747a\"", 0x06CB,
       {0, 0, 0, 0, 0, 0, 0, 3, 1, 0, 0, 0}, "the bumper and the lanes grew the hole's amount by 1,000 a shot to 31,000"},
      {4, "[\"22500\"]", "\"bf52b9a40a0bf20273bac9fe260a681081f7e5fdda1f7d3761c33789626c0bac\"", 0x0D29,
       {0, 255, 0, 0, 255, 0, 0, 0, 255, 0, 0, 0},
       "player 1's record keeps the lamps of an upper target (5) and two of the bank's targets (27, 20)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.table);
    const std::string dump = (dir / "data.bin").string();
    const std::string arguments = demo() + " --table " + std::to_string(c.table) + " --seed 1 --settings 3 --frames 4000 --keys " +
                                  test::shellQuote((dir / "game.txt").string()) + " --dump " + test::shellQuote(dump);
    ASSERT_EQ(runTool(arguments, &out, &errors), 0) << errors;
    // The run must finish without logging any "[error]" line, besides exiting with 0.
    EXPECT_EQ(errors.find("[error]"), std::string::npos) << errors;
    EXPECT_EQ(field(out, "table"), std::to_string(c.table));
    EXPECT_EQ(field(out, "game_over"), "true") << out;
    EXPECT_EQ(field(out, "scores"), c.scores) << out;
    EXPECT_EQ(field(out, "data_sha256"), c.sha256) << out;
    const Bytes data = test::readBytes(dump);
    ASSERT_EQ(data.size(), 65536u);
    // The bytes at the table's offset must equal its expected mark. The what text tells which rule
    // left that mark.
    EXPECT_EQ(Bytes(data.begin() + c.at, data.begin() + c.at + static_cast<std::ptrdiff_t>(c.mark.size())), c.mark) << c.what;
    const std::string first = out;
    ASSERT_EQ(runTool(arguments, &out, &errors), 0) << errors;
    // A second run with the same arguments must print identical JSON.
    EXPECT_EQ(out, first);
  }
}

// The demo table with its rules, 10,000 frames of the same game: the same
// table to the last byte on every machine.
TEST_F(RunToolTest, TenThousandFramesLeaveAPinnedTable) {
  const std::string script = "10 down f2\n12 up f2\n100 down plunger\n160 up plunger\n400 down left\n420 up left\n"
                             "2100 down plunger\n2160 up plunger\n4100 down plunger\n4160 up plunger\n"
                             "6100 down plunger\n6160 up plunger\n8100 down plunger\n8160 up plunger\n";
  test::writeBytes(dir / "keys.txt", Bytes(script.begin(), script.end()));
  ASSERT_EQ(runTool(demo() + " --seed 1994 --frames 10000 --keys " + test::shellQuote((dir / "keys.txt").string()), &out,
                    &errors),
            0)
      << errors;
  // The digest pins the whole data segment after 10,000 frames, so any change to how the game
  // steps shows up here.
  EXPECT_EQ(field(out, "data_sha256"), "\"0c7e6e81c4d5742429a15d46a57c7caa4a6890cf5a8d543df424d4901a1ebe07\"") << out;
}

}  // namespace
}  // namespace lumen
