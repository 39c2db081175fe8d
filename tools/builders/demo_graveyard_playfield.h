#pragma once
// Graveyard's own playfield for the demo folder's TABLE4.PRG: three skill
// lanes between tombstones at the top, a bank of nine targets down the left
// wall, three bumpers, a hole on the right, and a ramp that climbs from the
// middle of the table to the second level, turns at the top and comes down
// over the playfield to the left inlane, hiding the ball that rolls under it.
#include <cstdint>

namespace lumen::test {

class TableBuilder;

// Where the ramp's boxes lie (the ball's centre), for the rules' data and
// the tests: the entrance that lifts the ball, the box below it that lets a
// ball rolling back down return, the ramp's zone at the top of its turn and
// the exit that puts the ball back on the playfield.
struct GraveyardRamp {
  static constexpr std::uint16_t entranceX0 = 196, entranceY0 = 300, entranceX1 = 230, entranceY1 = 346;
  static constexpr std::uint16_t backX0 = 198, backY0 = 356, backX1 = 228, backY1 = 372;
  static constexpr std::uint16_t topX0 = 176, topY0 = 104, topX1 = 236, topY1 = 132;
  static constexpr std::uint16_t exitX0 = 22, exitY0 = 380, exitX1 = 62, exitY1 = 408;
};

// The masks of both levels, slopes, cover, surfaces, bumpers, flippers,
// picture and the shared parts.
void addGraveyardPlayfield(TableBuilder& b);
// The zones, contacts and level switches of the playfield, after it.
void addGraveyardBoxes(TableBuilder& b);

}  // namespace lumen::test
