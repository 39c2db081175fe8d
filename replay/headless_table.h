#pragma once
// A table played without a window or sound: the table program and its music
// started as a table screen starts them, fed keys and music states by frame
// as a recording is, and stepped frame by frame. Owners' tools and tests
// drive it to see what a table does with given keys.
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

#include "app/files.h"
#include "data/settings.h"
#include "replay/recording.h"

namespace lumen {

class Engine;
class Flow;
class OffsetMaps;
class TableScreenAudio;

// The start of a table as the game makes it for a new game: the given
// table (0 to 3) and seed, the default settings and that table's default
// high scores, no extras.
Recording defaultStart(int table, std::uint64_t seed);

// Starts a table as a new screen starts it (once, before its first frame):
// its random source, settings and high scores from the start record.
void startTable(Engine& engine, const Recording& start);

class HeadlessTable {
 public:
  // Builds the start record's table (its rules and game flow, with the
  // offset maps given for tables 2 to 4, the built-in ones without) and its
  // music from the program and module bytes; throws DataError when either
  // cannot be used.
  HeadlessTable(std::span<const std::uint8_t> program, std::span<const std::uint8_t> module, const Recording& start,
                std::shared_ptr<const OffsetMaps> maps = nullptr);
  // Plays a table made elsewhere (a bare engine with parts of its own).
  HeadlessTable(std::unique_ptr<Engine> table, std::span<const std::uint8_t> module, const Recording& start);
  ~HeadlessTable();
  HeadlessTable(const HeadlessTable&) = delete;
  HeadlessTable& operator=(const HeadlessTable&) = delete;

  // Starts the table from the start record (once, before the first frame).
  void start();
  // Runs `frames` frame steps. Before each step the key events of `events`
  // due at it are delivered; with `playback` the music states of the
  // recording decide the music, as when a recording plays.
  void run(std::span<const RecordingEvent> events, std::uint32_t frames, const Recording* playback = nullptr);
  // A key code (1 to 55) going down or up, as the table screen passes it on.
  void key(int code, bool down);

  Engine& engine() { return *engine_; }
  // The table's game flow; null for a table made without one.
  Flow* flow() { return flow_; }
  // Frame steps run so far.
  std::uint32_t frames() const { return frames_; }
  // What the table would record of itself: its start, keys and music states.
  const Recording& recording() const { return recording_; }

 private:
  void step();

  std::unique_ptr<Engine> engine_;
  Flow* flow_ = nullptr;
  // Goes before the table whose sound driver it is.
  std::unique_ptr<TableScreenAudio> audio_;
  Recording recording_;
  const Recording* playback_ = nullptr;
  std::uint32_t frames_ = 0;
};

}  // namespace lumen
