#pragma once
// Which game a posted run plays. The game draws a new random seed for every
// game it starts, and the table's whole course follows from that seed and the
// keys; so every run with the same table and seed is the same game played
// again, whatever else its bytes say (another claim, a cheat flag, a byte the
// replay skips, keys after the end), and is kept once.
#include <string>

#include "replay/recording.h"

namespace lumen {

// SHA-256, as 64 lower-case hexadecimal digits, of the table and the seed.
std::string gameDigest(const Recording &recording);

} // namespace lumen
