#include "app/pulse_mixer.h"

#include <gtest/gtest.h>

namespace lumen {
namespace {

using Mix = PulseMixer::Mix;

TEST(PulseMixer, OverlappingPulsesPlayTheStrongestPerMotorThenTheNext) {
  PulseMixer mixer;
  // A bumper hit, a tilt during it, then a flipper stroke during the tilt.
  mixer.add({0x4000, 0x8000, 100}, 0);
  EXPECT_EQ(mixer.at(0), (Mix{0x4000, 0x8000, 100}));
  mixer.add({0xF000, 0x2000, 300}, 50);
  // Each motor takes the strongest running pulse; the mix holds until the
  // first of them ends.
  EXPECT_EQ(mixer.at(50), (Mix{0xF000, 0x8000, 50}));
  mixer.add({0x1000, 0x1000, 20}, 60);
  EXPECT_EQ(mixer.at(60), (Mix{0xF000, 0x8000, 20}));
  // The hit ended: the tilt alone, not cut short by the later weak pulse.
  EXPECT_EQ(mixer.at(100), (Mix{0xF000, 0x2000, 250}));
  EXPECT_FALSE(mixer.idle());
  EXPECT_EQ(mixer.at(350), Mix{});
  EXPECT_TRUE(mixer.idle());
}

TEST(PulseMixer, StrengthScalesAndZeroSwitchesOff) {
  PulseMixer mixer;
  mixer.add({0xFFFF, 0x8000, 100}, 0, 50);
  EXPECT_EQ(mixer.at(0), (Mix{0x7FFF, 0x4000, 100}));
  PulseMixer off;
  off.add({0xFFFF, 0xFFFF, 100}, 0, 0);
  EXPECT_TRUE(off.idle());
  EXPECT_EQ(off.at(0), Mix{});
}

}  // namespace
}  // namespace lumen
