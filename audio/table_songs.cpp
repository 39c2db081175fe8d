#include "audio/table_songs.h"

#include "engine/engine.h"

namespace lumen {

bool TableSongs::playSong(std::uint16_t record) {
  if (record == 0) return true;
  Engine& e = engine_;
  const std::uint8_t start = e.dataByte(record);
  const std::uint8_t loops = e.dataByte(static_cast<std::uint16_t>(record + 1));
  const std::uint8_t priority = e.dataByte(static_cast<std::uint16_t>(record + 2));
  if (priority < e.D<0x3389>()) return false;
  e.D<0x3389>() = priority;
  const std::uint8_t interrupted = e.D<0x230D>();
  e.D<0x230D>() = loops;
  const std::uint8_t old = e.soundDriver().setPosition(start);
  e.D<0x230D>() = loops;
  e.D<0x338E>() = 0;
  e.D<0x338F>() = 0;
  // A counted song cut short keeps the return position it had; an endless
  // song becomes the one to return to, unless it is the silent position.
  if (static_cast<std::int8_t>(interrupted) > 0) return true;
  if (old != e.immb<0x5C87>(1)) e.D<0x230A>() = old;
  return true;
}

void TableSongs::toggleMusic() {
  Engine& e = engine_;
  e.D<0x231A>() = static_cast<std::uint8_t>(~e.D<0x231A>());
  if (e.D<0x231A>() != 0) {
    // Off: the songs of a new ball and of the shooter lane start at the
    // silent position, and the silent song plays now unless it is already
    // where the music returns to.
    const std::uint8_t silent = e.immb<0x3522>(1);
    e.D<0x0C6F>() = silent;
    e.D<0x0C72>() = silent;
    if (silent != e.D<0x230A>()) e.startTask(e.R<0x353B>());
    return;
  }
  e.D<0x0C6F>() = 0;
  e.D<0x0C72>() = e.immb<0x34F2>(1);
  e.D<0x230A>() = e.D<0x33E0>() == 255 ? 0 : e.immb<0x34F7>(4);
  // The silent song ends at its next repeat and the return position plays.
  if (static_cast<std::int8_t>(e.D<0x230D>()) < 1) e.D<0x230D>() = 1;
}

}  // namespace lumen
