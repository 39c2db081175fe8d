/*
 * Wraps a TableRunner with no window. `run` delivers each frame's key events before stepping. Each
 * step also renders one sixtieth of a second of music, so the music stays in step with the frames.
 * `play` continues a recording from the frame the table has reached up to its last one.
 */
#include "replay/headless_table.h"

#include <utility>

#include "replay/recorded_keys.h"
#include "replay/table_screen_audio.h"
#include "tables/flow.h"
#include "tables/tables.h"

namespace lumen {

namespace {
constexpr double stepSeconds = 1.0 / 60.0;
}  // namespace

HeadlessTable::HeadlessTable(std::span<const std::uint8_t> program, std::span<const std::uint8_t> module,
                             const Recording& start, std::shared_ptr<const OffsetMaps> maps)
    : runner_(makeTable(start.table, program, std::move(maps)), module, start) {}

HeadlessTable::HeadlessTable(std::unique_ptr<Engine> table, std::span<const std::uint8_t> module, const Recording& start)
    : runner_(std::move(table), module, start) {}

void HeadlessTable::run(std::span<const RecordingEvent> events, std::uint32_t frames, const Recording* playback,
                        const std::function<bool()>& afterStep) {
  runner_.setPlayback(playback);
  std::size_t next = 0;
  for (std::uint32_t i = 0; i < frames && !runner_.ended(); ++i) {
    // `next` keeps the position in `events` across frames, so each event is delivered once, at the
    // frame it is due.
    deliverRecordedKeys(events, next, runner_.frames(), [this](int code, bool down) { key(code, down); });
    step();
    // A false answer stops at once, after the step just run.
    if (afterStep && !afterStep()) return;
  }
}

void HeadlessTable::play(const Recording& recording, const std::function<bool()>& afterStep) {
  // A table at or past the recording's last frame runs nothing; otherwise only the frames left
  // run: at frame 100 of 300, that is 200 frames.
  if (runner_.frames() < recording.frames) {
    run(recording.events, recording.frames - runner_.frames(), &recording, afterStep);
  }
}

void HeadlessTable::step() {
  runner_.step();
  // The music driver is advanced by exactly one frame's time.
  runner_.audio().driver().renderFor(stepSeconds);
}

}  // namespace lumen
