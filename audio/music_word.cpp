/*
 * Updates the shared music word without locks. Publish merges the table's fields in from the game
 * thread, and the audio thread takes requests and counts positions and loops with the other
 * methods. Each method retries compare_exchange_weak, which reloads `seen` on failure, so every
 * new word is built from the latest one. A waiting request leaves nextPosition and positionJump
 * returning their argument untouched.
 */
#include "audio/music_word.h"

namespace lumen {

void MusicWord::publish(std::uint32_t now, std::uint32_t before, bool request) {
  std::uint32_t fromTable = 0;
  for (const std::uint32_t field : {loopsBits, priorityBits, returnBits, musicOffBit}) {
    // A field joins the mask only where the table changed it, so a player count-down from 3 to 2
    // survives a publish whose loops stayed at 3.
    if (request || ((now ^ before) & field) != 0) fromTable |= field;
  }
  if (request) fromTable |= positionBits | requestBit;
  const std::uint32_t ours = (now & fromTable) | (request ? requestBit : 0u);
  std::uint32_t seen = shared_.load();
  while (!shared_.compare_exchange_weak(seen, (seen & ~fromTable) | ours)) {
  }
}

int MusicWord::takeJump() {
  std::uint32_t seen = shared_.load();
  do {
    if ((seen & requestBit) == 0) return -1;
  } while (!shared_.compare_exchange_weak(seen, seen & ~requestBit));
  return static_cast<int>(seen & positionBits);
}

int MusicWord::nextPosition(int position) {
  std::uint32_t seen = shared_.load();
  do {
    if ((seen & requestBit) != 0) return position;
  } while (!shared_.compare_exchange_weak(seen, (seen & ~positionBits) | (static_cast<std::uint32_t>(position) & positionBits)));
  return position;
}

int MusicWord::positionJump(int target) {
  std::uint32_t seen = shared_.load();
  int result = target;
  std::uint32_t next = 0;
  do {
    if ((seen & requestBit) != 0) return target;
    const std::uint32_t loops = (seen & loopsBits) >> 8;
    std::uint32_t priority = (seen & priorityBits) >> 16;
    std::uint32_t loopsLeft = 0;
    if (loops == 1) {
      // The last repeat has played: back to the song the jingle interrupted.
      result = static_cast<int>((seen & returnBits) >> 24);
      priority = fallbackPriority_.load();
    } else {
      // Bit 7 of the count alone (128) means "once, then endless".
      result = target;
      // This counts 3 down to 2 and 129 down to 128, while 0 and 128 both give 0, which is
      // endless.
      loopsLeft = (loops & 0x7F) != 0 ? loops - 1 : 0;
    }
    if ((seen & musicOffBit) != 0 && result <= offLimit_) result = offTarget_;
    next = (seen & (returnBits | musicOffBit)) | (priority << 16) | (loopsLeft << 8) |
           (static_cast<std::uint32_t>(result) & positionBits);
  } while (!shared_.compare_exchange_weak(seen, next));
  return result;
}

}  // namespace lumen
