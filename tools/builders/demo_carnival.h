#pragma once
// The demo folder's TABLE1.PRG: a Carnival table of the project's own.
#include <cstdint>
#include <vector>

namespace lumen::test {

std::vector<std::uint8_t> demoCarnival();

}  // namespace lumen::test
