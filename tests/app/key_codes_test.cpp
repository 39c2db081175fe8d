#include "app/key_codes.h"

#include <SDL3/SDL_keyboard.h>
#include <gtest/gtest.h>

#include <vector>

namespace lumen {
namespace {

TEST(KeyCodes, EveryKeyWithACodeAndSomeWithout) {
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

TEST(KeyCodes, ScanCodesTheTableKernelReceives) {
  using Bytes = std::vector<std::uint8_t>;
  const std::pair<int, Bytes> presses[] = {
      {1, {0x2A}},        {2, {0x36}},        {3, {0x1D}},  {4, {0xE0, 0x1D}}, {5, {0x38}},  {6, {0xE0, 0x38}},
      {7, {0x39}},        {8, {0xE0, 0x50}},  {9, {0xE0, 0x48}}, {10, {0xE0, 0x4B}}, {11, {0xE0, 0x4D}},
      {12, {0x1C}},       {13, {0x01}},       {14, {0x3B}}, {21, {0x42}},      {22, {0x3B}},  {29, {0x42}},
      {30, {0x1E}},       {31, {0x30}},       {45, {0x19}}, {42, {0x32}},      {54, {0x15}},  {55, {0x2C}},
      {0, {}},            {56, {}},           {-1, {}},
  };
  for (const auto& [code, make] : presses) {
    const ScanCodes down(code, true);
    EXPECT_EQ(Bytes(down.bytes().begin(), down.bytes().end()), make) << code;
    // A release is the same bytes with bit 7 set on the last.
    Bytes brk = make;
    if (!brk.empty()) brk.back() |= 0x80;
    const ScanCodes up(code, false);
    EXPECT_EQ(Bytes(up.bytes().begin(), up.bytes().end()), brk) << code;
  }
}

}  // namespace
}  // namespace lumen
