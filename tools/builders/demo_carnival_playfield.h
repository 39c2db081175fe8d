#pragma once
// Carnival's own playfield in the demo folder: a loop in the upper left, four
// top lanes, three bumpers, a spinner, the award scoop, the side saucer, the
// diagonal bank of three drop targets, the centre hole and, on the ramps'
// level, the return lane down the left side, two slingshots and two
// flippers. Positions are the ball's centre unless said otherwise:
//
//   loop        a U-shaped lane, legs x 6-30 and 56-80 from y 110 down to
//               250, turning over an island at (43, 110); zone 16B6 in the
//               left leg, 18AF in the right one (y 150-175)
//   top lanes   four lanes between posts at x 102, 132, 162, 192, 222
//               (y 64-104), zones 26CE, 272B, 2788, 27E5
//   bumpers     (130, 160), (190, 160), (160, 208): kickers of material 7
//   spinner     across the right side at y 172-188 (zone 134C)
//   scoop 1CDA  at (250, 102); it sends the ball to the pocket at the top
//               left (corner 15, 47), from where the rules lift it onto the
//               return lane
//   saucer 2299 the ball held with its corner at (257, 310)
//   targets     the raised patches of the bank (13AE, 142E, 14AE) at
//               x 144-159 y 277-291, x 152-167 y 295-309, x 160-167 y 313-327
//   centre hole 1F92 at (102, 340): the rules capture the ball (corner 3, 253)
//               on the ramps' level and shoot it up the return lane
//   return lane on the ramps' level: x 3-33 from y 36 down to 390, then down
//               and right to the switch box back to the playfield (50-100 x
//               395-440), above the left slingshot
//   slingshots  faces from (6, 350) to (70, 478) and from (286, 350) to
//               (222, 478): kickers of material 3
namespace lumen::test {

class TableBuilder;

// The playfield's masks of both levels, slopes, surfaces, kickers, flippers,
// the ball's place, the picture with its lamps, the zone, contact and
// level-switch boxes, written by Carnival's offsets.
void addCarnivalPlayfield(TableBuilder& b);

}  // namespace lumen::test
