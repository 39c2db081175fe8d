#pragma once
// The nudge: while the nudge key is held the table lifts by up to 4 pixels
// (every mask and box lookup of the ball moves with it, and the lift's speed
// enters the bounce); each press raises the tilt meter, which warns and then
// tilts the table.
namespace lumen {

class Engine;

class TableNudge {
 public:
  explicit TableNudge(Engine& engine) : engine_(engine) {}
  // Once per ball sub-step, before the flippers move.
  void lift();
  // Once per press of the nudge key.
  void nudge();
  // Once a frame.
  void decayTiltMeter();

 private:
  Engine& engine_;
};

}  // namespace lumen
