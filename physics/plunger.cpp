// The plunger: pulled one step a frame while its key is held, fired the frame
// after the key goes up.
#include <algorithm>

#include "engine/engine.h"

namespace lumen {

void Engine::bindPlunger() {
  const auto showStrength = [this] {
    const std::uint8_t strength = D<0x23A5>();
    // A strength below 6 shows 0, otherwise strength / 2 - 3 up to 13, e.g. 11 shows 2 and 32
    // shows 13.
    D<0x23A6>() = static_cast<std::uint8_t>(strength < 6 ? 0 : std::min(strength / 2 - 3, 13));
  };
  bind<0x5E0D>([this, showStrength] {
    // Each call adds one step while the enable byte is nonzero, stopping at 32.
    if (D<0x354F>() == 0 || D<0x23A5>() > 31) return;
    D<0x23A5>() = static_cast<std::uint8_t>(D<0x23A5>() + 1);
    showStrength();
  });
  bind<0x5E6A>([this, showStrength] {
    const std::uint8_t strength = D<0x23A5>();
    // A release with zero strength plays no sound; only the final word is set.
    if (strength != 0) {
      if (D<0x338A>() != 0) {
        const auto r = static_cast<int>(random_() & 255);
        // The speed is -(138 x strength + r), where r runs from 0 to 255, kept in 16 bits;
        // strength 10 and r 100 give -1480, and -1850 at angle 2.
        auto speed = static_cast<std::int16_t>(static_cast<std::uint16_t>(-138 * strength - r));
        if (angle_ == 2) speed = static_cast<std::int16_t>(speed * 5 / 4);
        setDW<0x2EEE>(static_cast<std::uint16_t>(speed));
        setDW<0x2EEC>(0);
        setDW<0x2EDE>(static_cast<std::uint16_t>(random_() & 15));
      }
      const std::uint16_t sound = at<0x0C3D>();
      soundDriver_->playNote(dataByte(sound), dataByte(static_cast<std::uint16_t>(sound + 1)),
                             static_cast<std::uint8_t>(2 * strength),
                             static_cast<std::uint8_t>(dataByte(static_cast<std::uint16_t>(sound + 3)) + 1));
      D<0x23A5>() = 0;
      showStrength();
    }
    setDW<0x23A7>(R<0x5E0D>());
  });
}

}  // namespace lumen
