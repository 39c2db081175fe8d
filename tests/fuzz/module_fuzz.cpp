// Loads a fuzzed module and plays a few seconds of it, with sound effects
// and position changes from the game's side, in uneven pieces; then a
// quarter of a second is played twice from the same state, heard and passed
// over in silence, and the voices must end in the same places.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/music_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // A quarter of a second is a whole number of frames at this rate.
  constexpr std::int32_t rate = 32768;
  lumen::MusicDriver driver(rate);
  if (!driver.load(data, size)) return 0;
  driver.start();
  std::vector<float> frames(2 * 4096);
  // The module's last bytes choose the game's calls.
  const std::uint8_t a = data[size - 1];
  const std::uint8_t b = data[size - 2];
  for (int piece = 0; piece < 3 * rate / 1000; ++piece) {
    if (piece == 5) driver.playNote(a & 0x1F, b, a, static_cast<std::uint8_t>(b & 7));
    if (piece == 20) driver.setPosition(a);
    if (piece == 30) driver.setVolume(b);
    driver.render(frames.data(), 1000 + piece % 7);
  }
  const lumen::MusicDriver::State before = driver.state();
  frames.resize(2 * rate / 4);
  driver.render(frames.data(), rate / 4);
  const lumen::MusicDriver::State heard = driver.state();
  driver.restore(before);
  driver.renderFor(0.25);
  const lumen::MusicDriver::State passed = driver.state();
  if (heard.ticks != passed.ticks) __builtin_trap();
  for (std::size_t k = 0; k < heard.voices.size(); ++k) {
    if (heard.voices[k].position != passed.voices[k].position || heard.voices[k].fraction != passed.voices[k].fraction) __builtin_trap();
  }
  return 0;
}
