#pragma once
// The demo folder's TABLE1.PRG: a table of the project's own design in
// Carnival's layout, playable by the physics. Its pictures and its collision
// masks are drawn from one geometry, so that what the player sees is what
// the ball meets.
#include <cstdint>
#include <vector>

namespace lumen::test {

// The playfield alone, for the physics.
std::vector<std::uint8_t> demoCarnival();

// The playfield with Carnival's game data: the demo folder's TABLE1.PRG, a
// whole game.
std::vector<std::uint8_t> demoCarnivalGame();

}  // namespace lumen::test
