// The menu played in a real window on the test display: its pictures against
// the menu's own, keys sent to the X server, the settings file, and the way
// into the demo table and back.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <thread>

#include "base/files.h"
#include "menu/intro_screen.h"
#include "render/png.h"
#include "support/test_support.h"
#include "support/x_session.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/demo_pictures.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;

constexpr int f5 = 18, down = 8, enter = 12;

// Focuses the window and presses the key; focusing fails now and then on a
// busy display, and is tried again.
void press(const std::string& window, const std::string& key) {
  for (int attempt = 0; attempt < 10; ++attempt) {
    if (test::runCommand("xdotool windowfocus " + window + " && xdotool key " + key) == 0) return;
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
  }
  ADD_FAILURE() << "cannot press " << key;
}

class IntroWindow : public test::DemoGameWindow {
 protected:
  // A 640 x 480 window that shows the menu's frame pixel for pixel.
  std::string game(const std::string& arguments) const {
    return DemoGameWindow::game("--scale 2 --square-pixels --no-crt --no-hd " + arguments);
  }

  // The screenshot of frame `frame`, with `keys` pressed (xdotool names) at
  // the times given from the window's appearance.
  PngImage shot(const std::string& arguments, int frame,
                const std::vector<std::pair<std::chrono::milliseconds, std::string>>& keys = {}) const {
    const auto path = home_ / "shot.png";
    std::filesystem::remove(path);
    test::RunningProgram run(game(arguments + " --verbose --screenshot-frame " + std::to_string(frame) +
                                  " --screenshot " + test::shellQuote(path.string())));
    if (!keys.empty()) {
      // Keys count from the moment the menu is there to take them.
      const auto window = test::waitForWindow("Tiltmania: Lumen!", 30s);
      EXPECT_TRUE(window) << run.log();
      EXPECT_TRUE(run.waitForLog("opened the ", 60s)) << run.log();
      const auto start = std::chrono::steady_clock::now();
      for (const auto& [at, key] : keys) {
        std::this_thread::sleep_until(start + at);
        if (window) press(*window, key);
      }
    }
    // A busy machine draws fewer frames a second.
    EXPECT_EQ(run.waitForExit(300s), 0) << run.log();
    return readPng(path);
  }

  // The menu made from the same files, stepped as the game steps it without
  // sound: `keys` are given at the steps named.
  std::unique_ptr<IntroScreen> menu(int start, const GameSettings& settings = {}) const {
    const auto program = readFile(demo_ / "INTRO.PRG");
    const auto music = readFile(demo_ / (start < 0 ? "INTRO.MOD" : "MOD2.MOD"));
    return std::make_unique<IntroScreen>(*program, *music, settings, defaultHighScores(), start);
  }
  static void run(IntroScreen& screen, int steps, const std::vector<std::pair<int, int>>& keys = {}) {
    for (int n = 1; n <= steps; ++n) {
      for (const auto& [at, code] : keys) {
        if (at == n) screen.key(code, true);
      }
      screen.step();
      screen.music().renderFor(1.0 / 60.0);
    }
  }

  // Window pixels from column `left` on that differ from the menu's picture.
  static int differing(const PngImage& shot, const IntroScreen& screen, int left = 0) {
    PaletteFrame frame(640, 480);
    Palette palette{};
    screen.paint(frame, palette);
    EXPECT_TRUE(shot.valid);
    EXPECT_EQ(shot.width, 640);
    EXPECT_EQ(shot.height, 480);
    if (!shot.valid || shot.width != 640 || shot.height != 480) return -1;
    int count = 0;
    for (std::size_t y = 0; y < 480; ++y) {
      for (std::size_t x = static_cast<std::size_t>(left); x < 640; ++x) {
        const std::uint8_t index = frame.pixels()[y * 640 + x];
        const std::uint8_t* got = &shot.pixels[4 * (y * 640 + x)];
        for (std::size_t c = 0; c < 3; ++c) count += got[c] != palette[3 * index + c] ? 1 : 0;
      }
    }
    return count;
  }
};

// The first slide as it lights up after the music's tick 302, the chooser
// with the first pair of tables, and later with the second.
TEST_F(IntroWindow, ScreenshotsShowTheMenusOwnPicture) {
  struct Case {
    const char* what;
    const char* arguments;
    int start;
    int frame;
  };
  const Case cases[] = {{"the first slide", "", -1, 366},
                        {"the chooser on tables 1 and 2", "--skip-intro", 0, 150},
                        {"the chooser on tables 3 and 4", "--skip-intro", 0, 1300}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const PngImage picture = shot(c.arguments, c.frame);
    auto screen = menu(c.start);
    run(*screen, c.frame);
    EXPECT_EQ(differing(picture, *screen), 0);
  }
}

// With the demo picture set the chooser's left panel and the first table's
// panel show the set's own pictures over the menu's, while what the map
// leaves alone (the black beyond the lanes) stays the menu's.
TEST_F(IntroWindow, TheChooserShowsTheReplacementPictures) {
  const auto set = home_ / "hd";
  test::writeDemoPictures(set);
  const PngImage picture = shot("--skip-intro --hd --hd-dir " + test::shellQuote(set.string()), 150);
  const PngImage left = readPng(set / "left.png");
  ASSERT_TRUE(picture.valid && left.valid);
  ASSERT_EQ(picture.width, 640);
  ASSERT_EQ(left.width, 260);
  auto screen = menu(0);
  run(*screen, 150);
  PaletteFrame frame(640, 480);
  Palette palette{};
  screen->paint(frame, palette);
  int panel = 0, fromSet = 0, beyond = 0, menus = 0;
  for (std::size_t y = 8; y < 180; ++y) {
    for (std::size_t x = 4; x < 124; ++x) {
      const std::uint8_t* got = &picture.pixels[4 * (y * 640 + x)];
      // The panel's source pixels are a pixel of the window wide and two
      // tall, so the set's picture shows at half its width.
      const std::uint8_t* want = &left.pixels[4 * (y * 260 + 2 * x)];
      bool near = true;
      for (std::size_t c = 0; c < 3; ++c) near = near && std::abs(got[c] - want[c]) <= 24;
      ++panel;
      fromSet += near ? 1 : 0;
    }
    for (std::size_t x = 608; x < 640; ++x) {
      const std::uint8_t index = frame.pixels()[y * 640 + x];
      const std::uint8_t* got = &picture.pixels[4 * (y * 640 + x)];
      bool same = true;
      for (std::size_t c = 0; c < 3; ++c) same = same && got[c] == palette[3 * index + c];
      ++beyond;
      menus += same ? 1 : 0;
    }
  }
  EXPECT_GT(fromSet, panel * 9 / 10);
  EXPECT_EQ(menus, beyond);
  // The first table's panel (plane rows 10 to 104, pixels 160 to 599) shows
  // the set's picture of it: its 880 x 190 pixels over the panel's 440 x 95.
  const PngImage table = readPng(set / "table1.png");
  ASSERT_TRUE(table.valid);
  ASSERT_EQ(table.width, 880);
  int lane = 0, fromTable = 0;
  for (std::size_t y = 24; y < 206; ++y) {
    for (std::size_t x = 164; x < 596; ++x) {
      const std::uint8_t* got = &picture.pixels[4 * (y * 640 + x)];
      const std::uint8_t* want = &table.pixels[4 * ((y - 20) * 880 + 2 * (x - 160))];
      bool near = true;
      for (std::size_t c = 0; c < 3; ++c) near = near && std::abs(got[c] - want[c]) <= 24;
      ++lane;
      fromTable += near ? 1 : 0;
    }
  }
  EXPECT_GT(fromTable, lane * 9 / 10);
}

// Keys sent to the window open the options page and change a line; a
// changed setting is written to PINBALL.CFG when the page closes and shown
// at the next start.
TEST_F(IntroWindow, TheOptionsPageChangesAndKeepsTheSettings) {
  // The options page after 5, down and enter: the angle line shows HIGHER.
  {
    // Keys seconds apart, so that each is read before the next comes even
    // on a busy machine, and all of them long before the picture is taken
    // on an idle one (which draws some 200 frames a second).
    const PngImage picture = shot("--skip-intro", 3600, {{2s, "5"}, {4s, "Down"}, {6s, "Return"}});
    auto screen = menu(0);
    run(*screen, 3600, {{200, f5}, {500, down}, {700, enter}});
    ASSERT_EQ(optionLabel(screen->image(), 1), "HIGHER");
    // The text box on the left panel runs on its own time.
    EXPECT_EQ(differing(picture, *screen, 160), 0);
  }

  // Three balls instead of five, kept when the page closes.
  const auto settingsFile = home_ / "Lumen" / "Tiltmania" / "PINBALL.CFG";
  {
    test::RunningProgram play(game("--skip-intro --verbose"));
    const auto window = test::waitForWindow("Tiltmania: Lumen!", 30s);
    ASSERT_TRUE(window) << play.log();
    ASSERT_TRUE(play.waitForLog("opened the chooser for table 1", 60s)) << play.log();
    for (const auto& [wait, key] : std::vector<std::pair<std::chrono::milliseconds, std::string>>{
             {3s, "5"}, {4s, "Return"}, {2s, "Escape"}, {3s, "Escape"}}) {
      std::this_thread::sleep_for(wait);
      press(*window, key);
    }
    EXPECT_EQ(play.waitForExit(30s), 0) << play.log();
  }
  const auto saved = readFile(settingsFile);
  ASSERT_TRUE(saved) << "no " << settingsFile;
  GameSettings three;
  three[GameSettings::balls] = 3;
  EXPECT_EQ(decodeSettingsFile(*saved), three);

  // The next start's options page shows three balls.
  const PngImage picture = shot("--skip-intro", 1800, {{2s, "5"}});
  auto screen = menu(0, three);
  run(*screen, 1800, {{200, f5}});
  EXPECT_EQ(differing(picture, *screen, 160), 0);
  auto defaults = menu(0);
  run(*defaults, 1800, {{200, f5}});
  EXPECT_GT(differing(picture, *defaults, 160), 0);
}

// 1 to 4 open the demo tables; leaving each with the quit question comes
// back to the chooser, where escape ends the program.
TEST_F(IntroWindow, EachDemoTableOpensAndLeadsBackToTheChooser) {
  test::RunningProgram play(game("--skip-intro --verbose"));
  const auto window = test::waitForWindow("Tiltmania: Lumen!", 30s);
  ASSERT_TRUE(window) << play.log();
  ASSERT_TRUE(play.waitForLog("opened the chooser for table 1", 60s)) << play.log();
  std::size_t from = 0;
  for (const std::string table : {"1", "2", "3", "4"}) {
    SCOPED_TRACE(table);
    std::this_thread::sleep_for(2s);
    press(*window, table.c_str());
    ASSERT_TRUE(play.waitForLog("opened table " + table, 20s)) << play.log();
    std::this_thread::sleep_for(2s);
    for (const char* key : {"F1", "p", "Escape", "y"}) {
      press(*window, key);
      std::this_thread::sleep_for(700ms);
    }
    ASSERT_TRUE(play.waitForLog("left table " + table, 20s)) << play.log();
    ASSERT_TRUE(play.waitForLog("opened the chooser for table " + table, 20s)) << play.log();
    const std::string log = play.log();
    EXPECT_EQ(log.find("[error]", from), std::string::npos) << log.substr(from);
    from = log.size();
  }
  std::this_thread::sleep_for(3s);
  press(*window, "Escape");
  EXPECT_EQ(play.waitForExit(30s), 0) << play.log();
}

// A menu program too short for the game's ends the start with the message
// in a box, not a crash.
TEST_F(IntroWindow, ABrokenMenuProgramShowsItsMessage) {
  std::filesystem::resize_file(demo_ / "INTRO.PRG", 300000);
  test::RunningProgram play(game(""));
  test::expectErrorBoxThenExit(play, "[error] INTRO.PRG is not the program it should be");
}

}  // namespace
}  // namespace lumen
