/*
 * Default bodies: the driver plays nothing and reports 10 (no sound card), and the conductor never
 * jumps and passes each position through unchanged.
 */
#include "audio/sound_driver.h"

namespace lumen {

void SoundDriver::playNote(std::uint8_t, std::uint8_t, std::uint8_t, std::uint8_t) {}
std::uint8_t SoundDriver::setPosition(std::uint16_t) { return 0; }
void SoundDriver::setVolume(std::uint16_t) {}
void SoundDriver::stop() {}
bool SoundDriver::start() { return false; }
int SoundDriver::capabilities() { return 10; }

int Conductor::takeJump() { return -1; }
int Conductor::nextPosition(int position) { return position; }
int Conductor::positionJump(int target) { return target; }

}  // namespace lumen
