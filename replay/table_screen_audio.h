#pragma once
// The music of one table screen: its module player, the table's music that
// steers it, the music states of the screen's recording (recorded while
// playing live, applied from the recording while one plays back), the fade
// when the table ends, and the screen's audio source with its mute.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "audio/music_driver.h"
#include "audio/table_music.h"

namespace lumen {

class Engine;
struct Recording;

class TableScreenAudio {
 public:
  static constexpr std::int32_t sampleRate = 48000;

  // Loads the table's module and makes it the music of `engine`: its sound
  // driver and its songs. Throws DataError when the module cannot be read.
  // Built before the table starts; `engine` must outlive it.
  TableScreenAudio(Engine& engine, std::span<const std::uint8_t> module);
  ~TableScreenAudio();
  TableScreenAudio(const TableScreenAudio&) = delete;
  TableScreenAudio& operator=(const TableScreenAudio&) = delete;

  // First thing in frame step `frame` (the number of steps done before it):
  // takes the music state from `playback` when a recording plays into the
  // screen, else from the player, and appends a changed state to
  // `recording` while its first game has not ended.
  void syncMusic(std::uint32_t frame, const Recording* playback, Recording& recording);
  // Played-back music states then change only what the module player could
  // have changed (see TableMusic::playerPart): for judging recordings that
  // may have been made up.
  void takeOnlyPlayerStates() { playerStatesOnly_ = true; }
  // After the table's routines ran, after each key or option, and once when
  // the screen is built.
  void publish() { music_.publish(); }
  // One frame of the fade once the table has stopped: true when it is over.
  bool fadeStep();

  // The screen's audio source (audio thread).
  void mixAudio(float* frames, std::int32_t count);
  // While held the audio source gives silence and leaves the music where it
  // is: whoever steps the table then advances it by hand (a recording
  // paused, or played faster or slower than the game).
  void setHeld(bool held) { held_.store(held); }
  bool held() const { return held_.load(); }

  // The music's place, for going back to an earlier moment of the table.
  struct State {
    std::size_t musicCursor = 0;
    int fadeLevel = 256;
    TableMusic::State music;
    MusicDriver::State driver;
  };
  State state() { return {musicCursor_, fadeLevel_, music_.state(), driver_.state()}; }
  void restore(const State& saved);
  // Silence while a recording is filmed; the source keeps advancing the music.
  void setMuted(bool muted) { muted_.store(muted); }
  bool muted() const { return muted_.load(); }

  MusicDriver& driver() { return driver_; }
  TableMusic& music() { return music_; }

 private:
  Engine& engine_;
  MusicDriver driver_{sampleRate};
  TableMusic music_;
  std::size_t musicCursor_ = 0;
  int fadeLevel_ = 256;
  bool playerStatesOnly_ = false;
  std::atomic<bool> muted_{false};
  std::atomic<bool> held_{false};
};

}  // namespace lumen
