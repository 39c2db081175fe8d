// Quiz Night's demo playfield in a real window on the test display: a game
// played by the tests' player, watched as a recording, shows a drop target's
// insert bright while it stands, dark once it fell and bright again once
// the pair's reset raised it.
#include <gtest/gtest.h>

#include <array>
#include <string>

#include "base/files.h"
#include "demo/demo_player.h"
#include "render/png.h"
#include "render/screen_modes.h"
#include "replay/headless_table.h"
#include "replay/table_runner.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_translation.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

class QuizNightWindow : public test::DemoGameWindow {
 protected:
  // The game's first 900 frames as a recording in the home folder.
  std::filesystem::path recordGame() {
    HeadlessTable table(test::demoFile("TABLE3.PRG"), test::demoFile("TABLE3.MOD"), defaultStart(2, 1),
                        test::TableTranslation::forTable(2).maps());
    table.start();
    test::DemoPlayer player(73, test::quizNightField);
    for (std::uint32_t frame = 0; frame < 900; ++frame) table.run(player.keys(frame, table.engine()), 1);
    const auto path = home_ / "quiz.RPL";
    EXPECT_TRUE(writeFileAtomically(path, table.recording().serialize()));
    return path;
  }

  // The colour the window shows at the table's pixel (x, y) at a frame of
  // the recording: the whole table in a 640 x 480 window.
  std::array<int, 3> shownAt(const std::filesystem::path& recording, int frame, int x, int y) {
    const auto shotPath = home_ / ("frame" + std::to_string(frame) + ".png");
    test::RunningProgram run(game("--scale 2 --square-pixels --no-crt --no-hd --res tall --screenshot-frame " +
                                  std::to_string(frame) + " --screenshot " + test::shellQuote(shotPath.string()) + " " +
                                  test::shellQuote(recording.string())));
    EXPECT_EQ(run.waitForExit(60s), 0) << run.log();
    const PngImage shot = readPng(shotPath);
    EXPECT_TRUE(shot.valid && shot.width == 640 && shot.height == 480);
    if (!shot.valid) return {};
    const int height = tableFrameHeight(ScreenMode::tall);
    const int viewWidth = 320 * shot.height / height, left = (shot.width - viewWidth) / 2;
    const int wx = left + (2 * x + 1) * viewWidth / 640, wy = (2 * y + 1) * shot.height / (2 * height);
    const auto* p = &shot.pixels[4 * static_cast<std::size_t>(wy * shot.width + wx)];
    return {p[0], p[1], p[2]};
  }
};

TEST_F(QuizNightWindow, AFallenTargetShowsDarkUntilItRisesAgain) {
  const auto recording = recordGame();
  // The middle of the left lane's upper target, which falls at frame 263
  // and rises again at frame 832.
  constexpr int x = 35, y = 273;
  const auto standing = shownAt(recording, 60, x, y);
  const auto fallen = shownAt(recording, 300, x, y);
  const auto risen = shownAt(recording, 880, x, y);
  EXPECT_EQ(risen, standing);
  EXPECT_LT(fallen[0] + fallen[1] + fallen[2], (standing[0] + standing[1] + standing[2]) / 2)
      << fallen[0] << " " << fallen[1] << " " << fallen[2];
}

}  // namespace
}  // namespace lumen
