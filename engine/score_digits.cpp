#include "engine/score_digits.h"

#include "engine/program.h"

namespace lumen {

void addScore(Program& program, std::uint16_t destination, std::uint16_t source) {
  unsigned carry = 0;
  // Index 11 down to 0; the 1994 code did it as two runs of six digits, and
  // the carry crosses between them like between any two digits.
  for (int i = 11; i >= 0; --i) {
    std::uint8_t& d = program.dataByte(static_cast<std::uint16_t>(destination + i));
    const std::uint8_t a = d;
    const std::uint8_t b = program.dataByte(static_cast<std::uint16_t>(source + i));
    auto sum = static_cast<std::uint8_t>(a + b + carry);
    if ((sum & 15) > 9 || (a & 15) + (b & 15) + carry > 15) {
      sum = static_cast<std::uint8_t>(sum + 6);
      carry = 1;
    } else {
      carry = 0;
    }
    d = sum & 15;
  }
}

}  // namespace lumen
