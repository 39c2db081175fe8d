#pragma once
// The flippers: angular bodies that swing while their button is held and
// fall back when it is released, each drawn into the playfield's wall mask
// in its current frame so that the ball meets it as a surface of material 2,
// and the push a moving flipper gives the ball.
#include <cstdint>

namespace lumen {

class Engine;
class CollisionMasks;

class Flippers {
 public:
  Flippers(Engine& engine, const CollisionMasks& masks) : engine_(engine), masks_(masks) {}

  // At the start: the frame table (position k shows frame k / 55), then the
  // records' pictures and constants.
  void fillFrameTable();
  void start();
  // Once per ball sub-step.
  void move();
  void redraw();
  // Sets the touched surface's velocity (DW 6894, DW 6896) for a contact of
  // material 2 at (x, y); left at 0 when no flipper pushes there.
  void push(std::uint16_t x, std::uint16_t y);

 private:
  // Calls f(record offset) for each record of the list at D 6950.
  template <class F>
  void forEachRecord(F f);
  void draw(std::uint16_t record, std::uint16_t frame, bool combine);
  // The bytes of one frame picture of a record, counted in 64 bits.
  std::uint64_t pictureBytes(std::uint16_t record) const;
  [[noreturn]] void fault(const char* what) const;

  Engine& engine_;
  const CollisionMasks& masks_;
};

}  // namespace lumen
