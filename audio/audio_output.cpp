#include "audio/audio_output.h"

#include <SDL3/SDL.h>

#include <algorithm>
#include <string>

#include "base/log.h"

namespace lumen {

namespace {

constexpr int bytesPerFrame = 2 * static_cast<int>(sizeof(float));

void SDLCALL requestCallback(void* user, SDL_AudioStream* stream, int additionalBytes, int /*totalBytes*/) {
  static_cast<AudioOutput*>(user)->serveRequest(stream, additionalBytes);
}

}  // namespace

AudioOutput::~AudioOutput() { close(); }

bool AudioOutput::open(std::int32_t rate) {
  close();
  sampleRate = rate;
  // A device buffer of 1024 frames: about 21 ms a request at 48000 Hz.
  SDL_SetHint(SDL_HINT_AUDIO_DEVICE_SAMPLE_FRAMES, "1024");
  SDL_AudioSpec spec{};
  spec.format = SDL_AUDIO_F32;
  spec.channels = 2;
  spec.freq = rate;
  stream = SDL_OpenAudioDeviceStream(SDL_AUDIO_DEVICE_DEFAULT_PLAYBACK, &spec, &requestCallback, this);
  if (stream == nullptr) {
    logError(std::string("SDL_OpenAudioDeviceStream: ") + SDL_GetError());
    return false;
  }
  SDL_ResumeAudioStreamDevice(stream);
  return true;
}

void AudioOutput::setSource(AudioSource newSource) {
  std::lock_guard guard(lock);
  // The old source is destroyed here, under the lock, so that it cannot be
  // in the middle of a request when its owner goes away.
  source = std::move(newSource);
}

void AudioOutput::close() {
  if (stream != nullptr) {
    SDL_DestroyAudioStream(stream);
    stream = nullptr;
  }
}

void AudioOutput::serveRequest(SDL_AudioStream* target, int requestedBytes) {
  const int frames = requestedBytes / bytesPerFrame;
  if (frames < 1) return;
  const auto floats = static_cast<std::size_t>(frames) * 2;
  if (scratch.size() < floats) scratch.resize(floats);
  {
    std::lock_guard guard(lock);
    if (source) {
      source(scratch.data(), frames);
    } else {
      std::fill_n(scratch.begin(), floats, 0.0f);
    }
  }
  SDL_PutAudioStreamData(target, scratch.data(), frames * bytesPerFrame);
}

}  // namespace lumen
