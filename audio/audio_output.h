#pragma once
// The game's one audio output: an SDL playback stream on the default device,
// pulled by SDL's audio thread, 32-bit float stereo. The current screen
// installs one source; the output only moves its frames to the device.
#include <cstdint>
#include <mutex>
#include <vector>

#include "audio/audio_source.h"

struct SDL_AudioStream;

namespace lumen {

class AudioOutput {
 public:
  AudioOutput() = default;
  ~AudioOutput();
  AudioOutput(const AudioOutput&) = delete;
  AudioOutput& operator=(const AudioOutput&) = delete;

  // Opens the default playback device at `sampleRate` frames a second (the
  // game asks for 48000) and starts it. Needs SDL's audio subsystem to be
  // initialised. On failure logs "SDL_OpenAudioDeviceStream: ..." and
  // returns false; the game then advances its music from the main loop.
  bool open(std::int32_t sampleRate);

  // Installs the producer of frames; an empty one means silence. When this
  // returns the previous source is never called again.
  void setSource(AudioSource source);

  // Stops and destroys the device stream; harmless when none is open.
  void close();

  bool isOpen() const { return stream != nullptr; }
  std::int32_t rate() const { return sampleRate; }

  // The body of SDL's request callback: fills `requestedBytes` ÷ 8 whole
  // frames from the source and puts them into `target`.
  void serveRequest(SDL_AudioStream* target, int requestedBytes);

 private:
  SDL_AudioStream* stream = nullptr;
  std::mutex lock;
  AudioSource source;
  std::int32_t sampleRate = 0;
  std::vector<float> scratch;
};

}  // namespace lumen
