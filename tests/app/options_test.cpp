/*
 * Tests parseCommandLine through a small wrapper, covering the defaults, lenient numbers with
 * minimums, last-one-wins toggles, recordings, and the exit codes for help, version and errors. It
 * also checks fittingScale and the side effect of --verbose on the log threshold. The last test
 * runs the built program and compares its usage text byte for byte.
 */
#include "app/options.h"

#include <gtest/gtest.h>

#include "base/log.h"
#include "support/test_support.h"

namespace lumen {
namespace {

// Lets each test pass a braced list of arguments.
ParsedCommandLine parse(std::vector<std::string> arguments) { return parseCommandLine(arguments); }

TEST(Options, Defaults) {
  const ParsedCommandLine p = parse({});
  // An empty exitCode means the program goes on to run; a value means stop with that code (0 for
  // help and version, 2 for errors).
  EXPECT_FALSE(p.exitCode);
  EXPECT_FALSE(p.options.dataDir);
  EXPECT_EQ(p.options.table, 0);
  EXPECT_EQ(p.options.scale, 3);
  EXPECT_EQ(p.options.videoFrom, 12);
  EXPECT_EQ(p.options.videoSeconds, 9);
  EXPECT_EQ(p.options.screenshotFrame, 30);
  EXPECT_FALSE(p.options.crt);
  EXPECT_FALSE(p.options.screenMode);
}

TEST(Options, ScreenModeWords) {
  // Only the exact lowercase words match: normal gives 0, full 2 and tall 3. Any other word,
  // miscased or unknown, falls to 1, the same as high.
  const std::pair<const char*, int> cases[] = {{"normal", 0}, {"high", 1}, {"HIGH", 1}, {"xyz", 1},
                                               {"Normal", 1}, {"full", 2}, {"tall", 3}};
  for (const auto& [word, mode] : cases) {
    EXPECT_EQ(parse({"--res", word}).options.screenMode, mode) << word;
  }
}

TEST(Options, LenientNumbersWithTheirMinimums) {
  // A number is read from its leading digits and the rest is ignored, so "4k" is 4. With no
  // leading digit ("x2", "+5", "-4") it reads as 0, and values past the int32 range stop at
  // 2147483647. The result is then raised to the option's minimum: 1 for scale, video seconds and
  // screenshot frame, 0 for table and video start.
  const struct {
    std::vector<std::string> arguments;
    // Points to the Options member each case checks, read through .* in the loop.
    std::int32_t Options::*field;
    std::int32_t value;
  } cases[] = {
      {{"--scale", "0"}, &Options::scale, 1},
      {{"--scale", "-4"}, &Options::scale, 1},
      {{"--scale", "5"}, &Options::scale, 5},
      {{"--scale", "x2"}, &Options::scale, 1},
      {{"--scale", "4k"}, &Options::scale, 4},
      {{"--video-from", "-3"}, &Options::videoFrom, 0},
      {{"--video-seconds", "0"}, &Options::videoSeconds, 1},
      {{"--screenshot-frame", "0"}, &Options::screenshotFrame, 1},
      {{"--table", "7"}, &Options::table, 7},
      {{"--table", "two"}, &Options::table, 0},
      {{"--table", "+2"}, &Options::table, 0},  // a sign is not a leading digit
      {{"--table", "-2"}, &Options::table, 0},
      {{"--scale", "+5"}, &Options::scale, 1},
      {{"--scale", "99999999999"}, &Options::scale, 2147483647},
      {{"--table"}, &Options::table, 0},  // last on the line: the empty argument
  };
  for (const auto& c : cases) {
    EXPECT_EQ(parse(c.arguments).options.*c.field, c.value) << c.arguments[0] << " " << c.arguments.back();
  }
}

TEST(Options, ScaleFitsTheDisplay) {
  // The requested scale is kept unless a 320 by 240 picture would overflow the display. 1920 by
  // 1200 allows min(1920/320, 1200/240) = 5, and 1280 by 1024 allows 4. 300 by 200 allows none,
  // which still gives 1.
  EXPECT_EQ(fittingScale(3, 1920, 1200), 3);
  EXPECT_EQ(fittingScale(200, 1920, 1200), 5);  // 1600 by 1200
  EXPECT_EQ(fittingScale(2147483647, 1920, 1200), 5);
  EXPECT_EQ(fittingScale(4, 1280, 1024), 4);
  EXPECT_EQ(fittingScale(3, 300, 200), 1);  // smaller than one scale: still 1
}

TEST(Options, TogglesAndPaths) {
  ParsedCommandLine p = parse({"--crt", "--no-crt", "--hd", "--no-trail", "--data", "/a", "--data", "/b",
                               "--skip-intro", "--square-pixels", "--smooth", "--stats", "--fullscreen",
                               "--hd-dir", "art", "--screenshot", "s.png", "--video", "clips"});
  EXPECT_FALSE(p.exitCode);
  EXPECT_EQ(p.options.crt, false);  // the last one is in force
  EXPECT_EQ(p.options.hd, true);
  EXPECT_EQ(p.options.trail, false);
  EXPECT_EQ(p.options.dataDir, std::filesystem::path("/b"));
  EXPECT_TRUE(p.options.skipIntro && p.options.squarePixels && p.options.smooth && p.options.stats &&
              p.options.fullscreen);
  EXPECT_EQ(p.options.hdDir, std::filesystem::path("art"));
  EXPECT_EQ(p.options.screenshot, std::filesystem::path("s.png"));
  EXPECT_EQ(p.options.video, std::filesystem::path("clips"));
  // An option that needs an argument takes the empty one when it stands last.
  p = parse({"--data"});
  // dataDir holds an empty path, unlike the unset default, so a trailing --data still counts as
  // given.
  ASSERT_TRUE(p.options.dataDir);
  EXPECT_EQ(*p.options.dataDir, std::filesystem::path());
}

TEST(Options, RecordingsAndErrors) {
  test::TempDir dir;
  test::writeBytes(dir / "a.RPL", {1});
  test::writeBytes(dir / "b.txt", {1});
  // Plain file arguments become recordings whatever their extension, as b.txt shows, while
  // -psn_0_12345 is dropped without an error.
  ParsedCommandLine p = parse({(dir / "a.RPL").string(), "-psn_0_12345", (dir / "b.txt").string()});
  EXPECT_FALSE(p.exitCode);
  EXPECT_EQ(p.options.recordings, (std::vector<std::filesystem::path>{dir / "a.RPL", dir / "b.txt"}));

  // Row 0 must exit with 0 and row 1 with 2. Option names are case sensitive, the --name=value
  // form is refused, and a recording must be an existing file, not a missing path or a folder.
  const std::vector<std::vector<std::string>> usageCases[] = {
      {{"--help"}, {"-h"}, {"--scale", "2", "-h", "-x"}},  // 0: help stops the parse at once
      {{"-x"}, {"--Data", "x"}, {"--data=x"}, {(dir / "missing.RPL").string()}, {dir.path().string()}},  // 2
  };
  for (const auto& arguments : usageCases[0]) EXPECT_EQ(parse(arguments).exitCode, 0) << arguments[0];
  for (const auto& arguments : usageCases[1]) EXPECT_EQ(parse(arguments).exitCode, 2) << arguments[0];
}

TEST(Options, DemoAndVersion) {
  EXPECT_TRUE(parse({"--demo", "--table", "2"}).options.demo);
  EXPECT_FALSE(parse({}).options.demo);
  // --version stops the parse at once, like --help, whatever follows.
  const ParsedCommandLine version = parse({"--demo", "--version", "-x"});
  EXPECT_EQ(version.exitCode, 0);
  EXPECT_TRUE(version.versionAsked);
  EXPECT_FALSE(parse({"--help"}).versionAsked);
}

TEST(Options, VerboseLowersTheThresholdAtOnce) {
  setLogThreshold(LogLevel::info);
  parse({"--verbose"});
  EXPECT_EQ(logThreshold(), LogLevel::debug);
  // Parsing --verbose changes the global threshold itself, so it is put back to info for the tests
  // that run after this one.
  setLogThreshold(LogLevel::info);
}

// The program itself: the usage byte for byte and the exit codes, before any
// window opens.
TEST(Options, ProgramPrintsTheUsage) {
  const std::string usage =
      "Tiltmania Remastered\n"
      "  --data <dir>     folder with the original game files (INTRO.PRG, TABLE1.PRG, ...)\n"
      "  --table <1-4>    open a table directly instead of the menu\n"
      "  --fullscreen     start in fullscreen\n"
      "  --skip-intro     go straight to the table chooser\n"
      "  --square-pixels  do not stretch the picture to the original 4:3 shape\n"
      "  --smooth         soften pixel edges, which steadies the picture while scrolling\n"
      "  --crt            CRT look: scanlines, shadow mask, glow (F9 switches it); remembered\n"
      "  --no-crt         the original crisp pixels\n"
      "  --hd, --no-hd    high-resolution pictures in the intro and menu, or the originals (F10); remembered\n"
      "  --trail, --no-trail  the fading ghosts behind the ball (F8 while paused); remembered\n"
      "  --hd-dir <dir>   HD pictures to use instead of the ones fetched from the server (assets/hd, say)\n"
      "  --res <mode>     screen mode: normal (320x240), high (320x350), full (whole table) or tall\n"
      "                   (whole table with square pixels, for a screen turned on its side)\n"
      "  --scale <n>      window scale factor (default 3)\n"
      "  --screenshot <f> render a frame to a PNG file and quit\n"
      "  --screenshot-frame <n>  which frame to capture (default 30)\n"
      "  --stats          log how long each frame takes\n"
      "  <file.RPL> ...   play recordings one after another, then stay on the last one's table\n"
      "                   (also by dropping one on the program or its window)\n"
      "  --video <dir>    film the recordings instead: a silent clip of each into <dir>, by ffmpeg\n"
      "  --video-from <s>, --video-seconds <n>  which part of each (default from 12 s, for 9 s)\n"
      "  --verbose        debug logging\n";
  const std::string program = test::shellQuote((test::binaryDir() / "tiltmania").string());
  std::string out;
  EXPECT_EQ(test::runCommand(program + " --help 2>&1", &out), 0);
  EXPECT_EQ(out, usage);
  // Cleared between runs so each comparison covers one run's output, whether runCommand appends or
  // replaces.
  out.clear();
  // An unknown option and a missing recording print the same usage as --help but exit with 2.
  EXPECT_EQ(test::runCommand("DISPLAY= " + program + " -x 2>&1", &out), 2);
  EXPECT_EQ(out, usage);
  out.clear();
  EXPECT_EQ(test::runCommand("DISPLAY= " + program + " /nonexistent/game.RPL 2>&1", &out), 2);
  EXPECT_EQ(out, usage);
}

}  // namespace
}  // namespace lumen
