/*
 * Drives Gamepads with SDL virtual pads and checks what it reports. Each test plugs in pads and
 * moves their buttons and axes. It then pumps SDL's queue through Gamepads::handle in a chosen
 * PadContext and compares the (code, down) pairs that come back. The tests cover the mapping in
 * each context, the stick's press and release lines, plugging and unplugging, and how rumble is
 * mixed, scaled and routed.
 */
#include "app/gamepads.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include "support/virtual_pad.h"

namespace lumen {
namespace {

using Presses = std::vector<std::pair<int, bool>>;

class GamepadsTest : public testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(SDL_Init(SDL_INIT_GAMEPAD)) << SDL_GetError(); }
  void TearDown() override {
    // pads_ is destroyed first, so the Gamepads object goes away while SDL is still initialised,
    // before SDL_Quit shuts the subsystem down.
    pads_.reset();
    SDL_Quit();
  }

  // The key codes the pads' pending events give in `context`.
  Presses pump(PadContext context) {
    Presses presses;
    // This makes SDL read the pads' current state, so changes made through the virtual pads since
    // the last pump become queued events before polling.
    SDL_UpdateJoysticks();
    SDL_Event event;
    while (SDL_PollEvent(&event)) {
      pads_->handle(event, context, [&presses](int code, bool down) { presses.emplace_back(code, down); });
    }
    return presses;
  }

  // It is built with the fixture, before SetUp calls SDL_Init, so each test's first pump is what
  // lets it see pads already plugged in.
  std::unique_ptr<Gamepads> pads_ = std::make_unique<Gamepads>();
};

TEST_F(GamepadsTest, ControlsGiveTheKeyCodesOfTheirContext) {
  test::VirtualPad pad;
  pump(PadContext::table);
  ASSERT_EQ(pads_->count(), 1u);
  struct Case {
    const char* what;
    PadContext context;
    std::function<void(bool)> move;
    int code;
  };
  // Each helper builds a case's move. Called with true it presses the button or pushes the axis,
  // and with false it releases it or returns the axis to rest, e.g. the right trigger goes to
  // 32767 and back to -32768.
  const auto button = [&pad](SDL_GamepadButton which) { return [&pad, which](bool down) { pad.button(which, down); }; };
  const auto axis = [&pad](SDL_GamepadAxis which, std::int16_t pushed, std::int16_t rest) {
    return [&pad, which, pushed, rest](bool down) { pad.axis(which, down ? pushed : rest); };
  };
  // The codes match those keyCode gives keys (8 as SDLK_DOWN, 7 as Space, 12 as Return, 13 as
  // Escape). One button can give different codes by context: south is 8 at the table, 7 in the
  // slides and 12 in the menu.
  const Case cases[] = {
      {"left shoulder", PadContext::table, button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER), 1},
      {"right trigger", PadContext::table, axis(SDL_GAMEPAD_AXIS_RIGHT_TRIGGER, 32767, -32768), 2},
      {"right stick down", PadContext::table, axis(SDL_GAMEPAD_AXIS_RIGHTY, 30000, 0), 8},
      {"south in play", PadContext::table, button(SDL_GAMEPAD_BUTTON_SOUTH), 8},
      {"west", PadContext::table, button(SDL_GAMEPAD_BUTTON_WEST), 7},
      {"left stick flicked", PadContext::table, axis(SDL_GAMEPAD_AXIS_LEFTX, -32000, 0), 7},
      {"start", PadContext::table, button(SDL_GAMEPAD_BUTTON_START), 12},
      {"back", PadContext::table, button(SDL_GAMEPAD_BUTTON_BACK), 45},
      {"south in the intro's slides", PadContext::slides, button(SDL_GAMEPAD_BUTTON_SOUTH), 7},
      {"start in the intro's slides", PadContext::slides, button(SDL_GAMEPAD_BUTTON_START), 7},
      {"east in the intro's slides", PadContext::slides, button(SDL_GAMEPAD_BUTTON_EAST), 13},
      {"d-pad down in the menu", PadContext::menu, button(SDL_GAMEPAD_BUTTON_DPAD_DOWN), 8},
      {"d-pad left in the menu", PadContext::menu, button(SDL_GAMEPAD_BUTTON_DPAD_LEFT), 10},
      {"south in the menu", PadContext::menu, button(SDL_GAMEPAD_BUTTON_SOUTH), 12},
      {"east in the menu", PadContext::menu, button(SDL_GAMEPAD_BUTTON_EAST), 13},
      {"start in the menu", PadContext::menu, button(SDL_GAMEPAD_BUTTON_START), 12},
      {"right shoulder in the menu", PadContext::menu, button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER), 15},
      {"back in the menu", PadContext::menu, button(SDL_GAMEPAD_BUTTON_BACK), 18},
      {"east while paused", PadContext::paused, button(SDL_GAMEPAD_BUTTON_EAST), 13},
      {"south while paused", PadContext::paused, button(SDL_GAMEPAD_BUTTON_SOUTH), 45},
      {"south in a question", PadContext::question, button(SDL_GAMEPAD_BUTTON_SOUTH), 54},
      {"east in a question", PadContext::question, button(SDL_GAMEPAD_BUTTON_EAST), 43},
  };
  for (const Case& c : cases) {
    c.move(true);
    const Presses down = pump(c.context);
    // Let go in another context: the release is still the code that went down.
    c.move(false);
    // The menu maps south to 12 rather than 8, so releasing there shows that Gamepads remembers
    // the code each control pressed.
    const Presses up = pump(PadContext::menu);
    EXPECT_EQ(down, (Presses{{c.code, true}})) << c.what;
    EXPECT_EQ(up, (Presses{{c.code, false}})) << c.what;
  }
}

TEST_F(GamepadsTest, AStickHoldsBetweenItsLinesAndAPulledPadLetsGo) {
  test::VirtualPad pad;
  pump(PadContext::table);
  pad.axis(SDL_GAMEPAD_AXIS_RIGHTY, 12000);  // not yet past half way
  EXPECT_EQ(pump(PadContext::table), Presses{});
  // 20000 crosses the press line. Coming back to 12000 does not release, so the stick has a press
  // line above its release line.
  pad.axis(SDL_GAMEPAD_AXIS_RIGHTY, 20000);
  EXPECT_EQ(pump(PadContext::table), (Presses{{8, true}}));
  pad.axis(SDL_GAMEPAD_AXIS_RIGHTY, 12000);  // still held
  EXPECT_EQ(pump(PadContext::table), Presses{});
  // Pushing back to 20000 while already held adds nothing, so only the shoulder's press is
  // reported.
  pad.axis(SDL_GAMEPAD_AXIS_RIGHTY, 20000);
  pad.button(SDL_GAMEPAD_BUTTON_LEFT_SHOULDER, true);
  EXPECT_EQ(pump(PadContext::table), (Presses{{1, true}}));
  // A second pad plugged in during play works beside the first.
  test::VirtualPad second;
  pump(PadContext::table);
  EXPECT_EQ(pads_->count(), 2u);
  second.button(SDL_GAMEPAD_BUTTON_RIGHT_SHOULDER, true);
  EXPECT_EQ(pump(PadContext::table), (Presses{{2, true}}));
  // Pulled out, the first lets go of what it held.
  pad.detach();
  Presses released = pump(PadContext::table);
  // One removal releases both held codes in no fixed order, so they are sorted before comparing.
  std::sort(released.begin(), released.end());
  EXPECT_EQ(released, (Presses{{1, false}, {8, false}}));
  EXPECT_EQ(pads_->count(), 1u);
}

TEST_F(GamepadsTest, RumbleGoesToThePadUsedLastMixedAndScaled) {
  Controls controls;
  controls.read("rumble = 50\n");
  pads_->setControls(controls);
  test::VirtualPad first;
  test::VirtualPad last;
  pump(PadContext::table);
  // Pressing a button makes this pad the one used last, so it alone receives rumble and first gets
  // none.
  last.button(SDL_GAMEPAD_BUTTON_WEST, true);
  pump(PadContext::table);
  // With rumble = 50 each strength is halved, and overlapping pulses take the stronger value per
  // motor. At 1000 the pad gets 0x4000,0x1000. At 1050 low stays max(0x8000,0x2000)/2 = 0x4000 and
  // high becomes 0x2000. At 1100 the first pulse (100 long) ends, leaving 0x1000,0x2000. At 1350
  // the second (300 from 1050) ends, giving 0,0.
  pads_->rumble({0x8000, 0x2000, 100}, 1000);
  pads_->rumble({0x2000, 0x4000, 300}, 1050);  // weaker low, stronger high
  pads_->updateRumble(1060);                    // nothing new
  pads_->updateRumble(1100);                    // the first pulse ended
  pads_->updateRumble(1350);                    // all over
  EXPECT_TRUE(first.rumbles().empty());
  const std::vector<test::VirtualPad::Rumble> expected = {
      {0x4000, 0x1000}, {0x4000, 0x2000}, {0x1000, 0x2000}, {0, 0}};
  EXPECT_EQ(last.rumbles(), expected);
}

}  // namespace
}  // namespace lumen
