#pragma once
// The App's key codes 1 to 55, the only key input the screens receive.
#include <SDL3/SDL_keycode.h>

namespace lumen {

// 0 for keys without a code.
int keyCode(SDL_Keycode key);

}  // namespace lumen
