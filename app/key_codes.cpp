/*
 * Maps SDL key symbols to the App's compact codes: the modifiers, Space, arrows, Enter and Escape
 * get fixed codes 1 to 13, and three runs of keys follow; any other key gives 0.
 */
#include "app/key_codes.h"

namespace lumen {

int keyCode(SDL_Keycode key) {
  switch (key) {
    case SDLK_LSHIFT: return 1;
    case SDLK_RSHIFT: return 2;
    case SDLK_LCTRL: return 3;
    case SDLK_RCTRL: return 4;
    case SDLK_LALT: return 5;
    case SDLK_RALT: return 6;
    case SDLK_SPACE: return 7;
    case SDLK_DOWN: return 8;
    case SDLK_UP: return 9;
    case SDLK_LEFT: return 10;
    case SDLK_RIGHT: return 11;
    case SDLK_RETURN:
    case SDLK_KP_ENTER: return 12;
    case SDLK_ESCAPE: return 13;
    default: break;
  }
  // Each run counts from its first key: F1 to F8 give 14 to 21, the digits 1 to 8 give 22 to 29,
  // and A to Z give 30 to 55.
  if (key >= SDLK_F1 && key <= SDLK_F8) return 14 + static_cast<int>(key - SDLK_F1);
  if (key >= SDLK_1 && key <= SDLK_8) return 22 + static_cast<int>(key - SDLK_1);
  if (key >= SDLK_A && key <= SDLK_Z) return 30 + static_cast<int>(key - SDLK_A);
  return 0;
}

}  // namespace lumen
