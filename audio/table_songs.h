#pragma once
// The table's songs as its rules start them: song records with a start
// position, a loop count and a priority, and the MUSIC ON/OFF switch. They
// change the music variables of the data segment and ask the engine's sound
// driver for the position; the table's music takes it to the player.
#include <cstdint>

#include "engine/table_parts.h"

namespace lumen {

class Engine;

class TableSongs : public SongControl {
 public:
  explicit TableSongs(Engine& engine) : engine_(engine) {}

  // The song record at a data offset (start position, loop count,
  // priority); 0 plays nothing. False, and no change, when the song playing
  // has a higher priority.
  bool playSong(std::uint16_t record) override;
  void toggleMusic() override;

 private:
  Engine& engine_;
};

}  // namespace lumen
