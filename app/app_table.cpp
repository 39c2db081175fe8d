// The App's table: opening and leaving it, new games, recordings played into
// it and the finished game's recording saved, and filming.
#include <SDL3/SDL.h>

#include "app/app.h"
#include "app/app_clock.h"
#include "base/data_error.h"
#include "base/error_box.h"
#include "base/files.h"
#include "base/log.h"
#include "data/sha256.h"
#include "replay/filming.h"
#include "replay/table_files.h"
#include "tables/flow.h"

namespace lumen {

Recording App::newStart(int table) const {
  Recording start;
  start.table = static_cast<std::uint8_t>(table & 3);
  start.seed = static_cast<std::uint64_t>(steadyNanoseconds());
  start.settings = settings_.bytes;
  start.highScores = highScoreBytes(highScores_[start.table]);
  return start;
}

bool App::openTable(int table, const Recording* recording) {
  const int index = table & 3;
  std::unique_ptr<TableScreen> screen;
  std::optional<Recording> played;
  try {
    TableFiles files = readTableFiles(*gameFiles_, index, perUserFolder_);
    Recording start = recording != nullptr ? *recording : newStart(index);
    // A recording keeps no screen mode: each player watches in their own.
    if (recording != nullptr) start.settings[GameSettings::screenMode] = settings_[GameSettings::screenMode];
    screen = std::make_unique<TableScreen>(files.program, files.music, start, files.maps);
    tableProgram_ = std::move(files.program);
    tableMusic_ = std::move(files.music);
    tableMaps_ = std::move(files.maps);
    tableIndex_ = index;
    if (recording != nullptr) played = *recording;
  } catch (const DataError& error) {
    logError(error.what());
    // Without a recording its message is shown, and the caller goes back to
    // the chooser or ends the start. A recording that cannot be played is
    // only logged.
    if (recording == nullptr) showErrorBox(windowTitle, error.what(), window_.handle(), exitCode_);
    return false;
  }
  closeTable();
  intro_.reset();
  playback_ = std::move(played);
  replaceTable(std::move(screen));
  playing_ = fromRecording_ = recordingSaved_ = playback_.has_value();
  if (playback_) {
    table_->setPlayback(&*playback_);
    player_ = std::make_unique<RecordingPlayer>(*table_, *playback_, !audioOpened_);
    if (gamepads_->controls().rumbleDuringPlayback()) {
      player_->setKeyListener([this](int code, bool down) { rumbleFor(code, down); });
    }
    if (options_.video) table_->setMuted(true);
  }
  logInfo("opened table " + std::to_string(tableIndex_ + 1));
  return true;
}

void App::leaveTable() {
  if (table_->errorText().empty() && !fromRecording_) settings_ = table_->settings();
  logDebug("left table " + std::to_string(tableIndex_ + 1));
  closeTable();
  playing_ = fromRecording_ = recordingSaved_ = false;
  // Leaving a table, or its failure, goes back to the chooser for it.
  openIntro(tableIndex_);
}

bool App::playRecording(const std::filesystem::path& path) {
  const std::optional<Recording> recording = loadRecording(path);
  if (!recording || !openTable(recording->table, &*recording)) {
    logError("not a recording this version can play: " + pathText(path));
    return false;
  }
  logInfo("playing " + pathText(path));
  return true;
}

std::uint64_t App::playbackEnd() const {
  std::uint64_t end = playback_->frames;
  if (options_.video) {
    end = std::min<std::uint64_t>(end, 60 * (std::uint64_t(options_.videoFrom) + std::uint64_t(options_.videoSeconds)));
  }
  return end;
}

std::uint64_t App::framesPlayed() const { return player_ ? player_->frame() : 0; }

void App::takeOver() {
  const std::uint32_t frame = player_->frame();
  player_.reset();
  playing_ = false;
  table_->takeOver();
  // From here the game is the player's, recorded as a continuation of the
  // recording: saved when it ends, never sent, no high score kept.
  recordingSaved_ = table_->gameFinished();
  logInfo("took over the recording at frame " + std::to_string(frame));
}

bool App::playbackKey(SDL_Keycode key) {
  RecordingPlayer& player = *player_;
  constexpr std::uint32_t tenSeconds = 600;
  switch (key) {
    case SDLK_SPACE:
      player.togglePause();
      break;
    case SDLK_PERIOD:
    case SDLK_KP_PERIOD:
      player.stepFrame();
      break;
    case SDLK_MINUS:
    case SDLK_KP_MINUS:
      player.slower();
      break;
    case SDLK_PLUS:
    case SDLK_EQUALS:
    case SDLK_KP_PLUS:
      player.faster();
      break;
    case SDLK_LEFT:
      player.seek(player.frame() > tenSeconds ? player.frame() - tenSeconds : 0);
      break;
    case SDLK_RIGHT:
      player.seek(player.frame() + tenSeconds);
      break;
    case SDLK_HOME:
      player.seek(0);
      break;
    case SDLK_H:
      overlayShown_ = !overlayShown_;
      break;
    case SDLK_T:
      takeOver();
      return true;
    default:
      if (key < SDLK_1 || key > SDLK_9) return false;
      player.seek(player.tenth(static_cast<int>(key - SDLK_0)));
      break;
  }
  // What the frames a seek played through did is not felt.
  table_->table().takeHappenings();
  logDebug("recording at frame " + std::to_string(player.frame()) + (player.paused() ? ", paused" : "") + ", speed " +
           player.speedText());
  return true;
}

bool App::recordingOver() {
  // What a replay ends with, to compare with the headless runner's.
  logDebug("played " + std::to_string(framesPlayed()) + " steps of the recording; the table's data " +
           sha256Hex(table_->table().dataSegment()) +
           (table_->recording().games == playback_->games ? "; its game ends as recorded" : "; its game ends otherwise"));
  playing_ = false;
  player_.reset();
  table_->setPlayback(nullptr);
  closeFilm();
  while (nextRecording_ < options_.recordings.size()) {
    if (playRecording(options_.recordings[nextRecording_++])) return true;
  }
  if (options_.video) {
    running_ = false;
    return true;
  }
  logInfo("the recording is over; the table is yours");
  return false;
}

void App::saveFinishedGame() {
  if (recordingSaved_ || !table_->gameFinished()) return;
  recordingSaved_ = true;
  if (perUserFolder_.empty()) return;
  const std::optional<std::filesystem::path> saved = saveRecording(table_->recording(), perUserFolder_, recordingStamp());
  if (saved && table_->sendOnline() && onlineScores_) {
    onlineScores_->queue(*saved);
    onlineScores_->start();
  }
}

void App::filmFrame(int width, int height) {
  if (!film_.isOpen()) {
    std::error_code error;
    std::filesystem::create_directories(*options_.video, error);  // a failure shows in ffmpeg's
    clipPath_ = *options_.video / ("clip" + std::to_string(++clipCounter_) + ".mp4");
    if (!film_.start(windowClipArguments(width, height, clipPath_))) {
      logError("cannot start ffmpeg to film");
      exitCode_ = 1;
      running_ = false;
      return;
    }
    clipWidth_ = width;
    clipHeight_ = height;
    logInfo("filming " + pathText(clipPath_));
  }
  // A window that changed its size keeps the clip at the size it began with.
  if (width != clipWidth_ || height != clipHeight_) return;
  renderer_->readWindowPixels(width, height, clipPicture_);
  if (!film_.write(clipPicture_)) {
    logError("ffmpeg stopped taking pictures for " + pathText(clipPath_));
    closeFilm();
    exitCode_ = 1;
    running_ = false;
  }
}

void App::closeFilm() {
  if (film_.isOpen()) film_.close();
}

void App::newGame() {
  Recording start = newStart(tableIndex_);
  table_->carryExtras(start);
  if (fromRecording_) {
    // A game after a recording is the player's own: their settings and
    // high scores, and none of the recording's cheats.
    start.cheat = start.slow = false;
    start.balls = 0;
    fromRecording_ = false;
  } else {
    start.settings = table_->settings().bytes;
    start.highScores = highScoreBytes(table_->highScores());
  }
  recordingSaved_ = false;
  try {
    replaceTable(std::make_unique<TableScreen>(tableProgram_, tableMusic_, start, tableMaps_));
  } catch (const DataError& error) {
    // Back to the chooser, as when a table fails in play.
    logError(error.what());
    openIntro(tableIndex_);
  }
}

void App::replaceTable(std::unique_ptr<TableScreen> screen) {
  audio_.setSource(nullptr);
  player_.reset();
  table_ = std::move(screen);
  setFrameSize(tableFrameWidth, table_->frameHeight(), table_->pixelAspect());
  loadSprites();
  TableScreen* playing = table_.get();
  audio_.setSource([playing](float* frames, std::int32_t count) { playing->mixAudio(frames, count); });
}

void App::closeTable() {
  audio_.setSource(nullptr);
  player_.reset();
  table_.reset();
}

bool App::stepTable() {
  if (playing_) {
    // The player steps the table, and the music with it when it must.
    player_->advance();
    rumbleForTable();
    if (player_->frame() >= playbackEnd() && recordingOver()) return false;
  } else {
    table_->step();
    rumbleForTable();
    if (!audioOpened_) table_->advanceMusic(stepSeconds);
  }
  saveFinishedGame();
  if (fromRecording_) {
    // Nothing of a recording's game is the player's to keep.
    table_->takeSettingsChanged();
    table_->takeHighScoresChanged();
    return true;
  }
  if (table_->takeSettingsChanged()) {
    settings_ = table_->settings();
    if (!perUserFolder_.empty()) writeSettings(perUserFolder_, settings_);
  }
  if (table_->takeHighScoresChanged()) {
    highScores_[static_cast<std::size_t>(tableIndex_)] = table_->highScores();
    if (!perUserFolder_.empty()) writeHighScores(perUserFolder_, tableIndex_, table_->highScores());
  }
  return true;
}

}  // namespace lumen
