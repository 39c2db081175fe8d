#pragma once
// The game data that Carnival's rules and the shared game flow read, of our
// own design, for a Carnival-layout program: lamp records and colour lists,
// score records in both forms, songs and sounds, the sequences of the end of
// a ball and of game over, texts, the player records, the high-score table,
// the typed codes, and the playfield's zones, contacts, kickers and level
// switches as records.
//
// Positions on the 320 x 576 playfield (x, y of the ball's corner + 8):
// shooter lane 292-319 x 300-575 (new ball at 300, 540; served at 300, 520),
// its exit 250-319 x 20-60, four top lanes at x 60, 100, 140, 180 (y 40-60),
// the loop's two gates at 20-40 and 270-290 x 200-230, the ramp entrance
// 120-150 x 150-165, the award hole 30-45 x 120-135, the centre hole
// 152-168 x 330-345, the upper hole 250-270 x 305-325, three bank targets
// 100-140 x 380-395.
#include "tools/builders/table_builder.h"

namespace lumen::test {

void addCarnivalRules(TableBuilder& b);

}  // namespace lumen::test
