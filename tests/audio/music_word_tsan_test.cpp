// The music word under ThreadSanitizer: the game thread applies the word,
// starts songs, switches the music off and on and plays sound effects while
// the audio thread renders the module, whose conductor counts the songs'
// loops down in the same word. Built without the test framework so that all
// it runs is instrumented; exits non-zero on a failed check (and
// ThreadSanitizer on a race).
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <vector>

#include "audio/music_driver.h"
#include "audio/music_word.h"
#include "audio/song_module.h"

namespace lumen {
namespace {

// The player's conductor, as a table's music forwards it.
class WordConductor : public Conductor {
 public:
  explicit WordConductor(MusicWord& word) : word_(word) {}
  int takeJump() override { return word_.takeJump(); }
  int nextPosition(int position) override { return word_.nextPosition(position); }
  int positionJump(int target) override { return word_.positionJump(target); }

 private:
  MusicWord& word_;
};

int failures = 0;

void check(bool ok, const char* what) {
  if (ok) return;
  std::fprintf(stderr, "failed: %s\n", what);
  ++failures;
}

std::uint32_t song(std::uint8_t position, std::uint8_t loops, std::uint8_t priority, bool off) {
  return position | MusicWord::requestBit | static_cast<std::uint32_t>(loops) << 8 |
         static_cast<std::uint32_t>(priority) << 16 | static_cast<std::uint32_t>(test::background) << 24 |
         (off ? MusicWord::musicOffBit : 0u);
}

void run() {
  const std::vector<std::uint8_t> module = test::songModule();
  MusicDriver driver(48000);
  check(driver.load(module.data(), module.size()), "the module loads");
  MusicWord word(test::background, test::silence);
  WordConductor conductor(word);
  driver.setConductor(&conductor);
  driver.setPauseOnStop(true);
  driver.start();

  std::atomic<bool> gameDone{false};
  std::thread audio([&] {
    std::vector<float> out(2 * 256);
    // Runs on until the game has stopped and its last request is taken.
    while (!gameDone.load() || (word.load() & MusicWord::requestBit) != 0) driver.render(out.data(), 256);
  });

  bool off = false;
  for (int frame = 0; frame < 20000; ++frame) {
    const std::uint32_t seen = word.load();
    const std::uint32_t loops = (seen & MusicWord::loopsBits) >> 8;
    check(loops <= 3, "loops only count down from what the table asked for");
    word.setFallbackPriority(static_cast<std::uint8_t>(frame & 3));
    if (frame % 7 == 0) {
      const auto position = static_cast<std::uint8_t>(frame % 3 == 0 ? test::background : frame % 2);
      word.publish(song(position, static_cast<std::uint8_t>(frame % 4), 5, off), seen, true);
    } else if (frame % 101 == 0) {
      off = !off;
      word.publish(seen ^ MusicWord::musicOffBit, seen, false);
    }
    if (frame % 13 == 0) driver.playNote(1, 13, 32, static_cast<std::uint8_t>(1 + frame % 4));
    if (frame % 29 == 0) driver.setVolume(static_cast<std::uint16_t>(frame % 257));
    if (frame % 500 == 0) {
      driver.stop();
      driver.start();
    }
    std::this_thread::yield();
  }
  word.publish(song(test::background, 0, 0, false), word.load(), true);
  gameDone.store(true);
  audio.join();

  std::vector<float> out(2 * 960);
  for (int i = 0; i < 5; ++i) driver.render(out.data(), 960);
  check(driver.playPoint().position == test::background, "the last song asked for plays on");
  check((word.load() & MusicWord::positionBits) == test::background, "the word names the song playing");
  check((word.load() & (MusicWord::requestBit | MusicWord::loopsBits | MusicWord::musicOffBit)) == 0,
        "the endless song with the music on");
  check(driver.tickCount() > 50, "the music moved on");
}

}  // namespace
}  // namespace lumen

int main() {
  lumen::run();
  if (lumen::failures != 0) return EXIT_FAILURE;
  std::puts("music word: no failures");
  return EXIT_SUCCESS;
}
