/*
 * Plays a recording into a table screen at one of six speeds, paused, stepped or moved to any
 * frame. advance turns each 1/60 s tick into quarter-frame credit and plays one frame per four
 * quarters; playFrame also keeps a snapshot at each multiple of the gap, which seek restores
 * before replaying up to its target. holdMusic holds the music whenever the player is paused,
 * seeking or off the game's own speed.
 */
#include "render/recording_player.h"

#include <algorithm>
#include <array>

#include "replay/recorded_keys.h"

namespace lumen {

namespace {
// Quarter frames of credit added per tick at each speed index: index 0 plays a frame every fourth
// tick, index 5 plays eight frames per tick.
constexpr std::array<int, RecordingPlayer::speedCount> quarters{1, 2, 4, 8, 16, 32};
constexpr int ownSpeed = 2;
constexpr double stepSeconds = 1.0 / 60.0;
}  // namespace

RecordingPlayer::RecordingPlayer(TableScreen& screen, const Recording& recording, bool musicByHand,
                                 std::size_t memoryLimit)
    : screen_(screen), recording_(recording), musicByHand_(musicByHand), memoryLimit_(memoryLimit) {
  // This frame 0 snapshot is what seek falls back to, and thinning never removes it, so std::prev
  // on the search result there always has an element.
  keepSnapshot();
  holdMusic();
}

RecordingPlayer::~RecordingPlayer() { screen_.setMusicHeld(false); }

void RecordingPlayer::holdMusic() { screen_.setMusicHeld(seeking_ || paused_ || speed_ != ownSpeed); }

int RecordingPlayer::advance() {
  if (paused_) return 0;
  credit_ += quarters[static_cast<std::size_t>(speed_)];
  int played = 0;
  // At HALF (2 quarters) the first tick plays nothing and the second plays one frame, leaving
  // credit 0.
  for (; credit_ >= 4 && !atEnd(); credit_ -= 4) {
    playFrame();
    ++played;
  }
  if (atEnd()) credit_ = 0;
  return played;
}

void RecordingPlayer::playFrame() {
  const std::uint32_t now = frame();
  // The frame check skips a frame already kept, as when a seek back replays over it.
  if (now % gap_ == 0 && snapshots_.back().frame < now) keepSnapshot();
  deliverRecordedKeys(recording_.events, nextEvent_, now, [this](int code, bool down) {
    screen_.key(code, down);
    if (keyListener_ && !seeking_) keyListener_(code, down);
  });
  screen_.step();
  // The music goes with the frames whenever the audio device does not
  // play it at the game's pace.
  if (musicByHand_ || seeking_ || paused_ || speed_ != ownSpeed) screen_.advanceMusic(stepSeconds);
}

void RecordingPlayer::togglePause() {
  paused_ = !paused_;
  credit_ = 0;
  holdMusic();
}

void RecordingPlayer::stepFrame() {
  if (paused_ && !atEnd()) playFrame();
}

void RecordingPlayer::faster() {
  speed_ = std::min(speed_ + 1, speedCount - 1);
  holdMusic();
}

void RecordingPlayer::slower() {
  speed_ = std::max(speed_ - 1, 0);
  holdMusic();
}

std::string RecordingPlayer::speedText() const {
  static constexpr std::array<const char*, speedCount> texts{"QUARTER", "HALF", "X1", "X2", "X4", "X8"};
  return texts[static_cast<std::size_t>(speed_)];
}

void RecordingPlayer::seek(std::uint32_t target) {
  target = std::min(target, length());
  seeking_ = true;
  holdMusic();
  // The last snapshot at or before the target; the first is at frame 0.
  const auto after = std::upper_bound(snapshots_.begin(), snapshots_.end(), target,
                                      [](std::uint32_t f, const Kept& kept) { return f < kept.frame; });
  const Kept& from = *std::prev(after);
  // Restoring is skipped when the target is ahead and no snapshot lies past the current frame:
  // from frame 700 with snapshots at 0 and 600, target 900 just plays 200 frames on; from frame
  // 100 it restores 600 and plays 300.
  if (target < frame() || from.frame > frame()) {
    screen_.restore(*from.snapshot);
    // The event index is set back to the first event at or after the restored frame.
    nextEvent_ = static_cast<std::size_t>(
        std::lower_bound(recording_.events.begin(), recording_.events.end(), from.frame,
                         [](const RecordingEvent& event, std::uint32_t f) { return event.frame < f; }) -
        recording_.events.begin());
  }
  while (frame() < target) playFrame();
  credit_ = 0;
  seeking_ = false;
  holdMusic();
}

void RecordingPlayer::keepSnapshot() {
  auto snapshot = std::make_unique<TableScreen::Snapshot>();
  screen_.save(*snapshot);
  snapshotBytes_ += snapshot->bytes();
  snapshots_.push_back({frame(), std::move(snapshot)});
  if (snapshotBytes_ > memoryLimit_) thin();
}

void RecordingPlayer::thin() {
  // Frame 0 survives every pass, so at least one snapshot stays; gap 600 with snapshots at 0, 600,
  // 1200 and 1800 keeps 0 and 1200 at gap 1200.
  while (snapshotBytes_ > memoryLimit_ && snapshots_.size() > 1) {
    gap_ *= 2;
    std::vector<Kept> kept;
    snapshotBytes_ = 0;
    for (Kept& k : snapshots_) {
      if (k.frame % gap_ != 0) continue;
      snapshotBytes_ += k.snapshot->bytes();
      kept.push_back(std::move(k));
    }
    snapshots_ = std::move(kept);
  }
}

}  // namespace lumen
