/*
 * Connects a module player and the table's music to an engine for one table screen, and registers
 * the music as the driver's conductor and the engine's sound driver until destruction. Each frame,
 * syncMusic applies either the recorded music words or the shared state, and logs any change.
 */
#include "replay/table_screen_audio.h"

#include <algorithm>
#include <memory>

#include "audio/table_songs.h"
#include "base/data_error.h"
#include "engine/engine.h"
#include "replay/recording.h"

namespace lumen {

namespace {

// Runs inside the member-initializer list, so the module is in the driver before music_ is built
// from it. A failed load throws, and no screen is built.
MusicDriver& loaded(MusicDriver& driver, std::span<const std::uint8_t> module) {
  if (!driver.load(module.data(), module.size())) throw DataError("the table's music is not a module");
  driver.setPauseOnStop(true);
  return driver;
}

}  // namespace

TableScreenAudio::TableScreenAudio(Engine& engine, std::span<const std::uint8_t> module)
    : engine_(engine), music_(engine, loaded(driver_, module)) {
  driver_.setConductor(&music_);
  engine.setSoundDriver(&music_);
  engine.attachSongs(std::make_unique<TableSongs>(engine));
}

TableScreenAudio::~TableScreenAudio() {
  engine_.setSoundDriver(nullptr);
  driver_.setConductor(nullptr);
}

void TableScreenAudio::syncMusic(std::uint32_t frame, const Recording* playback, Recording& recording) {
  const std::uint32_t before = music_.pack();
  if (playback != nullptr) {
    // The recorded states decide, whatever the audio device did this time.
    const auto& events = playback->events;
    // The cursor only moves forward and stops at the first event past this frame. Older leftovers
    // are skipped, and only music words of exactly this frame are applied.
    for (; musicCursor_ < events.size() && events[musicCursor_].frame <= frame; ++musicCursor_) {
      const RecordingEvent& event = events[musicCursor_];
      if (event.kind != RecordingEvent::musicWord || event.frame != frame) continue;
      music_.apply(playerStatesOnly_ ? music_.playerPart(event.value) : event.value);
    }
  } else {
    music_.apply(music_.shared());
  }
  const std::uint32_t after = music_.pack();
  if (after != before && recording.games.empty()) {
    recording.events.push_back({frame, RecordingEvent::musicWord, after});
  }
}

bool TableScreenAudio::fadeStep() {
  fadeLevel_ -= 2;
  // Starting from 256 in steps of 2, the volume changes only at multiples of 16: 254 to 242 leave
  // it alone, and 240 sets it. The fade ends once the level reaches 0.
  if (fadeLevel_ >= 0 && fadeLevel_ % 16 == 0) driver_.setVolume(static_cast<std::uint16_t>(fadeLevel_));
  return fadeLevel_ < 1;
}

void TableScreenAudio::restore(const State& saved) {
  musicCursor_ = saved.musicCursor;
  fadeLevel_ = saved.fadeLevel;
  music_.restore(saved.music);
  driver_.restore(saved.driver);
}

void TableScreenAudio::mixAudio(float* frames, std::int32_t count) {
  const bool held = held_.load();
  if (!held) driver_.render(frames, count);
  if (held || muted_.load()) std::fill(frames, frames + 2 * static_cast<std::size_t>(std::max(count, 0)), 0.0f);
}

}  // namespace lumen
