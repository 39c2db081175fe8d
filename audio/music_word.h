#pragma once
// The one 32-bit word through which a table's logic steers its module player
// on the audio thread, and through which the player tells the table where
// the song has got to. Both sides change it only by compare-and-swap on a
// whole new value, so neither thread ever waits for the other.
//
//   bits 0–6    a song position: the one the table asked for, or the one
//               the player is playing
//   bit 7       request pending: the player has not yet taken that position
//   bits 8–15   loops: repeats left of the current song, 0 = endless
//   bits 16–23  priority of the current song
//   bits 24–30  return position: where a counted song goes when it is done
//   bit 31      music off
#include <atomic>
#include <cstdint>

namespace lumen {

class MusicWord {
 public:
  static constexpr std::uint32_t positionBits = 0x7Fu;
  static constexpr std::uint32_t requestBit = 0x80u;
  static constexpr std::uint32_t loopsBits = 0xFFu << 8;
  static constexpr std::uint32_t priorityBits = 0xFFu << 16;
  static constexpr std::uint32_t returnBits = 0x7Fu << 24;
  static constexpr std::uint32_t musicOffBit = 0x80000000u;

  // While the music is off, every position jump that would land at or below
  // `offLimit` lands on `offTarget`, the module's silent part.
  MusicWord(std::uint8_t offLimit, std::uint8_t offTarget) : offLimit_(offLimit), offTarget_(offTarget) {}
  MusicWord(const MusicWord&) = delete;
  MusicWord& operator=(const MusicWord&) = delete;

  std::uint32_t load() const { return shared_.load(); }
  std::uint8_t fallbackPriority() const { return fallbackPriority_.load(); }
  // Puts back a word and fallback priority read earlier.
  void restore(std::uint32_t word, std::uint8_t fallback) {
    shared_.store(word);
    fallbackPriority_.store(fallback);
  }

  // Game thread. The priority that applies again when a counted song ends.
  void setFallbackPriority(std::uint8_t priority) { fallbackPriority_.store(priority); }
  // Stores the table's word `now` given the word it published before,
  // `before`: each of loops, priority, return position and music off takes
  // the table's value where the table changed it and keeps the player's
  // otherwise. With `request` the table has asked for a new song: the
  // position goes out with the request bit, and the table's loops, priority
  // and return position all hold, since they describe that new song whatever
  // the player did to the old one meanwhile.
  void publish(std::uint32_t now, std::uint32_t before, bool request);

  // Audio thread (the module player's conductor).
  // The requested position (clearing the request), or −1 for none.
  int takeJump();
  // After a pattern ended: notes `position` as the one playing unless a
  // request waits; returns it unchanged.
  int nextPosition(int position);
  // A position-jump effect towards `target`: counts the song's loops down
  // and, when the last repeat has played, goes to the return position with
  // the fallback priority.
  int positionJump(int target);

 private:
  std::atomic<std::uint32_t> shared_{0};
  std::atomic<std::uint8_t> fallbackPriority_{0};
  std::uint8_t offLimit_;
  std::uint8_t offTarget_;
};

}  // namespace lumen
