/*
 * Checks keyCode's mapping from SDL keys to game codes: modifiers, Space, arrows, Return, Escape,
 * F1 to F8, 1 to 8 and letters have codes, while other keys give 0.
 */
#include "app/key_codes.h"

#include <SDL3/SDL_keyboard.h>
#include <gtest/gtest.h>

namespace lumen {
namespace {

TEST(KeyCodes, EveryKeyWithACodeAndSomeWithout) {
  // Keypad Enter shares Return's 12, while keypad digits, 9, 0, F9 and up, and Tab give 0.
  const std::pair<SDL_Keycode, int> cases[] = {
      {SDLK_LSHIFT, 1}, {SDLK_RSHIFT, 2},  {SDLK_LCTRL, 3}, {SDLK_RCTRL, 4},    {SDLK_LALT, 5},
      {SDLK_RALT, 6},   {SDLK_SPACE, 7},   {SDLK_DOWN, 8},  {SDLK_UP, 9},       {SDLK_LEFT, 10},
      {SDLK_RIGHT, 11}, {SDLK_RETURN, 12}, {SDLK_KP_ENTER, 12}, {SDLK_ESCAPE, 13}, {SDLK_F1, 14},
      {SDLK_F8, 21},    {SDLK_1, 22},      {SDLK_8, 29},    {SDLK_A, 30},       {SDLK_Z, 55},
      {SDLK_F9, 0},     {SDLK_F11, 0},     {SDLK_9, 0},     {SDLK_0, 0},        {SDLK_TAB, 0},
      {SDLK_KP_1, 0},
  };
  for (const auto& [key, code] : cases) EXPECT_EQ(keyCode(key), code) << SDL_GetKeyName(key);
}

}  // namespace
}  // namespace lumen
