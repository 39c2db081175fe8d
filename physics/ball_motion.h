#pragma once
// The ball: position and speed in 1/1024 pixel, a ring of probes tested
// against the wall mask, the contact's angle and material, the bounce with
// restitution, friction, spin and the push of a flipper or the kick of a
// kicker, the slope of the zone under the ball, the switch between the
// playfield and the ramps, and the zones, contacts and fall-out reported to
// the table's rules. Every step works in the table's own variables with the
// widths and rounding the game used, so that a game replays bit for bit.
#include <cstdint>
#include <optional>

#include "engine/table_parts.h"
#include "physics/flippers.h"
#include "physics/masks.h"
#include "physics/table_nudge.h"

namespace lumen {

class Engine;

class BallMotion : public BallPhysics {
 public:
  explicit BallMotion(Engine& engine);

  void ballSteps() override;
  void perFrame() override;
  void zonesAndContacts() override;
  void prepare() override;
  void fillFlipperFrames() override { flippers_.fillFrameTable(); }
  void startFlippers() override { flippers_.start(); }
  void nudge() override { nudge_.nudge(); }

  // One sub-step (the ball steps run two, or one on the slow ball's second
  // run).
  void subStep();

  // The steps of a sub-step, each on its own for the checks of their
  // arithmetic. The probe ring against the wall mask: true when the ball
  // touches a wall whose material point lies inside the table.
  bool probe();
  void bounce();
  void move();

 private:
  void kickerScore();
  void slope();
  void switchLevel();
  // The first box of a list holding the point; entries of `size` bytes end
  // at an entry whose x0 is `end`.
  std::optional<std::uint16_t> findBox(std::uint16_t list, std::uint16_t size, std::uint16_t end, std::uint16_t x,
                                       std::uint16_t y) const;
  std::uint16_t slopeTable(std::uint16_t instruction) const;
  int level() const;

  Engine& engine_;
  CollisionMasks masks_;
  Flippers flippers_;
  TableNudge nudge_;
};

}  // namespace lumen
