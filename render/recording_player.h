#pragma once
// A recording watched like a film: played into a table screen at a chosen
// speed, paused, stepped a frame at a time, and moved to any frame of it.
// Going to a frame shows exactly what playing straight through to it shows:
// the screen is put back to the last snapshot at or before the frame, taken
// as the recording played, and the frames from there are played again.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "render/table_screen.h"
#include "replay/recording.h"

namespace lumen {

class RecordingPlayer {
 public:
  // Ten seconds of game time between snapshots at first; once the snapshots
  // take more than `memoryLimit` bytes, every other one goes and the gap
  // doubles.
  static constexpr std::uint32_t snapshotGap = 600;
  static constexpr std::size_t defaultMemoryLimit = std::size_t{384} << 20;
  // The speeds, in quarters of the game's own: 1/4, 1/2, 1, 2, 4 and 8.
  static constexpr int speedCount = 6;

  // `screen` has just been opened from `recording`'s start (no frame played)
  // and has it set as its playback; both outlive the player. With
  // `musicByHand` the player advances the music by each frame it plays,
  // else only while the music is held (paused, another speed, a seek).
  RecordingPlayer(TableScreen& screen, const Recording& recording, bool musicByHand,
                  std::size_t memoryLimit = defaultMemoryLimit);
  ~RecordingPlayer();
  RecordingPlayer(const RecordingPlayer&) = delete;
  RecordingPlayer& operator=(const RecordingPlayer&) = delete;

  // Frames played, and the recording's length in frames.
  std::uint32_t frame() const { return screen_.frames(); }
  std::uint32_t length() const { return recording_.frames; }
  bool atEnd() const { return frame() >= length(); }

  // One 1/60 s step of the player's time: the frames due at the speed
  // (none while paused). Returns the number of frames played.
  int advance();
  // One frame with the recorded keys due before it.
  void playFrame();

  bool paused() const { return paused_; }
  void togglePause();
  // While paused: exactly one frame.
  void stepFrame();
  // Speed index 0 to 5 (2 is the game's own speed).
  int speed() const { return speed_; }
  void faster();
  void slower();
  // "X1", "X2", ... "HALF", "QUARTER".
  std::string speedText() const;

  // Shows frame `target` (at most the last).
  void seek(std::uint32_t target);
  // The frame n tenths into the recording.
  std::uint32_t tenth(int n) const { return static_cast<std::uint32_t>(std::uint64_t{length()} * n / 10); }

  // Told of each recorded key as the frame it belongs to plays (not of the
  // keys of the frames a seek plays through).
  void setKeyListener(std::function<void(int code, bool down)> listener) { keyListener_ = std::move(listener); }

  std::size_t snapshotCount() const { return snapshots_.size(); }
  std::size_t snapshotBytes() const { return snapshotBytes_; }
  std::uint32_t snapshotFrame(std::size_t i) const { return snapshots_[i].frame; }

 private:
  struct Kept {
    std::uint32_t frame;
    std::unique_ptr<TableScreen::Snapshot> snapshot;
  };
  void keepSnapshot();
  void thin();
  void holdMusic();

  TableScreen& screen_;
  const Recording& recording_;
  bool musicByHand_;
  std::size_t memoryLimit_;
  std::size_t nextEvent_ = 0;
  std::uint32_t gap_ = snapshotGap;
  std::vector<Kept> snapshots_;
  std::size_t snapshotBytes_ = 0;
  bool paused_ = false;
  int speed_ = 2;
  int credit_ = 0;
  bool seeking_ = false;
  std::function<void(int, bool)> keyListener_;
};

}  // namespace lumen
