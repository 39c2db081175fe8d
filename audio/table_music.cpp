#include "audio/table_music.h"

#include "engine/engine.h"

namespace lumen {

// The variables of the table's songs (Carnival's offsets, translated):
//   D 230A  return position     D 230C  fallback priority
//   D 230D  loops, 0 = endless  D 231A  music off (non-zero)
//   D 3389  priority of the song playing
//   D 338E, D 338F  song-end marks, 255 once a counted song has finished
TableMusic::TableMusic(Engine& engine, SoundDriver& driver)
    : engine_(engine), driver_(driver), word_(engine.immb<0x3AAC>(1), engine.immb<0x3AB3>(1)) {}

void TableMusic::playNote(std::uint8_t instrument, std::uint8_t note, std::uint8_t volume, std::uint8_t channel) {
  // The game counts notes from 0, the player from 1.
  driver_.playNote(instrument, static_cast<std::uint8_t>(note + 1), volume, channel);
}

std::uint8_t TableMusic::setPosition(std::uint16_t position) {
  const std::uint8_t old = requestedPosition_;
  requestedPosition_ = static_cast<std::uint8_t>(position & MusicWord::positionBits);
  requestPending_ = true;
  forcePublish_ = true;
  return old;
}

void TableMusic::setVolume(std::uint16_t level) { driver_.setVolume(level); }
void TableMusic::stop() { driver_.stop(); }
bool TableMusic::start() { return driver_.start(); }
int TableMusic::capabilities() { return driver_.capabilities(); }

int TableMusic::takeJump() { return word_.takeJump(); }
int TableMusic::nextPosition(int position) { return word_.nextPosition(position); }
int TableMusic::positionJump(int target) { return word_.positionJump(target); }

std::uint32_t TableMusic::pack() const {
  Engine& e = engine_;
  return requestedPosition_ | (requestPending_ ? MusicWord::requestBit : 0u) |
         static_cast<std::uint32_t>(e.D<0x230D>()) << 8 | static_cast<std::uint32_t>(e.D<0x3389>()) << 16 |
         static_cast<std::uint32_t>(e.D<0x230A>() & 0x7F) << 24 | (e.D<0x231A>() != 0 ? MusicWord::musicOffBit : 0u);
}

void TableMusic::publish() {
  word_.setFallbackPriority(engine_.D<0x230C>());
  const std::uint32_t now = pack();
  if (now == lastPublished_ && !forcePublish_) return;
  const std::uint32_t before = lastPublished_;
  lastPublished_ = now;
  const bool request = forcePublish_;
  forcePublish_ = false;
  word_.publish(now, before, request);
}

void TableMusic::apply(std::uint32_t word) {
  Engine& e = engine_;
  requestPending_ = (word & MusicWord::requestBit) != 0;
  requestedPosition_ = static_cast<std::uint8_t>(word & MusicWord::positionBits);
  const auto loops = static_cast<std::uint8_t>(word >> 8);
  if (e.D<0x230D>() != 0 && loops == 0) {
    e.D<0x338E>() = 255;
    e.D<0x338F>() = 255;
  }
  e.D<0x230D>() = loops;
  e.D<0x3389>() = static_cast<std::uint8_t>(word >> 16);
  e.D<0x230A>() = static_cast<std::uint8_t>((word >> 24) & 0x7F);
  const bool off = (word & MusicWord::musicOffBit) != 0;
  if ((e.D<0x231A>() != 0) != off) e.D<0x231A>() = off ? 255 : 0;
  lastPublished_ = pack();
}

std::uint32_t TableMusic::playerPart(std::uint32_t word) const {
  const std::uint32_t table = pack();
  // The player takes a waiting request and then plays on from it; it never
  // makes one.
  std::uint32_t position = table & (MusicWord::positionBits | MusicWord::requestBit);
  if ((word & MusicWord::requestBit) == 0) position = word & MusicWord::positionBits;
  // Each position jump counts the loops down by one, and bit 7 alone (128)
  // goes to 0; a song whose last repeat played (1 to 0) takes the fallback
  // priority. Endless songs (0) stay endless.
  const std::uint32_t before = (table & MusicWord::loopsBits) >> 8;
  std::uint32_t loops = (word & MusicWord::loopsBits) >> 8;
  const std::uint32_t lowest = before >= 128 ? 128 : 1;
  if (loops != 0 && !(loops <= before && loops >= lowest)) loops = before;
  std::uint32_t priority = table & MusicWord::priorityBits;
  const std::uint32_t fallback = static_cast<std::uint32_t>(engine_.D<0x230C>()) << 16;
  if (loops == 0 && before >= 1 && before < 128 && (word & MusicWord::priorityBits) == fallback) priority = fallback;
  return position | loops << 8 | priority | (table & (MusicWord::returnBits | MusicWord::musicOffBit));
}

}  // namespace lumen
