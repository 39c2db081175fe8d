#pragma once
// A table's music: the bridge between the table's logic, which keeps the
// state of its songs in variables of its data segment, and the module player
// on the audio thread. Towards the table it is the sound driver the engine
// plays through; towards the player it is the conductor that decides song
// positions. The two sides meet only in the music word.
#include <cstdint>

#include "audio/music_word.h"
#include "audio/sound_driver.h"

namespace lumen {

class Engine;

class TableMusic : public SoundDriver, public Conductor {
 public:
  // `driver` (the table's module player) and `engine` must outlive this.
  TableMusic(Engine& engine, SoundDriver& driver);

  // The sound driver the table's routines call. Positions are not sent to
  // the player at once but at the next publish.
  void playNote(std::uint8_t instrument, std::uint8_t note, std::uint8_t volume, std::uint8_t channel) override;
  std::uint8_t setPosition(std::uint16_t position) override;
  void setVolume(std::uint16_t level) override;
  void stop() override;
  bool start() override;
  int capabilities() override;

  // The conductor the player asks, on the audio thread.
  int takeJump() override;
  int nextPosition(int position) override;
  int positionJump(int target) override;

  // Game thread. The music word as the table's variables describe it.
  std::uint32_t pack() const;
  // Sends what the table changed since the last publish to the player.
  void publish();
  // Takes a music word (the player's, or a recorded one) into the table's
  // variables, setting the song-end marks when a counted song has run out.
  void apply(std::uint32_t word);
  // The word as the player left it.
  std::uint32_t shared() const { return word_.load(); }
  // Of a recorded word, only what the module player can have changed since
  // the table last published: the request taken, the position it plays, the
  // loops counted down and, after the last repeat, the fallback priority.
  // The rest (return position, music off, a request still waiting, loops or
  // priority the player cannot reach) is the table's own, as it stands.
  std::uint32_t playerPart(std::uint32_t word) const;

  // What the table's music keeps between frames, for going back to an
  // earlier moment of the table.
  struct State {
    std::uint8_t requestedPosition = 0;
    bool requestPending = false;
    bool forcePublish = false;
    std::uint32_t lastPublished = 0;
    std::uint32_t word = 0;
    std::uint8_t fallbackPriority = 0;
  };
  State state() const {
    return {requestedPosition_, requestPending_, forcePublish_, lastPublished_, word_.load(), word_.fallbackPriority()};
  }
  void restore(const State& saved) {
    requestedPosition_ = saved.requestedPosition;
    requestPending_ = saved.requestPending;
    forcePublish_ = saved.forcePublish;
    lastPublished_ = saved.lastPublished;
    word_.restore(saved.word, saved.fallbackPriority);
  }

 private:
  Engine& engine_;
  SoundDriver& driver_;
  std::uint8_t requestedPosition_ = 0;
  bool requestPending_ = false;
  bool forcePublish_ = false;
  std::uint32_t lastPublished_ = 0;
  MusicWord word_;
};

}  // namespace lumen
