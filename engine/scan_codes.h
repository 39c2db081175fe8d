#pragma once
// The PC keyboard bytes a table's kernel receives for the App's key codes.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

namespace lumen {

// The set-1 scan code bytes of a key code going down or up: 0xE0 first for
// an extended key, bit 7 set on release. None for codes outside 1 to 55.
class ScanCodes {
 public:
  ScanCodes(int code, bool down);
  std::span<const std::uint8_t> bytes() const& { return std::span(bytes_).first(count_); }
  // The bytes live in the object: a temporary's would be gone at once.
  std::span<const std::uint8_t> bytes() const&& = delete;

 private:
  std::array<std::uint8_t, 2> bytes_{};
  std::size_t count_ = 0;
};

}  // namespace lumen
