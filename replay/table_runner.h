#pragma once
// One table played frame by frame, with or without a window: the table
// object and its music, the keys as the table screen passes them on (the
// pause menu's options, the question whether to send a game online), the
// pause messages, the fade when the table ends, the settings and high scores
// it changes, and the recording of itself until its first game ends. The
// table screen draws what it runs; the headless runner, the owner's tools and
// the score service's check play recordings through it alone.
#include <array>
#include <cstdint>
#include <exception>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "data/settings.h"
#include "engine/engine.h"
#include "replay/recording.h"
#include "replay/table_screen_audio.h"

namespace lumen {

class Flow;

// The start of a table as the game makes it for a new game: the given
// table (0 to 3) and seed, the default settings and that table's default
// high scores, no extras.
Recording defaultStart(int table, std::uint64_t seed);

// Starts a table as a new screen starts it (once, before its first frame):
// its random source, settings and high scores from the start record, then
// the extras a recording carries (cheat, slow motion, balls, view).
void startTable(Engine& engine, const Recording& start);

class TableRunner {
 public:
  // What became of a key.
  enum class KeyUse {
    ignored,  // the table has ended, or the question took no answer from it
    table,    // passed on to the table's kernel
    option,   // a pause menu option (or a key the menu does not use)
    answer,   // answered the question whether to send the game online
  };

  // Plays `table` (a table with its game flow, or a bare engine whose parts
  // were attached elsewhere) and the module `music`, started from `start`
  // (by `start()`). Throws DataError when the module cannot be used.
  TableRunner(std::unique_ptr<Engine> table, std::span<const std::uint8_t> music, const Recording& start);
  ~TableRunner();
  TableRunner(const TableRunner&) = delete;
  TableRunner& operator=(const TableRunner&) = delete;

  // Starts the table from the start record, once, before the first frame
  // (after any parts of a bare engine are attached).
  void start();
  // The recording whose music states decide the music from now on (none:
  // the table's own music plays, as live).
  void setPlayback(const Recording* playback) { playback_ = playback; }
  const Recording* playback() const { return playback_; }

  // One frame step; true when the table's frame ran in it (also when a
  // routine failed in it: the rest of the step has run all the same).
  bool step();
  KeyUse key(int code, bool down);

  // The table stopped and its fade has run out, or a routine failed.
  bool ended() const { return !progress_.error.empty() || (engine_->stopped() && progress_.fade <= 0); }
  const std::string& errorText() const { return progress_.error; }
  // 256 while the table runs, down to 0 as it fades out once stopped.
  std::int32_t fade() const { return progress_.fade; }

  Engine& engine() { return *engine_; }
  const Engine& engine() const { return *engine_; }
  // The table's game flow; null for a bare engine.
  Flow* flow() { return flow_; }
  const Flow* flow() const { return flow_; }
  TableScreenAudio& audio() { return *audio_; }
  // Frame steps done since the table started.
  std::uint32_t frames() const { return progress_.frames; }
  // The recording of this table: its start, the keys and music states until
  // the first game ended, and that game's result.
  const Recording& recording() const { return progress_.recording; }
  bool gameFinished() const { return !progress_.recording.games.empty(); }
  // The player answered Y to the question whether to send the game online.
  bool sendOnline() const { return progress_.sendOnline; }
  bool questionShown() const { return progress_.question; }
  // The cheat, slow motion and balls the table has now, for the start of the
  // next game on it.
  void carryExtras(Recording& start) const;

  // Everything of the table and its music that a frame step reads or
  // changes, with the runner's own count, recording and messages: restoring
  // it puts the table back at the moment it was taken, to play on from
  // there exactly as it played then.
  struct Snapshot;
  void save(Snapshot& snapshot);
  void restore(const Snapshot& snapshot);

  // The settings (with the screen mode, which the pause menu changes) and
  // high scores as the table has them, and whether each changed since last
  // asked (asking clears the flag).
  const GameSettings& settings() const { return progress_.reportedSettings; }
  std::uint8_t screenMode() const { return progress_.settings[GameSettings::screenMode]; }
  std::uint8_t scrolling() const { return progress_.settings[GameSettings::scrolling]; }
  const TableHighScores& highScores() const { return progress_.reportedScores; }
  bool takeSettingsChanged() { return std::exchange(progress_.settingsChanged, false); }
  bool takeHighScoresChanged() { return std::exchange(progress_.scoresChanged, false); }

 private:
  void runFrame();
  void fail(const std::exception& failure);
  void optionKey(int code);
  void pauseMessages();
  void onlineQuestion();
  void bookkeeping();
  void noteGameEnd();
  GameResult gameResult();
  Engine::HighScoreBytes currentHighScores();

  std::unique_ptr<Engine> engine_;
  Flow* flow_ = nullptr;
  // Goes before the table whose sound driver it is.
  std::unique_ptr<TableScreenAudio> audio_;
  const Recording* playback_ = nullptr;
  std::array<std::vector<std::uint8_t>, 4> displayBackup_;
  // What the frame steps change besides the table and its music, kept
  // whole in a snapshot.
  struct Progress {
    Recording recording;
    GameSettings settings;
    std::uint32_t frames = 0;
    std::string error;
    std::int32_t fade = 256;
    std::int32_t pauseCounter = 0;
    bool wasPaused = false;
    bool question = false;
    bool skipFrame = false;
    bool sendOnline = false;
    std::uint16_t lastHandler = 0;
    // Whether a game ran after the previous frame step, and the high-score
    // list as it was before the current game.
    bool gameRunning = false;
    Engine::HighScoreBytes startList{};
    GameSettings reportedSettings;
    TableHighScores reportedScores{};
    bool settingsChanged = false;
    bool scoresChanged = false;
  };
  Progress progress_;
};

struct TableRunner::Snapshot {
  Engine::State engine;
  TableScreenAudio::State audio;
  Progress progress;
  std::size_t bytes() const { return sizeof(Snapshot) + engine.bytes() + progress.recording.events.size() * sizeof(RecordingEvent); }
};

}  // namespace lumen
