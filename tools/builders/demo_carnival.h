#pragma once
// The demo folder's TABLE1.PRG: a table of the project's own design in
// Carnival's layout, playable by the physics. Its pictures and its collision
// masks are drawn from one geometry, so that what the player sees is what
// the ball meets.
#include <cstdint>
#include <vector>

namespace lumen::test {

std::vector<std::uint8_t> demoCarnival();

}  // namespace lumen::test
