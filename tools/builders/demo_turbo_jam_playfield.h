#pragma once
// Turbo Jam's demo playfield: a race track round the top of the table (the
// lap loop the rules count, fed by the shooter lane and open to the
// flippers at both ends), a bank of three targets under the track, another
// on its inner rail, three timed targets on the shooter lane's wall, three
// bumpers, two slingshots, the jam lane and two holes, the two flippers
// at the foot and an upper flipper on the right that shoots back up the
// field. The masks, slope zones, flippers, picture and boxes all come from
// the one shape drawn here.
namespace lumen::test {

class TableBuilder;

// The playfield: masks, slope zones, surfaces, kickers, the three
// flippers, the ball's place, the picture.
void addTurboJamPlayfield(TableBuilder& b);

// Where the rules meet the playfield (the ball's centre for zones, the
// contact point for targets): written after the playfield.
void addTurboJamBoxes(TableBuilder& b);

}  // namespace lumen::test
