/*
 * Attaches an SDL virtual gamepad and keeps it open, so values set with button and axis persist.
 * SDL passes rumble requests to the static rumble callback, which finds the object through
 * userdata and appends under lock_; rumbles() copies under the same lock.
 */
#include "support/virtual_pad.h"

#include <stdexcept>
#include <string>

namespace lumen::test {

VirtualPad::VirtualPad() {
  SDL_VirtualJoystickDesc desc;
  SDL_INIT_INTERFACE(&desc);
  desc.type = SDL_JOYSTICK_TYPE_GAMEPAD;
  desc.naxes = SDL_GAMEPAD_AXIS_COUNT;
  desc.nbuttons = SDL_GAMEPAD_BUTTON_COUNT;
  desc.name = "test pad";
  desc.userdata = this;
  desc.Rumble = rumble;
  id_ = SDL_AttachVirtualJoystick(&desc);
  if (id_ == 0) throw std::runtime_error(std::string("cannot attach a virtual pad: ") + SDL_GetError());
  joystick_ = SDL_OpenJoystick(id_);
}

VirtualPad::~VirtualPad() { detach(); }

void VirtualPad::detach() {
  if (id_ == 0) return;
  SDL_CloseJoystick(joystick_);
  SDL_DetachVirtualJoystick(id_);
  // Zeroing id_ makes a later detach or the destructor return at once.
  id_ = 0;
}

void VirtualPad::button(SDL_GamepadButton button, bool down) {
  SDL_SetJoystickVirtualButton(joystick_, button, down);
}

void VirtualPad::axis(SDL_GamepadAxis axis, std::int16_t value) { SDL_SetJoystickVirtualAxis(joystick_, axis, value); }

std::vector<VirtualPad::Rumble> VirtualPad::rumbles() const {
  std::lock_guard<std::mutex> hold(lock_);
  return rumbles_;
}

bool VirtualPad::rumble(void* self, std::uint16_t low, std::uint16_t high) {
  auto* pad = static_cast<VirtualPad*>(self);
  std::lock_guard<std::mutex> hold(pad->lock_);
  pad->rumbles_.push_back({low, high});
  return true;
}

}  // namespace lumen::test
