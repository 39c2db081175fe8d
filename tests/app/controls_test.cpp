/*
 * Tests Controls, which maps SDL keys to the game's keyboard codes and actions to pad controls,
 * and holds the rumble strength and whether a played recording rumbles. read applies its text line
 * by line, logging each unreadable line by number to stderr and leaving the values that line would
 * have set as they were. load writes the default text when the folder has no controls.txt and
 * otherwise reads the player's file without rewriting it.
 */
#include "app/controls.h"

#include <SDL3/SDL_keyboard.h>
#include <gtest/gtest.h>

#include "base/bytes.h"

#include "support/test_support.h"

namespace lumen {
namespace {

// True when the action's pad list contains control; one action can be bound to several pad
// controls.
bool padHas(const Controls& controls, Action action, PadControl control) {
  const auto& pad = controls.binding(action).pad;
  return std::find(pad.begin(), pad.end(), control) != pad.end();
}

TEST(Controls, DefaultsGiveTheKeyboardsOwnCodes) {
  const Controls controls;
  // Each key paired with the code keyboardCode must return for it.
  const std::pair<SDL_Keycode, int> cases[] = {
      {SDLK_LSHIFT, 1}, {SDLK_RSHIFT, 2}, {SDLK_LCTRL, 3}, {SDLK_RCTRL, 4}, {SDLK_DOWN, 8},
      {SDLK_SPACE, 7},  {SDLK_RETURN, 12}, {SDLK_P, 45},  {SDLK_ESCAPE, 13}, {SDLK_Y, 54}, {SDLK_TAB, 0},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(controls.keyboardCode(key), code) << SDL_GetKeyName(key);
  EXPECT_TRUE(padHas(controls, Action::plunger, {PadControl::stick, SDL_GAMEPAD_AXIS_RIGHTY, 1}));
  EXPECT_TRUE(padHas(controls, Action::plunger, {PadControl::button, SDL_GAMEPAD_BUTTON_SOUTH, 0}));
  EXPECT_TRUE(padHas(controls, Action::leftFlipper, {PadControl::trigger, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0}));
  EXPECT_TRUE(padHas(controls, Action::nudge, {PadControl::flick, SDL_GAMEPAD_AXIS_LEFTX, 0}));
  EXPECT_EQ(controls.rumble(), 100);
  EXPECT_FALSE(controls.rumbleDuringPlayback());
}

TEST(Controls, BadLinesAreLoggedByNumberAndTheGoodOnesStillApply) {
  Controls controls;
  testing::internal::CaptureStderr();
  controls.read(
      "# flippers on Ctrl\n"
      "left-flipper = Left Ctrl, pad:leftshoulder\n"
      "right-flipper = Right Ctrl, pad:nosuchbutton\n"  // the whole line is left out
      "jump = Space\n"
      "nudge Space\n"
      "right-flipper = Right Ctrl, pad:south\n"
      "plunger = , pad:south\n"
      "rumble = 250\n"
      "rumble = 40\n"
      "rumble-during-playback = yes\n"
      "rumble-during-playback = 1\n");
  const std::string log = testing::internal::GetCapturedStderr();
  for (int line : {3, 4, 5, 7, 8, 11}) {
    EXPECT_NE(log.find("controls.txt line " + std::to_string(line) + " cannot be read"), std::string::npos) << log;
  }
  // Good lines, the comment line among them, produce no message for their number.
  for (int line : {1, 2, 6, 9, 10}) {
    EXPECT_EQ(log.find("controls.txt line " + std::to_string(line) + " "), std::string::npos) << log;
  }
  // Left Ctrl now gives 1 and Right Ctrl 2, the codes the Shift keys have by default, so a binding
  // line takes over the action's keyboard code.
  EXPECT_EQ(controls.keyboardCode(SDLK_LCTRL), 1);
  EXPECT_EQ(controls.keyboardCode(SDLK_RCTRL), 2);
  // Binding left-flipper to leftshoulder dropped its default left trigger: a line replaces the pad
  // list rather than adding to it.
  EXPECT_FALSE(padHas(controls, Action::leftFlipper, {PadControl::trigger, SDL_GAMEPAD_AXIS_LEFT_TRIGGER, 0}));
  EXPECT_TRUE(padHas(controls, Action::rightFlipper, {PadControl::button, SDL_GAMEPAD_BUTTON_SOUTH, 0}));
  // The bad plunger line left the plunger as it was.
  EXPECT_TRUE(padHas(controls, Action::plunger, {PadControl::stick, SDL_GAMEPAD_AXIS_RIGHTY, 1}));
  // A later good line wins: rumble 40 after the refused 250, and yes stays because the later 1 is
  // refused.
  EXPECT_EQ(controls.rumble(), 40);
  EXPECT_TRUE(controls.rumbleDuringPlayback());
}

TEST(Controls, TheFileIsWrittenWithTheDefaultsAndThenRead) {
  test::TempDir folder;
  // The folder is empty here, so load writes controls.txt with the default text.
  const Controls first = Controls::load(folder.path());
  const Bytes written = test::readBytes(folder.path() / "controls.txt");
  EXPECT_EQ(std::string(written.begin(), written.end()), Controls::defaultText());
  const std::string mine = "rumble = 0\nnudge = N, pad:north\n";
  test::writeBytes(folder.path() / "controls.txt", Bytes(mine.begin(), mine.end()));
  const Controls second = Controls::load(folder.path());
  EXPECT_EQ(second.rumble(), 0);
  // N gives 7, the code Space has by default, so the nudge line moved that code onto N.
  EXPECT_EQ(second.keyboardCode(SDLK_N), 7);
  EXPECT_TRUE(padHas(second, Action::nudge, {PadControl::button, SDL_GAMEPAD_BUTTON_NORTH, 0}));
  // The default west button is gone because the line named only north.
  EXPECT_FALSE(padHas(second, Action::nudge, {PadControl::button, SDL_GAMEPAD_BUTTON_WEST, 0}));
  // What the player wrote is kept.
  const Bytes kept = test::readBytes(folder.path() / "controls.txt");
  EXPECT_EQ(std::string(kept.begin(), kept.end()), mine);
}

}  // namespace
}  // namespace lumen
