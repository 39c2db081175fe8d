/*
 * Steps the table's lift height each sub-step and keeps a tilt meter: lift adds a stored step and
 * clamps the height to 0 to 2048, nudge adds 60 per counted press and calls the warning or tilt
 * routine, and decayTiltMeter takes 1 away.
 */
#include "physics/table_nudge.h"

#include "engine/engine.h"

namespace lumen {

void TableNudge::lift() {
  Engine& e = engine_;
  auto height = static_cast<std::uint16_t>(e.DW<0x2314>());
  if (e.D<0x2310>() != 0) {
    e.setDW<0x2318>(e.DW<0x68AC>());
    height = static_cast<std::uint16_t>(height + e.DW<0x2318>());
    // At either clamp the step is zeroed, so the next sub-step starts from rest.
    if (height > 2048) {
      height = 2048;
      e.setDW<0x2318>(0);
    }
  } else {
    e.setDW<0x2318>(e.DW<0x68AE>());
    height = static_cast<std::uint16_t>(height + e.DW<0x2318>());
    if (static_cast<std::int16_t>(height) < 0) {
      height = 0;
      e.setDW<0x2318>(0);
    }
  }
  e.setDW<0x2314>(height);
  // This is the height over 512, so 2048 gives 4 and 1536 gives 3.
  e.D<0x2316>() = static_cast<std::uint8_t>((height >> 8) >> 1);
}

void TableNudge::nudge() {
  Engine& e = engine_;
  if (e.D<0x372A>() != 255 && e.D<0x33E0>() != 255 && e.D<0x2311>() != 255 && e.D<0x239C>() != 255 &&
      e.CV<0x3477>() != 255) {
    const auto meter = static_cast<std::uint16_t>(e.DW<0x2312>() + 60);
    e.setDW<0x2312>(meter);
    e.CV<0x3477>() = 255;
    // From an empty meter one press gives 60 and no warning; another press after 20 decays gives
    // 100 and warns.
    if (meter < 121 && meter > 60) {
      e.call(e.R<0x0FC5>());  // the tilt warning
    } else if (meter >= 121) {
      e.D<0x2311>() = 255;
      e.noteTilt();
      e.call(e.R<0x0FA0>());  // the tilt
    }
  }
  e.D<0x36E9>() = 255;
}

void TableNudge::decayTiltMeter() {
  Engine& e = engine_;
  if (e.DW<0x2312>() != 0) e.setDW<0x2312>(static_cast<std::uint16_t>(e.DW<0x2312>() - 1));
}

}  // namespace lumen
