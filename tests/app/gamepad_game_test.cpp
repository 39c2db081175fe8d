// A whole game on the demo table played with a pad attached inside the
// game's own process (plugged in once the table is open), and the same
// presses made on the keyboard: both recordings hold the same keys.
#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <thread>

#include "app/app.h"
#include "replay/recording.h"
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
  // Runs the game in this process on table 1 while `script` plays on its own
  // thread once SDL runs; the keys of the saved recording.
  Keys play(const std::filesystem::path& home, const std::function<void()>& script) {
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    setenv("SDL_AUDIO_DRIVER", "dummy", 1);
    // The test display has no window manager to keep the focus on the game.
    setenv("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS", "1", 1);
    Options options;
    options.dataDir = demo_.path();
    options.table = 1;
    options.scale = 1;
    options.hd = false;
    options.crt = false;
    options.stats = true;
    std::atomic<bool> over = false;
    std::thread player([&] {
      while (!SDL_WasInit(SDL_INIT_GAMEPAD)) std::this_thread::sleep_for(10ms);
      std::this_thread::sleep_for(1500ms);  // the table opens
      script();
      // Should the game not have ended by the menu, it is closed.
      for (int wait = 0; wait < 200 && !over; ++wait) std::this_thread::sleep_for(100ms);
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
    const auto folder = home / "Lumen" / "Tiltmania" / "replays";
    Keys keys;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
      if (!entry.is_regular_file()) continue;
      const std::optional<Recording> recording = Recording::parse(test::readBytes(entry.path()));
      EXPECT_TRUE(recording) << entry.path();
      if (!recording) continue;
      for (const RecordingEvent& event : recording->events) {
        if (event.kind != RecordingEvent::musicWord) keys.emplace_back(event.value, event.kind);
      }
    }
    EXPECT_FALSE(keys.empty()) << "no recording saved\n" << log_;
    return keys;
  }

  static void tap(const std::function<void(bool)>& control, std::chrono::milliseconds held = 150ms) {
    control(true);
    std::this_thread::sleep_for(held);
    control(false);
    std::this_thread::sleep_for(400ms);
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

TEST_F(GamepadGame, APadPlaysAGameAndLeavesByTheMenusAsTheKeyboardDoes) {
  std::vector<test::VirtualPad::Rumble> rumbles;
  const Keys byPad = play(home_.path() / "pad", [&rumbles] {
    test::VirtualPad pad;
    std::this_thread::sleep_for(300ms);
    const auto button = [&pad](SDL_GamepadButton which) { return [&pad, which](bool down) { pad.button(which, down); }; };
    const auto axis = [&pad](SDL_GamepadAxis which, std::int16_t pushed, std::int16_t rest) {
      return [&pad, which, pushed, rest](bool down) { pad.axis(which, down ? pushed : rest); };
    };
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
  EXPECT_NE(log_.find("stats: input to the table's step "), std::string::npos) << log_;
  // Flippers, nudges and the plunger's release shook the pad, then it stopped.
  EXPECT_GE(rumbles.size(), 4u);
  if (!rumbles.empty()) {
    EXPECT_EQ(rumbles.back(), (test::VirtualPad::Rumble{0, 0}));
  }

  const Keys byKeyboard = play(home_.path() / "keyboard", [] {
    const auto press = [](SDL_Keycode which) { return [which](bool down) { key(which, down); }; };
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
  EXPECT_EQ(byPad, expected);
  EXPECT_EQ(byKeyboard, byPad);
}

}  // namespace
}  // namespace lumen
