#pragma once
// A score as the game keeps it (twelve digits, most significant first) in
// the text a person reads.
#include <array>
#include <cstdint>
#include <string>

namespace lumen {

// The number the digits make, without leading zeros ("0" when all are zero);
// a digit above 9 stands for its last decimal digit.
inline std::string scoreText(const std::array<std::uint8_t, 12>& digits) {
  std::string text;
  for (const std::uint8_t digit : digits) {
    if (!text.empty() || digit != 0) text += static_cast<char>('0' + digit % 10);
  }
  return text.empty() ? "0" : text;
}

}  // namespace lumen
