#pragma once
// Quiz Night's own playfield in the demo folder: a left lane whose foot is
// the wheel hole (the ball waits below its lid while the wheel turns and is
// shot back up the lane, where a roof turns it onto the playfield), two
// drop targets guarding the lane's mouth and two more standing free in the
// middle beside the award saucer, the pass zones down the lane, the orbit
// along the top, three bumpers, two slingshots and the flippers. The masks,
// the pictures the rules patch into them, the slope zones, the kickers, the
// zone and contact boxes and the picture are all drawn from one shape.
#include <cstdint>

namespace lumen::test {

class TableBuilder;

void addQuizNightPlayfield(TableBuilder& b);

// The four drop targets as the rules patch them: the mask byte of their
// pictures' top-left corner (row x 40 + column / 8 of the playfield's wall
// mask), their up and down pictures in Quiz Night's data and their width
// in bytes; 16 rows each.
struct QuizNightTarget {
  std::uint16_t at, up, down, width;
};
inline constexpr QuizNightTarget quizNightTargets[4]{
    {0x2389, 0x6370, 0x62D0, 2}, {0x26A9, 0x6360, 0x62F0, 1}, {0x2994, 0x6350, 0x6300, 1}, {0x2CB3, 0x6330, 0x6310, 2}};
inline constexpr int quizNightTargetRows = 16;

}  // namespace lumen::test
