#pragma once
// The module player: plays one four-channel Amiga tracker module (15 or 31
// instruments, 8-bit samples) at a fixed 50 ticks a second, with the subset
// of tracker effects that the game's modules use, and plays the game's sound
// effects as notes on the same four voices.
//
// It follows ProTracker's period table and clock, but on purpose not its
// every rule; the game's own player differs, and the game's music is written
// for this one:
//   - arpeggio plays base, low-nibble note, high-nibble note;
//   - 5xy, 7xy and 8xx do nothing (5xy does not even strike its note);
//   - Dxx takes its row as a plain hexadecimal number;
//   - Fxx is always ticks per row (F00 = 256 ticks); there is no tempo;
//   - 9xx applies its offset at once only on cells with an instrument;
//   - of the E commands only E9x (retrigger) is played;
//   - arpeggio, and vibrato carried on by 6xy, leave the pitch where they stopped;
//   - channels 1 and 2 play left, 3 and 4 right; no interpolation.
#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <vector>

#include "audio/sound_driver.h"

namespace lumen {

// The period a module cell stores for note 1–36 (C-1 to B-3): row 0 of the
// period table, the only row the player recognises in cells. 0 for others.
std::uint16_t periodOfNote(int note);

class MusicDriver : public SoundDriver {
 public:
  // Where the song is: the position and row (0–63) of the row due next, and
  // the ticks until it is played.
  struct PlayPoint {
    std::uint16_t position;
    std::uint8_t row;
    std::uint8_t ticksToRow;
  };

  explicit MusicDriver(std::int32_t sampleRate);
  MusicDriver(const MusicDriver&) = delete;
  MusicDriver& operator=(const MusicDriver&) = delete;

  // Reads a module; false (and silence) when it is not one this player can
  // read. Replaces any module loaded before.
  bool load(const std::uint8_t* bytes, std::size_t size);

  // Writes exactly `frames` interleaved stereo frames (the audio source).
  void render(float* out, std::int32_t frames);
  // Advances the music as if `seconds` had been played, discarding the sound.
  void renderFor(double seconds);

  // Ticks run since the driver was made; readable from any thread.
  std::uint32_t tickCount() const { return ticks.load(std::memory_order_relaxed); }

  // Where the player is in its module: everything playing changes, for
  // going back to an earlier moment of a table's music (with the same
  // module loaded).
  struct State;
  State state();
  void restore(const State& saved);

  void setConductor(Conductor* newConductor);
  void setPauseOnStop(bool pause);
  PlayPoint playPoint();
  // The period each voice's pitch comes from (0 for a voice never struck).
  std::array<std::int16_t, 4> voicePeriods();

  void playNote(std::uint8_t instrument, std::uint8_t note, std::uint8_t volume, std::uint8_t channel) override;
  std::uint8_t setPosition(std::uint16_t newPosition) override;
  void setVolume(std::uint16_t level) override;
  void stop() override;
  bool start() override;
  int capabilities() override;

 private:
  enum class TickEffect : std::uint32_t {
    none = 0,
    arpeggio = 1,
    portamento = 2,
    vibrato = 3,
    vibratoSlide = 4,
    volumeSlide = 5,
    retrigger = 6,
  };

  struct Instrument {
    const std::int8_t* data = nullptr;
    std::uint16_t length = 1;
    std::uint16_t loopStart = 0;
    std::uint16_t loopEnd = 1;
    std::uint8_t volume = 0;
    std::uint16_t finetune = 0;
  };

  struct Voice {
    const std::int8_t* data = nullptr;
    std::uint16_t position = 0;
    std::uint16_t fraction = 0;
    std::uint16_t end = 0;
    std::uint16_t loopStart = 0;
    std::uint16_t loopMark = 0;
    std::uint16_t volume = 0;  // 8.8 fixed point, whole volume 0–64 in the high byte
    std::uint16_t noteIndex = 0;
    std::int16_t period = 0;
    std::uint32_t step = 0;  // 16.16 bytes per output frame
    std::uint32_t arpeggioStep1 = 0;
    std::uint32_t arpeggioStep2 = 0;
    std::int16_t volumeSlide = 0;
    std::int16_t portamentoSpeed = 0;
    std::uint16_t portamentoTarget = 0;
    std::uint16_t sampleOffset = 0;
    std::uint16_t finetune = 0;
    std::uint8_t vibratoPosition = 0;
    std::uint8_t vibratoSpeed = 0;
    std::uint8_t vibratoDepth = 0;
    std::uint8_t retriggerInterval = 0;
    std::uint8_t retriggerCountdown = 0;
    bool vibratoActive = false;
    TickEffect tickEffect = TickEffect::none;
  };


 public:
  struct State {
    std::uint16_t position = 0;
    std::uint64_t rowOffset = 0;
    std::uint8_t breakRow = 0, speed = 6, tickCountdown = 1, cellInstrument = 0;
    std::uint32_t ticks = 0;
    std::uint16_t masterVolume = 255;
    bool paused = false, playing = false, jumpPending = false;
    std::array<Voice, 4> voices;
    double samplesToTick = 0, renderCarry = 0;
  };

 private:
  std::uint32_t rateStep(int period) const;
  void clearVoices();
  void tick();
  void playRow();
  void playCell(Voice& voice, std::uint8_t instrument, std::uint8_t note, std::uint8_t effect, std::uint8_t parameter);
  void runTickEffect(Voice& voice);
  // With `out` null, the voices only move on, as if heard.
  void mix(float* out, std::int32_t frames);
  void renderLocked(float* out, std::int32_t frames);
  static std::optional<std::uint64_t> passedInOneSum(const Voice& voice, std::uint64_t at, std::int32_t frames);

  Conductor* conductor = nullptr;
  bool pauseOnStop = false;
  std::int32_t sampleRate;
  std::vector<std::uint8_t> patterns;
  std::array<std::vector<std::int8_t>, 31> samples;
  std::array<Instrument, 31> instruments;
  std::array<std::uint8_t, 128> order{};
  std::uint16_t songLength = 0;
  std::uint16_t restart = 0;
  std::uint16_t position = 0;
  std::uint64_t rowOffset = 0;
  std::uint8_t breakRow = 0;
  std::uint8_t speed = 6;
  std::uint8_t tickCountdown = 1;
  std::uint8_t cellInstrument = 0;
  std::atomic<std::uint32_t> ticks{0};
  std::uint16_t masterVolume = 255;
  bool paused = false;
  bool playing = false;
  bool loaded = false;
  std::array<Voice, 4> voices;
  bool jumpPending = false;
  double samplesToTick = 0;
  double renderCarry = 0;
  std::mutex lock;
};

}  // namespace lumen
