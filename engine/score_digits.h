#pragma once
// The tables' amounts: 12-digit decimal numbers in the data segment, one
// digit 0 to 9 a byte, most significant first. Scores, bonuses, kicker
// rewards and high scores are all kept this way.
#include <cstdint>

namespace lumen {

class Program;

// Adds the 12-digit number at `source` to the one at `destination` in place,
// as the game did it: two runs of six digits with the carry running on, a
// digit byte above 9 adjusted as a decimal digit, the carry out of the first
// digit dropped (999999999999 + 1 is 0). The two may be the same number.
void addScore(Program& program, std::uint16_t destination, std::uint16_t source);

}  // namespace lumen
