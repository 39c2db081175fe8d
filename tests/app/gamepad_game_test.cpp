// Whole games on the demo folder played with a pad attached inside the
// game's own process (plugged in once SDL runs), and the same presses made
// on the keyboard: both recordings hold the same keys. A recording played
// back with a pad attached.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/app.h"
#include "app/pulse_mixer.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "replay/recording.h"
#include "tools/builders/demo_folder.h"
#include "support/test_support.h"
#include "support/virtual_pad.h"
#include "support/x_session.h"

// This program runs the whole game in its own process; what SDL and the
// drivers it loads and unloads keep at exit cannot even be named, so the
// leak checker is off here, as it is for the game's own runs elsewhere.
extern "C" int __lsan_is_turned_off() { return 1; }

namespace lumen {
namespace {

using namespace std::chrono_literals;
using Keys = std::vector<std::pair<std::uint32_t, std::uint8_t>>;

class GamepadGame : public test::DemoGameWindow {
 protected:
  // Runs the game in this process with `options` (on the demo folder) while
  // `script` plays on its own thread once SDL runs; should the game not have
  // ended `grace` after the script, it is closed. Keeps its log.
  void runGame(const std::filesystem::path& home, Options options, const std::function<void()>& script,
               std::chrono::milliseconds grace) {
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    // The test display has no window manager to keep the focus on the game.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    options.dataDir = demo_.path();
    options.scale = 1;
    options.hd = false;
    options.crt = false;
    options.stats = true;
    std::atomic<bool> over = false;
    std::thread player([&] {
      while (!SDL_WasInit(SDL_INIT_GAMEPAD)) std::this_thread::sleep_for(10ms);
      script();
      for (auto waited = 0ms; waited < grace && !over; waited += 100ms) std::this_thread::sleep_for(100ms);
      if (!over) {
        SDL_Event quit{};
        quit.type = SDL_EVENT_QUIT;
        SDL_PushEvent(&quit);
      }
    });
    testing::internal::CaptureStderr();
    App app(options);
    const int code = app.run();
    over = true;
    player.join();
    log_ = testing::internal::GetCapturedStderr();
    EXPECT_EQ(code, 0) << log_;
  }

  // Runs the game from its intro while `script` plays, and reads the
  // recordings it saved.
  std::vector<Recording> play(const std::filesystem::path& home, const std::function<void()>& script) {
    runGame(home, Options{}, script, 20s);
    const auto folder = home / "Lumen" / "Tiltmania" / "replays";
    std::vector<Recording> recordings;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (!entry.is_regular_file()) continue;
      std::optional<Recording> recording = Recording::parse(test::readBytes(entry.path()));
      EXPECT_TRUE(recording) << entry.path();
      if (recording) recordings.push_back(std::move(*recording));
    }
    EXPECT_EQ(recordings.size(), 1u) << log_;
    return recordings;
  }

  // The keys of recordings.
  static Keys keys(const std::vector<Recording>& recordings) {
    Keys keys;
    for (const Recording& recording : recordings) {
      for (const RecordingEvent& event : recording.events) {
        if (event.kind != RecordingEvent::musicWord) keys.emplace_back(event.value, event.kind);
      }
    }
    return keys;
  }

  static void tap(const std::function<void(bool)>& control, std::chrono::milliseconds held = 150ms,
                  std::chrono::milliseconds after = 400ms) {
    control(true);
    std::this_thread::sleep_for(held);
    control(false);
    std::this_thread::sleep_for(after);
  }

  // Waits (at most 60 s) until the game has derived the other tables' offset
  // maps, which it does once when the first of them opens, then a moment
  // for the table to start: under load that takes longer than any fixed
  // pause would allow.
  static void waitForTheTable(const std::filesystem::path& home) {
    const std::filesystem::path offsets = home / "Lumen" / "Tiltmania" / "offsets";
    for (auto waited = 0ms; waited < 60s; waited += 50ms) {
      std::error_code error;
      if (!std::filesystem::is_empty(offsets, error) && !error) break;
      std::this_thread::sleep_for(50ms);
    }
    std::this_thread::sleep_for(1500ms);
  }

  static void key(SDL_Keycode which, bool down) {
    SDL_Event event{};
    event.type = down ? SDL_EVENT_KEY_DOWN : SDL_EVENT_KEY_UP;
    event.key.key = which;
    event.key.down = down;
    event.key.timestamp = SDL_GetTicksNS();
    SDL_PushEvent(&event);
  }

  std::string log_;
};

// From the intro to the end, every menu with the pad alone: the intro's
// slides skipped, the options page (the music switched off), the chooser's
// cursor taken to the second table, a game, the pause, its question, and
// the chooser left.
TEST_F(GamepadGame, APadPlaysAGameAndEveryMenuAsTheKeyboardDoes) {
  std::vector<test::VirtualPad::Rumble> rumbles;
  const std::filesystem::path padHome = home_.path() / "pad", keyboardHome = home_.path() / "keyboard";
  const std::vector<Recording> byPad = play(padHome, [&rumbles, &padHome] {
    test::VirtualPad pad;
    const auto button = [&pad](SDL_GamepadButton which) { return [&pad, which](bool down) { pad.button(which, down); }; };
    const auto axis = [&pad](SDL_GamepadAxis which, std::int16_t pushed, std::int16_t rest) {
      return [&pad, which, pushed, rest](bool down) { pad.axis(which, down ? pushed : rest); };
    };
    std::this_thread::sleep_for(1500ms);                              // the first slide
    tap(button(SDL_GAMEPAD_BUTTON_SOUTH));                            // skipped
    std::this_thread::sleep_for(3s);                                  // the chooser
    tap(button(SDL_GAMEPAD_BUTTON_BACK), 150ms, 2500ms);              // the options page
    for (int i = 0; i < 3; ++i) tap(button(SDL_GAMEPAD_BUTTON_DPAD_DOWN), 150ms, 300ms);
    tap(button(SDL_GAMEPAD_BUTTON_SOUTH), 150ms, 800ms);              // the music off
    tap(button(SDL_GAMEPAD_BUTTON_EAST), 150ms, 3s);                  // back
    tap(button(SDL_GAMEPAD_BUTTON_DPAD_DOWN));                        // the cursor on table 1
    tap(button(SDL_GAMEPAD_BUTTON_DPAD_DOWN));                        // table 2
    tap(button(SDL_GAMEPAD_BUTTON_SOUTH), 150ms, 0ms);                // played
    waitForTheTable(padHome);
    tap(button(SDL_GAMEPAD_BUTTON_START));                            // a game
    std::this_thread::sleep_for(1s);
    tap(axis(SDL_GAMEPAD_AXIS_RIGHTY, 32000, 0), 1000ms);             // the plunger
    tap(button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER));                    // flippers
    tap(axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767, -32768));
    tap(button(SDL_GAMEPAD_BUTTON_WEST));                             // nudges
    tap(axis(SDL_GAMEPAD_AXIS_LEFTX, -32000, 0));
    tap(button(SDL_GAMEPAD_BUTTON_BACK));                             // pause
    tap(button(SDL_GAMEPAD_BUTTON_EAST));                             // leave?
    tap(button(SDL_GAMEPAD_BUTTON_SOUTH));                            // yes
    std::this_thread::sleep_for(3s);                                  // the chooser
    tap(button(SDL_GAMEPAD_BUTTON_EAST));                             // leave the game
    std::this_thread::sleep_for(3s);
    rumbles = pad.rumbles();
  });
  EXPECT_NE(log_.find("[info ] gamepad plugged in: test pad\n"), std::string::npos) << log_;
  EXPECT_NE(log_.find("[info ] opened table 2\n"), std::string::npos) << log_;
  EXPECT_NE(log_.find("stats: input to the table's step "), std::string::npos) << log_;
  // Flippers, nudges and the plunger's release shook the pad, then it stopped.
  EXPECT_GE(rumbles.size(), 4u);
  if (!rumbles.empty()) {
    EXPECT_EQ(rumbles.back(), (test::VirtualPad::Rumble{0, 0}));
  }

  const std::vector<Recording> byKeyboard = play(keyboardHome, [&keyboardHome] {
    const auto press = [](SDL_Keycode which) { return [which](bool down) { key(which, down); }; };
    std::this_thread::sleep_for(1500ms);
    tap(press(SDLK_SPACE));
    std::this_thread::sleep_for(3s);
    tap(press(SDLK_F5), 150ms, 2500ms);
    for (int i = 0; i < 3; ++i) tap(press(SDLK_DOWN), 150ms, 300ms);
    tap(press(SDLK_RETURN), 150ms, 800ms);
    tap(press(SDLK_ESCAPE), 150ms, 3s);
    tap(press(SDLK_DOWN));
    tap(press(SDLK_DOWN));
    tap(press(SDLK_RETURN), 150ms, 0ms);
    waitForTheTable(keyboardHome);
    tap(press(SDLK_RETURN));
    std::this_thread::sleep_for(1s);
    tap(press(SDLK_DOWN), 1000ms);
    tap(press(SDLK_LSHIFT));
    tap(press(SDLK_RSHIFT));
    tap(press(SDLK_SPACE));
    tap(press(SDLK_SPACE));
    tap(press(SDLK_P));
    tap(press(SDLK_ESCAPE));
    tap(press(SDLK_Y));
    std::this_thread::sleep_for(3s);
    tap(press(SDLK_ESCAPE));
  });
  // Y ends the game: its release is after the recording.
  const Keys expected = {{12, 0}, {12, 1}, {8, 0}, {8, 1}, {1, 0},  {1, 1},  {2, 0},  {2, 1},  {7, 0},
                         {7, 1},  {7, 0},  {7, 1}, {45, 0}, {45, 1}, {13, 0}, {13, 1}, {54, 0}};
  EXPECT_EQ(keys(byPad), expected);
  EXPECT_EQ(keys(byKeyboard), keys(byPad));
  for (const std::vector<Recording>* recordings : {&byPad, &byKeyboard}) {
    for (const Recording& recording : *recordings) {
      EXPECT_EQ(recording.table, 1) << "the second table";
      EXPECT_EQ(recording.settings[GameSettings::musicOff], 1) << "the options page switched the music off";
    }
  }
}

// A recording played back shakes the pad only when controls.txt asks for it.
TEST_F(GamepadGame, APlayedRecordingShakesThePadOnlyWhenAsked) {
  HeadlessTable recorded(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), defaultStart(0, 1994));
  recorded.start();
  // The ball launched so hits the bumpers in frames 196 and 211 (see
  // table_rumble_test).
  recorded.run(parseKeyScript("10 down f1\n11 up f1\n60 down plunger\n119 up plunger\n"
                              "300 down left\n310 up left\n330 down right\n340 up right\n"),
               420);
  const std::filesystem::path file = home_.path() / "game.rpl";
  test::writeBytes(file, recorded.recording().serialize());
  for (const bool asked : {false, true}) {
    SCOPED_TRACE(asked);
    const std::filesystem::path home = home_.path() / (asked ? "asked" : "default");
    if (asked) {
      std::filesystem::create_directories(home / "Lumen" / "Tiltmania");
      const std::string controls = "rumble-during-playback = yes\n";
      test::writeBytes(home / "Lumen" / "Tiltmania" / "controls.txt", Bytes(controls.begin(), controls.end()));
    }
    Options options;
    options.recordings = {file};
    std::vector<test::VirtualPad::Rumble> rumbles;
    runGame(home, options, [&rumbles] {
      test::VirtualPad pad;
      std::this_thread::sleep_for(9s);  // the recording's seven seconds, and the table after
      rumbles = pad.rumbles();
    }, 0ms);
    EXPECT_NE(log_.find("the recording is over"), std::string::npos) << log_;
    if (!asked) {
      EXPECT_TRUE(rumbles.empty());
      continue;
    }
    // The flippers' strokes and the plunger's release, and the kicks.
    const auto has = [&rumbles](const RumblePulse& pulse) {
      return std::find(rumbles.begin(), rumbles.end(), test::VirtualPad::Rumble{pulse.low, pulse.high}) !=
             rumbles.end();
    };
    EXPECT_TRUE(has(pulses::flipper));
    EXPECT_TRUE(has(pulses::plunger));
    EXPECT_TRUE(has(pulses::kicker));
  }
}

}  // namespace
}  // namespace lumen
