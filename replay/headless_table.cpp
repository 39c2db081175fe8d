#include "replay/headless_table.h"

#include <utility>

#include "app/key_codes.h"
#include "audio/table_screen_audio.h"
#include "engine/engine.h"
#include "tables/flow.h"
#include "tables/tables.h"

namespace lumen {

namespace {
constexpr double stepSeconds = 1.0 / 60.0;
constexpr int escapeCode = 13;
constexpr int pCode = 45;
}  // namespace

Recording defaultStart(int table, std::uint64_t seed) {
  Recording start;
  start.table = static_cast<std::uint8_t>(table & 3);
  start.seed = seed;
  start.settings = GameSettings{}.bytes;
  start.highScores = highScoreBytes(defaultHighScores()[start.table]);
  return start;
}

HeadlessTable::HeadlessTable(std::span<const std::uint8_t> program, std::span<const std::uint8_t> module,
                             const Recording& start, std::shared_ptr<const OffsetMaps> maps)
    : HeadlessTable(makeTable(start.table, program, std::move(maps)), module, start) {
  flow_ = static_cast<Flow*>(engine_.get());
}

HeadlessTable::HeadlessTable(std::unique_ptr<Engine> table, std::span<const std::uint8_t> module, const Recording& start)
    : engine_(std::move(table)),
      audio_(std::make_unique<TableScreenAudio>(*engine_, module)),
      recording_(start) {
  recording_.frames = 0;
  recording_.events.clear();
  recording_.games.clear();
}

HeadlessTable::~HeadlessTable() = default;

void startTable(Engine& engine, const Recording& start) {
  engine.seedRandom(start.seed);
  Engine::HighScoreBytes scores = start.highScores;
  engine.start(Engine::startBytesFromSettings(start.settings), &scores);
  if (start.settings[GameSettings::angle] == 2) engine.setAngle(2);
}

void HeadlessTable::start() {
  startTable(*engine_, recording_);
  audio_->publish();
}

void HeadlessTable::key(int code, bool down) {
  // While paused, the presses other than Escape and P belong to the pause
  // menu, which a table without a screen does not have.
  if (down && engine_->pauseState() == 1 && code != escapeCode && code != pCode) return;
  if (recording_.games.empty()) {
    recording_.events.push_back({frames_, down ? RecordingEvent::keyPressed : RecordingEvent::keyReleased,
                                 static_cast<std::uint32_t>(code)});
  }
  const ScanCodes scanCodes(code, down);
  for (const std::uint8_t byte : scanCodes.bytes()) engine_->keyboard(byte);
  audio_->publish();
}

void HeadlessTable::run(std::span<const RecordingEvent> events, std::uint32_t frames, const Recording* playback) {
  playback_ = playback;
  auto next = std::find_if(events.begin(), events.end(), [&](const RecordingEvent& e) { return e.frame >= frames_; });
  for (std::uint32_t i = 0; i < frames; ++i) {
    for (; next != events.end() && next->frame == frames_; ++next) {
      if (next->kind != RecordingEvent::musicWord) key(static_cast<int>(next->value), next->kind == RecordingEvent::keyPressed);
    }
    step();
  }
}

void HeadlessTable::step() {
  audio_->syncMusic(frames_, playback_, recording_);
  if (!engine_->stopped()) engine_->frame();
  audio_->publish();
  audio_->driver().renderFor(stepSeconds);
  recording_.frames = ++frames_;
}

}  // namespace lumen
