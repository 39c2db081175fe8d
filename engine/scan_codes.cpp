#include "engine/scan_codes.h"

namespace lumen {

namespace {
constexpr std::uint8_t extended = 0xE0;
constexpr std::uint8_t released = 0x80;
// Set-1 make codes of the letters a to z.
constexpr std::array<std::uint8_t, 26> letterCodes{0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                                   0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                                   0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
// Key codes 1 to 13: the make code, and whether the key is an extended one.
struct Make {
  std::uint8_t code;
  bool extended;
};
constexpr std::array<Make, 13> namedKeys{{{0x2A, false},   // left Shift
                                          {0x36, false},   // right Shift
                                          {0x1D, false},   // left Ctrl
                                          {0x1D, true},    // right Ctrl
                                          {0x38, false},   // left Alt
                                          {0x38, true},    // right Alt
                                          {0x39, false},   // Space
                                          {0x50, true},    // cursor down
                                          {0x48, true},    // cursor up
                                          {0x4B, true},    // cursor left
                                          {0x4D, true},    // cursor right
                                          {0x1C, false},   // Return
                                          {0x01, false}}};  // Escape
}  // namespace

ScanCodes::ScanCodes(int code, bool down) {
  Make make{0, false};
  if (code >= 1 && code <= 13) make = namedKeys[static_cast<std::size_t>(code - 1)];
  // F1 to F8, and the digits 1 to 8, which act as F1 to F8.
  else if (code >= 14 && code <= 21) make.code = static_cast<std::uint8_t>(0x3B + code - 14);
  else if (code >= 22 && code <= 29) make.code = static_cast<std::uint8_t>(0x3B + code - 22);
  else if (code >= 30 && code <= 55) make.code = letterCodes[static_cast<std::size_t>(code - 30)];
  else return;
  if (make.extended) bytes_[count_++] = extended;
  bytes_[count_++] = down ? make.code : static_cast<std::uint8_t>(make.code | released);
}

}  // namespace lumen
