// The demo table played in a real window on the test display: its picture
// against the one the runner composes, keys, and a broken table.
#include <gtest/gtest.h>

#include <cstdlib>
#include <thread>

#include "render/png.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_pictures.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

// P pauses a game once its start has run (about a second), so it is pressed
// again until the table says it paused.
bool pauseGame(const test::RunningProgram& run, const std::string& window) {
  for (int attempt = 0; attempt < 5; ++attempt) {
    test::pressKey(window, "p");
    if (run.waitForLog("table 1 paused", 3s)) return true;
  }
  return false;
}

class TableWindow : public test::DemoGameWindow {
 protected:
  // The runner's picture of the same frames: RGB, as the screenshot is.
  PngImage runnerPicture(const std::string& res, int frames) const {
    const auto path = home_ / ("runner-" + res + ".png");
    const int status = test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) +
                                        " run --data " + test::shellQuote(demo_.path().string()) + " --frames " +
                                        std::to_string(frames) + " --res " + res + " --picture " +
                                        test::shellQuote(path.string()) + " >/dev/null");
    static_cast<void>(status);  // the JSON needs a runner that plays the table; the picture is written first
    return readPng(path);
  }
};

// The window is 320 x 240 at scale 1: the normal frame fills it pixel for
// pixel; the taller frames are scaled to its height, each window pixel
// showing the frame pixel under its centre.
TEST_F(TableWindow, ScreenshotsShowTheRunnersPictureInEveryMode) {
  constexpr int frames = 30;
  for (const char* res : {"normal", "high", "full", "tall"}) {
    SCOPED_TRACE(res);
    const auto shotPath = home_ / (std::string(res) + ".png");
    test::RunningProgram run(game("--table 1 --scale 1 --square-pixels --no-crt --no-hd --res " + std::string(res) +
                                  " --screenshot-frame " + std::to_string(frames) + " --screenshot " +
                                  test::shellQuote(shotPath.string())));
    ASSERT_EQ(run.waitForExit(60s), 0) << run.log();
    const PngImage shot = readPng(shotPath);
    const PngImage runner = runnerPicture(res, frames);
    ASSERT_TRUE(shot.valid && runner.valid);
    ASSERT_EQ(shot.width, 320);
    ASSERT_EQ(shot.height, 240);
    const int viewWidth = runner.width * shot.height / runner.height;
    const int left = (shot.width - viewWidth) / 2;
    int differing = 0;
    for (int y = 0; y < shot.height; ++y) {
      for (int x = left; x < left + viewWidth; ++x) {
        const int sx = (2 * (x - left) + 1) * runner.width / (2 * viewWidth);
        const int sy = (2 * y + 1) * runner.height / (2 * shot.height);
        const auto* a = &shot.pixels[4 * static_cast<std::size_t>(y * shot.width + x)];
        const auto* b = &runner.pixels[4 * static_cast<std::size_t>(sy * runner.width + sx)];
        if (a[0] != b[0] || a[1] != b[1] || a[2] != b[2]) ++differing;
      }
    }
    if (std::string(res) == "normal") {
      EXPECT_EQ(differing, 0);
    } else {
      // Where the scaled rows fall between two source rows the card may
      // take either: a few rows' worth at most.
      EXPECT_LT(differing, 4 * viewWidth);
    }
  }
}

// The replacement playfield drawn where the palette picture shows the
// table: the demo set with its unlit playfield's red and blue swapped (and
// no lit one) shows the runner's picture swapped over the table's rows, the
// flippers and the display as they are.
TEST_F(TableWindow, ReplacementPicturesShowOverTheTable) {
  const auto set = home_ / "hd";
  test::writeDemoPictures(set);
  std::filesystem::remove(set / "playfield1_on.png");
  PngImage playfield = readPng(set / "playfield1_off.png");
  ASSERT_TRUE(playfield.valid);
  Bytes rgb;
  for (std::size_t i = 0; i < playfield.pixels.size(); i += 4) {
    rgb.insert(rgb.end(), {playfield.pixels[i + 2], playfield.pixels[i + 1], playfield.pixels[i]});
  }
  ASSERT_TRUE(writePng(set / "playfield1_off.png", rgb, playfield.width, playfield.height, false));

  constexpr int frames = 30;
  const auto shotPath = home_ / "hd.png";
  test::RunningProgram run(game("--table 1 --scale 1 --square-pixels --no-crt --hd --hd-dir " +
                                test::shellQuote(set.string()) + " --screenshot-frame " + std::to_string(frames) +
                                " --screenshot " + test::shellQuote(shotPath.string())));
  ASSERT_EQ(run.waitForExit(60s), 0) << run.log();
  EXPECT_NE(run.log().find("replacement pictures: 20"), std::string::npos) << run.log();
  const PngImage shot = readPng(shotPath);
  const PngImage runner = runnerPicture("normal", frames);
  ASSERT_TRUE(shot.valid && runner.valid);
  ASSERT_EQ(shot.width, runner.width);
  ASSERT_EQ(shot.height, runner.height);
  const auto near = [](const std::uint8_t* a, const std::uint8_t* b, bool swapped) {
    for (int c = 0; c < 3; ++c) {
      if (std::abs(a[c] - b[swapped ? 2 - c : c]) > 8) return false;
    }
    return true;
  };
  int swappedView = 0, viewPixels = 0;
  for (int y = 0; y < shot.height; ++y) {
    for (int x = 0; x < shot.width; ++x) {
      const auto* a = &shot.pixels[4 * static_cast<std::size_t>(y * shot.width + x)];
      const auto* b = &runner.pixels[4 * static_cast<std::size_t>(y * runner.width + x)];
      if (y >= 207) {
        ASSERT_TRUE(near(a, b, false)) << x << "," << y;  // the display
        continue;
      }
      ++viewPixels;
      if (near(a, b, true)) ++swappedView;
    }
  }
  // All but the flippers, the plunger, the ball and the pictures' edges.
  EXPECT_GT(swappedView, viewPixels * 9 / 10);
}

// F10 switches the replacement pictures when there are some (remembered in
// hd.txt), F8 the ball's trail while paused (trail.txt); without pictures
// F10 does nothing.
TEST_F(TableWindow, F10AndF8SwitchThePicturesAndTheTrail) {
  const auto set = home_ / "hd";
  test::writeDemoPictures(set);
  const auto perUser = home_ / "Lumen" / "Tiltmania";
  const auto switchIs = [](const std::filesystem::path& path, char value) {
    for (int i = 0; i < 500; ++i) {
      std::error_code error;
      if (std::filesystem::file_size(path, error) == 1 && test::readBytes(path)[0] == value) return true;
      std::this_thread::sleep_for(20ms);
    }
    return false;
  };
  {
    test::RunningProgram run(game("--table 1 --scale 1 --verbose --hd-dir " + test::shellQuote(set.string())));
    const auto window = test::waitForWindow("Tiltmania: Lumen!", 20s);
    ASSERT_TRUE(window) << run.log();
    ASSERT_TRUE(run.waitForLog("opened table 1", 20s)) << run.log();
    test::pressKey(*window, "F10");
    EXPECT_TRUE(run.waitForLog("replacement pictures off", 10s)) << run.log();
    EXPECT_TRUE(switchIs(perUser / "hd.txt", '0'));
    test::pressKey(*window, "F10");
    EXPECT_TRUE(switchIs(perUser / "hd.txt", '1'));
    test::pressKey(*window, "F1");
    ASSERT_TRUE(pauseGame(run, *window)) << run.log();  // F8 answers only while paused
    test::pressKey(*window, "F8");
    EXPECT_TRUE(run.waitForLog("ball trail off", 10s)) << run.log();
    EXPECT_TRUE(switchIs(perUser / "trail.txt", '0'));
    run.terminate();
    EXPECT_EQ(run.waitForExit(10s), 0) << run.log();
  }
  test::RunningProgram run(game("--table 1 --scale 1"));
  const auto window = test::waitForWindow("Tiltmania: Lumen!", 20s);
  ASSERT_TRUE(window) << run.log();
  ASSERT_TRUE(run.waitForLog("opened table 1", 20s)) << run.log();
  test::pressKey(*window, "F10");
  EXPECT_FALSE(run.waitForLog("replacement pictures off", 1s)) << run.log();
  EXPECT_TRUE(switchIs(perUser / "hd.txt", '1'));
  run.terminate();
  EXPECT_EQ(run.waitForExit(10s), 0) << run.log();
}

// A table that cannot be built ends a start with --table: its message is
// logged and shown, and the run ends with 1 once the box is closed.
TEST_F(TableWindow, ATableThatCannotBeBuiltIsShownAndEndsTheStart) {
  std::filesystem::resize_file(demo_ / "TABLE1.PRG", 100);
  test::RunningProgram run(game("--table 1 --scale 1 --no-hd"));
  test::expectErrorBoxThenExit(run, "[error] ");
}

// The keys of a person at the keyboard, through the X server: a held flipper
// key reaches the table's button bits, P pauses, a pause option changes the
// saved settings, P goes on, Escape asks whether to end and Y ends the table.
TEST_F(TableWindow, KeysReachTheTableThroughTheWindow) {
  test::RunningProgram run(game("--table 1 --scale 1 --no-hd --verbose"));
  const auto window = test::waitForWindow("Tiltmania: Lumen!", 20s);
  ASSERT_TRUE(window) << run.log();
  ASSERT_TRUE(run.waitForLog("opened table 1", 20s)) << run.log();
  test::pressKey(*window, "F1");
  ASSERT_EQ(test::runCommand("xdotool windowfocus " + *window + " && xdotool keydown Shift_L"), 0);
  EXPECT_TRUE(run.waitForLog("table 1 flipper buttons: left\n", 10s)) << run.log();
  ASSERT_EQ(test::runCommand("xdotool keyup Shift_L"), 0);
  EXPECT_TRUE(run.waitForLog("table 1 flipper buttons: none", 10s)) << run.log();

  ASSERT_TRUE(pauseGame(run, *window)) << run.log();
  test::pressKey(*window, "s");  // scrolling medium -> soft, saved at once
  const auto settings = home_ / "Lumen" / "Tiltmania" / "PINBALL.CFG";
  bool saved = false;
  for (int i = 0; i < 500 && !saved; ++i) {
    std::this_thread::sleep_for(20ms);
    std::error_code error;
    saved = std::filesystem::file_size(settings, error) == 6 && test::readBytes(settings)[2] == 2;
  }
  EXPECT_TRUE(saved) << run.log();
  test::pressKey(*window, "p");
  ASSERT_TRUE(run.waitForLog("table 1 goes on", 10s)) << run.log();

  test::pressKey(*window, "p");
  ASSERT_TRUE(run.waitForLog("table 1 goes on\n[debug] table 1 paused", 10s)) << run.log();
  test::pressKey(*window, "Escape");
  // The table takes one key a frame: the question is up before Y comes.
  std::this_thread::sleep_for(1s);
  test::pressKey(*window, "y");
  EXPECT_TRUE(run.waitForLog("left table 1", 20s)) << run.log();
  EXPECT_FALSE(run.waitForExit(500ms));  // the program goes on without a table
  run.terminate();
  EXPECT_EQ(run.waitForExit(10s), 0) << run.log();
}

// A table whose program fails in play (here a picture of its display is
// damaged) is left with its error logged; the program goes on.
TEST_F(TableWindow, ATableFailingInPlayIsLeftAndTheProgramGoesOn) {
  auto program = test::readBytes(demo_ / "TABLE1.PRG");
  // The first store of the large digit 0's picture (image paragraph 8300,
  // offset 1004) becomes a byte no picture holds.
  program.at(512 + 0x83000 + 1004) = 0x90;
  test::writeBytes(demo_ / "TABLE1.PRG", program);
  test::RunningProgram run(game("--table 1 --scale 1 --no-hd --verbose"));
  ASSERT_TRUE(run.waitForLog("[debug] left table 1", 20s)) << run.log();
  EXPECT_NE(run.log().find("[error] table 1, frame "), std::string::npos) << run.log();
  EXPECT_NE(run.log().find("a picture of the display's is not as expected"), std::string::npos) << run.log();
  EXPECT_FALSE(run.waitForExit(1s)) << run.log();
  run.terminate();
  EXPECT_EQ(run.waitForExit(10s), 0) << run.log();
}

}  // namespace
}  // namespace lumen
