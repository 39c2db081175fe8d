#pragma once
// The demo folder's TABLE1.PRG: a table of the project's own design in
// Carnival's layout, playable by the physics. Its pictures and its collision
// masks are drawn from one geometry, so that what the player sees is what
// the ball meets.
#include <array>
#include <cstdint>
#include <vector>

namespace lumen::test {

class TableBuilder;

// What tells the demo tables apart: their lamps (in rows on the playfield,
// colours 101 on), their lettering and their background colour.
struct DemoLook {
  int lamps = 56;
  const char* title = "LUMEN";
  const char* subtitle = "DEMO";
  std::array<std::uint8_t, 3> background{24, 16, 72};
};

// The demo playfield's masks, slopes, surfaces, bumpers, flippers, ball
// place, pictures and score display, written by Carnival's offsets (through
// the builder's translation for the other tables' layouts).
void addDemoPlayfield(TableBuilder& b, const DemoLook& look);

// The playfield alone, for the physics.
std::vector<std::uint8_t> demoCarnival();

// The playfield with Carnival's game data: the demo folder's TABLE1.PRG, a
// whole game.
std::vector<std::uint8_t> demoCarnivalGame();

}  // namespace lumen::test
