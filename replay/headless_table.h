#pragma once
// A table played without a window or sound: the table program and its music
// started as a table screen starts them, fed keys and music states by frame
// as a recording is, and stepped frame by frame. Owners' tools, tests and
// the score service drive it to see what a table does with given keys.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "engine/offset_maps.h"
#include "replay/recording.h"
#include "replay/table_runner.h"

namespace lumen {

class HeadlessTable {
 public:
  // Builds the start record's table (its rules and game flow) and its music
  // from the program and module bytes; throws DataError when either cannot
  // be used. Tables 2 to 4 play with `maps` (see makeTable).
  HeadlessTable(std::span<const std::uint8_t> program, std::span<const std::uint8_t> module, const Recording& start,
                std::shared_ptr<const OffsetMaps> maps = nullptr);
  // Plays a table made elsewhere (a bare engine with parts of its own).
  HeadlessTable(std::unique_ptr<Engine> table, std::span<const std::uint8_t> module, const Recording& start);

  // Starts the table from the start record (once, before the first frame).
  void start() { runner_.start(); }
  // Runs `frames` frame steps. Before each step the key events of `events`
  // due at it are delivered; with `playback` the music states of the
  // recording decide the music, as when a recording plays.
  // `afterStep`, when given, is asked after each step whether to go on.
  void run(std::span<const RecordingEvent> events, std::uint32_t frames, const Recording* playback = nullptr,
           const std::function<bool()>& afterStep = {});
  // Plays a recording from its start to its last frame (or until the table
  // has ended, or `afterStep` says stop): its keys and its music states.
  void play(const Recording& recording, const std::function<bool()>& afterStep = {});
  // A key code (1 to 55) going down or up, as the table screen passes it on.
  void key(int code, bool down) { runner_.key(code, down); }

  Engine& engine() { return runner_.engine(); }
  // The table's game flow; null for a table made without one.
  Flow* flow() { return runner_.flow(); }
  TableRunner& runner() { return runner_; }
  // Frame steps run so far.
  std::uint32_t frames() const { return runner_.frames(); }
  // What the table recorded of itself: its start, keys, music states and
  // the result of its first game.
  const Recording& recording() const { return runner_.recording(); }

 private:
  void step();

  TableRunner runner_;
};

}  // namespace lumen
