// The start-up questions and busy screen in a real window, answered by keys
// sent to the X server, and what the X server then shows.
#include "app/prompt_window.h"

#include <gtest/gtest.h>

#include <SDL3/SDL.h>

#include <algorithm>
#include <thread>

#include "render/gl_functions.h"
#include "render/prompt_pictures.h"
#include "support/test_support.h"
#include "support/virtual_pad.h"
#include "support/x_session.h"

namespace lumen {
namespace {

using namespace std::chrono_literals;
using Rgb = std::array<std::uint8_t, 3>;

// The colour the answer marker is drawn in and the window's empty background; the screen checks
// compare grabbed pixels against these exact RGB values.
constexpr Rgb marker = {255, 200, 80};
constexpr Rgb background = {16, 16, 24};

class PromptWindowTest : public testing::Test {
 protected:
  // SDL_Init is retried up to 30 more times, 100 ms apart, so a display that is still starting up
  // does not fail the whole suite.
  static void SetUpTestSuite() {
    ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display";
    bool started = SDL_Init(SDL_INIT_VIDEO);
    for (int attempt = 0; !started && attempt < 30; ++attempt) {
      SDL_Delay(100);
      started = SDL_Init(SDL_INIT_VIDEO);
    }
    ASSERT_TRUE(started) << SDL_GetError();
  }

  // The window id is looked up by the title given to openWindow, waiting up to 5 s; the key and
  // screen helpers address the window through it.
  void SetUp() override {
    ASSERT_TRUE(window_.openWindow("prompt test", 640, 480));
    ASSERT_TRUE(loadGlFunctions());
    ASSERT_TRUE(renderer_.setUp(test::binaryDir() / "shaders", 640, 480, 1.0));
    letters_ = readPromptLetters(test::binaryDir() / "font.png");
    ASSERT_FALSE(letters_.empty());
    const auto id = test::waitForWindow("prompt test", 5s);
    ASSERT_TRUE(id);
    windowId_ = *id;
  }

  // Sends the keys from another thread while the question waits on this one.
  bool answerWith(const std::vector<std::string>& keys, const std::vector<std::string>& lines) {
    // The lambda holds keys by reference, which stays valid because join runs before answerWith
    // returns; askYesNo blocks this thread until an answer comes, so the keys have to come from
    // another one.
    std::thread sender([&] {
      for (const std::string& key : keys) test::pressKey(windowId_, key);
    });
    const bool yes = prompts_.askYesNo(lines);
    sender.join();
    return yes;
  }

  // These members come before prompts_ because it is built from references to them and from a
  // callback into passedOn_, and members are constructed in declaration order.
  Window window_;
  Renderer renderer_;
  PaletteFrame frame_{640, 480};
  PromptLetters letters_;
  std::vector<SDL_Event> passedOn_;
  PromptWindow prompts_{window_, renderer_, frame_, letters_, [this](const SDL_Event& e) { passedOn_.push_back(e); }};
  std::string windowId_;
};

TEST_F(PromptWindowTest, KeysAnswerTheQuestion) {
  struct Case {
    std::vector<std::string> keys;
    bool yes;
  };
  // Each case pairs a key sequence with the answer it must give; Return alone answers yes, Down
  // then Return answers no, and F3 is not taken by the question.
  const std::vector<Case> cases = {
      {{"Return"}, true},          {{"Down", "Return"}, false}, {{"Tab", "Tab", "space"}, true},
      {{"Left", "KP_Enter"}, false}, {{"n"}, false},              {{"Right", "y"}, true},
      {{"Escape"}, false},         {{"F3", "Up", "Return"}, false},
  };
  for (const Case& c : cases) {
    const bool answer = answerWith(c.keys, {"SAY YES", "OR NO?"});
    // The failure message names the first key and how many follow it, for example "Down and 1
    // more".
    EXPECT_EQ(answer, c.yes) << c.keys.front() << " and " << c.keys.size() - 1 << " more";
  }
  EXPECT_FALSE(prompts_.quitAsked());
  EXPECT_TRUE(std::any_of(passedOn_.begin(), passedOn_.end(),
                          [](const SDL_Event& e) { return e.type == SDL_EVENT_KEY_DOWN && e.key.key == SDLK_F3; }))
      << "keys the question does not take go to the window's handling";
}

TEST_F(PromptWindowTest, APadAnswersSouthYesAndEastNo) {
  // The test display has no window manager to keep the focus on the window.
  SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
  // The gamepad subsystem lives only for this test and is quit after the inner block has destroyed
  // the pads and the virtual pad and cleared the prompt's pointer.
  ASSERT_TRUE(SDL_InitSubSystem(SDL_INIT_GAMEPAD)) << SDL_GetError();
  {
    Gamepads pads;
    prompts_.setGamepads(&pads);
    test::VirtualPad pad;
    // For each button the press comes 200 ms after askYesNo starts waiting, is held 100 ms and
    // then released; south must answer yes and east no.
    for (const auto& [pressed, yes] : {std::pair{SDL_GAMEPAD_BUTTON_SOUTH, true}, {SDL_GAMEPAD_BUTTON_EAST, false}}) {
      const SDL_GamepadButton button = pressed;  // clang 14 cannot capture a structured binding
      std::thread presser([&pad, button] {
        std::this_thread::sleep_for(200ms);
        pad.button(button, true);
        std::this_thread::sleep_for(100ms);
        pad.button(button, false);
      });
      EXPECT_EQ(prompts_.askYesNo({"SAY YES", "OR NO?"}), yes);
      presser.join();
    }
    EXPECT_EQ(pads.count(), 1u);
    // The pointer is cleared before pads goes out of scope at the closing brace.
    prompts_.setGamepads(nullptr);
  }
  SDL_QuitSubSystem(SDL_INIT_GAMEPAD);
}

TEST_F(PromptWindowTest, TheQuestionIsOnTheScreenWhileItWaits) {
  // The marker's widest rows beside YES, then beside NO after a flip.
  const std::int32_t row = answerRowTop(480, 1) + 4 + 9;
  // The NO marker is checked 126 pixels to the right of the YES marker, 5 pixels into it.
  const std::int32_t yesMarker = yesLeft(640) - 24;
  test::ScreenPicture first, second;
  std::thread looker([&] {
    // Grabs repeat up to 10 times until the marker shows, then Right moves it; the second grab
    // repeats until the marker sits beside NO, and Return then answers with NO chosen, so the
    // answer is false.
    for (int tries = 0; tries < 10 && first.count(marker) == 0; ++tries) first = test::grabWindow(windowId_);
    test::pressKey(windowId_, "Right");
    for (int tries = 0; tries < 10 && (second.rgb.empty() || second.at(yesMarker + 126 + 5, row) != marker); ++tries)
      second = test::grabWindow(windowId_);
    test::pressKey(windowId_, "Return");
  });
  const bool answer = prompts_.askYesNo({"ARE YOU THERE?"});
  looker.join();
  EXPECT_FALSE(answer);
  ASSERT_FALSE(first.rgb.empty()) << "the window could not be read";
  // At this row the marker spans 11 pixels, yesMarker through yesMarker + 10, and before the flip
  // there is none beside NO.
  for (std::int32_t x = yesMarker; x < yesMarker + 11; ++x) EXPECT_EQ(first.at(x, row), marker) << x;
  EXPECT_EQ(first.at(yesMarker + 11, row), background);
  EXPECT_EQ(first.at(yesMarker + 126 + 5, row), background);
  ASSERT_FALSE(second.rgb.empty());
  EXPECT_EQ(second.at(yesMarker + 5, row), background);
  EXPECT_EQ(second.at(yesMarker + 126 + 5, row), marker);
  // The letters' own colours show on the screen as they are in font.png.
  EXPECT_GT(first.count(letters_.colours()[1]), 0);
}

TEST_F(PromptWindowTest, ClosingTheWindowAnswersNo) {
  // The quit is queued before asking, so askYesNo meets it at once, answers no and records that a
  // quit was asked.
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit));
  EXPECT_FALSE(prompts_.askYesNo({"STILL HERE?"}));
  EXPECT_TRUE(prompts_.quitAsked());
}

TEST_F(PromptWindowTest, BusyScreenShowsTheSpinnerAndEventsAreReported) {
  // showBusy returns after drawing, so the window is grabbed right away with phase 0.
  prompts_.showBusy(0.0, "BUSY", "1 OF 2 MB");
  const test::ScreenPicture shown = test::grabWindow(windowId_);
  ASSERT_FALSE(shown.rgb.empty());
  // Each of the 8 spinner squares at phase 0 must have the same colour at its corner and 5 pixels
  // in, and that colour must not be the background.
  for (int j = 0; j < 8; ++j) {
    const SquarePlace place = spinnerSquare(640, 480, 0.0, j);
    EXPECT_EQ(shown.at(place.x + 5, place.y + 5), shown.at(place.x, place.y)) << j;
    EXPECT_NE(shown.at(place.x + 5, place.y + 5), background) << j;
  }
  EXPECT_EQ(shown.at(spinnerSquare(640, 480, 0.0, 0).x + 5, spinnerSquare(640, 480, 0.0, 0).y + 5), (Rgb{255, 192, 64}));

  test::pressKey(windowId_, "Escape");
  PromptEvent event = PromptEvent::none;
  // pollEvents is called up to 200 times, 10 ms apart, which gives the Escape about two seconds to
  // arrive.
  for (int tries = 0; tries < 200 && event == PromptEvent::none; ++tries) {
    event = prompts_.pollEvents();
    SDL_Delay(10);
  }
  EXPECT_EQ(event, PromptEvent::escape);

  // The second Escape gets 200 ms to reach the queue before the quit is pushed, so both are
  // pending at the single poll, which must report quit.
  test::pressKey(windowId_, "Escape");
  SDL_Delay(200);
  SDL_Event quit{};
  quit.type = SDL_EVENT_QUIT;
  ASSERT_TRUE(SDL_PushEvent(&quit));
  EXPECT_EQ(prompts_.pollEvents(), PromptEvent::quit) << "a quit wins over Escape";
}

}  // namespace
}  // namespace lumen
