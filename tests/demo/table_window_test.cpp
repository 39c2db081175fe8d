// The demo table played in a real window on the test display: its picture
// against the one the runner composes, keys, and a broken table.
#include <gtest/gtest.h>

#include <cstdlib>

#include "render/png.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

class TableWindow : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display";
    test::writeDemoFolder(demo_.path());
  }

  std::string game(const std::string& arguments) const {
    return "env ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME=" + test::shellQuote(home_.path().string()) +
           " SDL_AUDIO_DRIVER=dummy " + test::shellQuote((test::binaryDir() / "tiltmania").string()) + " --data " +
           test::shellQuote(demo_.path().string()) + " " + arguments;
  }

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

  test::TempDir demo_;
  test::TempDir home_;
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

// A table that cannot be built ends a start with --table: its message is
// logged and shown, and the run ends with 1 once the box is closed.
TEST_F(TableWindow, ATableThatCannotBeBuiltIsShownAndEndsTheStart) {
  std::filesystem::resize_file(demo_ / "TABLE1.PRG", 100);
  test::RunningProgram run(game("--table 1 --scale 1 --no-hd"));
  const auto box = test::waitForMessageBox("Tiltmania: Lumen!", 20s);
  ASSERT_TRUE(box) << run.log();
  EXPECT_NE(run.log().find("[error] "), std::string::npos) << run.log();
  ASSERT_EQ(test::runCommand("xdotool key --window " + *box + " Return"), 0);
  EXPECT_EQ(run.waitForExit(10s), 1) << run.log();
}

}  // namespace
}  // namespace lumen
