#pragma once
// Graveyard's own playfield for the demo folder's TABLE4.PRG: three skill
// lanes between tombstones at the top, a bank of nine targets down the left
// wall, three bumpers, a hole on the right, and a ramp that climbs from the
// middle of the table to the second level, turns at the top and comes down
// over the playfield to the left inlane, hiding the ball that rolls under it.

namespace lumen::test {

class TableBuilder;

// The masks of both levels, slopes, cover, surfaces, bumpers, flippers,
// picture and the shared parts.
void addGraveyardPlayfield(TableBuilder& b);
// The zones, contacts and level switches of the playfield, after it.
void addGraveyardBoxes(TableBuilder& b);

}  // namespace lumen::test
