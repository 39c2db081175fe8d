// Loads a fuzzed module and plays a few seconds of it, with sound effects
// and position changes from the game's side, in uneven pieces.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "audio/music_driver.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  constexpr std::int32_t rate = 22050;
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
  driver.renderFor(0.25);
  return 0;
}
