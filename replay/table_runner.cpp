#include "replay/table_runner.h"

#include <algorithm>
#include <exception>

#include "base/log.h"
#include "engine/scan_codes.h"
#include "replay/table_screen_audio.h"
#include "tables/flow.h"

namespace lumen {

namespace {
constexpr std::int32_t displayBytes = 2772;

enum Key : int {
  escapeKey = 13, aKey = 30, mKey = 42, nKey = 43, pKey = 45, rKey = 47, sKey = 48, yKey = 54,
};
}  // namespace

Recording defaultStart(int table, std::uint64_t seed) {
  Recording start;
  start.table = static_cast<std::uint8_t>(table & 3);
  start.seed = seed;
  start.settings = GameSettings{}.bytes;
  start.highScores = highScoreBytes(defaultHighScores()[start.table]);
  return start;
}

void startTable(Engine& engine, const Recording& start) {
  engine.seedRandom(start.seed);
  Engine::HighScoreBytes scores = start.highScores;
  engine.start(Engine::startBytesFromSettings(start.settings), &scores);
  if (start.settings[GameSettings::angle] == 2) engine.setAngle(2);
  if (start.cheat) engine.D<0x372A>() = 255;
  if (start.slow) engine.D<0x2F28>() ^= 4;
  if (start.balls != 0) engine.D<0x33DD>() = start.balls;
  if (start.viewRow != 0xffff) {
    engine.setDW<0x3383>(start.viewRow);
    engine.setDW<0x2F04>(start.viewFine);
  }
}

TableRunner::TableRunner(std::unique_ptr<Engine> table, std::span<const std::uint8_t> music, const Recording& start)
    : engine_(std::move(table)),
      flow_(dynamic_cast<Flow*>(engine_.get())),
      audio_(std::make_unique<TableScreenAudio>(*engine_, music)),
      recording_(start) {
  recording_.frames = 0;
  recording_.events.clear();
  recording_.games.clear();
  settings_.bytes = start.settings;
  startList_ = start.highScores;
  for (auto& plane : displayBackup_) plane.resize(displayBytes);
}

void TableRunner::start() {
  startTable(*engine_, recording_);
  recording_.balls = engine_->D<0x33DD>();
  lastHandler_ = engine_->DW<0x33E7>();
  bookkeeping();
  settingsChanged_ = scoresChanged_ = false;
  audio_->publish();
}

TableRunner::~TableRunner() = default;

bool TableRunner::step() {
  if (ended()) return false;
  const bool live = !engine_->stopped();
  bool ran = false;
  try {
    audio_->syncMusic(frames_, playback_, recording_);
    ++frames_;
    if (recording_.games.empty()) recording_.frames = frames_;
    if (engine_->stopped()) {
      fade_ -= 2;
      audio_->fadeStep();
    } else if (!question_ && !std::exchange(skipFrame_, false)) {
      runFrame();
      ran = true;
    }
  } catch (const std::exception& failure) {
    fail(failure);
  }
  if (live) noteGameEnd();
  return ran;
}

void TableRunner::fail(const std::exception& failure) {
  error_ = failure.what();
  logError("table " + std::to_string(engine_->tableNumber()) + ", frame " + std::to_string(frames_) + ": " + error_);
}

void TableRunner::runFrame() {
  Engine& engine = *engine_;
  for (std::size_t p = 0; p < displayBackup_.size(); ++p) {
    std::copy_n(engine.displayPlane(static_cast<int>(p)).begin(), displayBytes, displayBackup_[p].begin());
  }
  // A routine that fails freezes the table from the next frame on; what the
  // frame changed before it failed is still published, drawn and saved.
  try {
    engine.frame();
  } catch (const std::exception& failure) {
    fail(failure);
  }
  // A table that stops while asking whether to quit leaves the display as
  // it was before the question.
  if (engine.stopped() && engine.CV<0x3732>() == 255) {
    for (std::size_t p = 0; p < displayBackup_.size(); ++p) {
      std::copy_n(displayBackup_[p].begin(), displayBytes, engine.displayPlane(static_cast<int>(p)).begin());
    }
  }
  audio_->publish();
  // The flippers as the frame left them, so that the picture and the drawn
  // frame words match the table's flipper positions in the same frame.
  if (!engine.stopped()) {
    for (int n = 0; n < 3; ++n) engine.updateFlipperFrame(n);
  }
  pauseMessages();
  onlineQuestion();
  bookkeeping();
}

void TableRunner::pauseMessages() {
  const bool paused = engine_->pauseState() == 1;
  if (paused) {
    if (!wasPaused_) pauseCounter_ = 0;
    ++pauseCounter_;
    if (pauseCounter_ == 120) engine_->showMessage("P TO UNPAUSE");
    if (pauseCounter_ == 240) engine_->showMessage("ASMR FOR OPTIONS");
    if (pauseCounter_ == 360) {
      engine_->showMessage("GAME PAUSED");
      pauseCounter_ = 0;
    }
  }
  if (paused != wasPaused_) logDebug("table " + std::to_string(engine_->tableNumber()) + (paused ? " paused" : " goes on"));
  wasPaused_ = paused;
}

void TableRunner::onlineQuestion() {
  Engine& engine = *engine_;
  const std::uint16_t handler = engine.DW<0x33E7>();
  if (handler != lastHandler_ && lastHandler_ == engine.R<0x06C0>() && engine.D<0x3716>() == 1 && error_.empty()) {
    question_ = true;
    engine.showMessage("SEND ONLINE \\Y OR N]");
  }
  lastHandler_ = handler;
}

Engine::HighScoreBytes TableRunner::currentHighScores() { return flow_ != nullptr ? flow_->highScores() : startList_; }

void TableRunner::bookkeeping() {
  GameSettings now = settings_;
  now[GameSettings::angle] = static_cast<std::uint8_t>(engine_->angle());
  now[GameSettings::musicOff] = engine_->D<0x231A>() != 0 ? 1 : 0;
  if (now != reportedSettings_) {
    reportedSettings_ = now;
    settingsChanged_ = true;
  }
  const TableHighScores scores = highScoreEntries(currentHighScores());
  if (scores != reportedScores_) {
    reportedScores_ = scores;
    scoresChanged_ = true;
  }
}

void TableRunner::noteGameEnd() {
  Engine& engine = *engine_;
  const bool running = !(engine.D<0x3713>() == 255 || !error_.empty() || engine.stopped());
  if (gameRunning_ && !running) {
    if (recording_.games.empty()) recording_.games.push_back(gameResult());
    startList_ = currentHighScores();
  }
  gameRunning_ = running;
}

GameResult TableRunner::gameResult() {
  Engine& engine = *engine_;
  GameResult game;
  game.frame = frames_;
  // A game ends early when the ball being played had not passed the last.
  game.quit = !error_.empty() || engine.D<0x33DD>() >= engine.D<0x33DC>();
  const std::uint16_t recordSize = engine.immw<0x05D4>(1);
  for (int i = 0; i < engine.D<0x3716>(); ++i) {
    std::array<std::uint8_t, 12> score{};
    const auto at = static_cast<std::uint16_t>(engine.at<0x021A>() + i * recordSize);
    for (std::size_t d = 0; d < score.size(); ++d) score[d] = engine.dataByte(static_cast<std::uint16_t>(at + d));
    game.scores.push_back(score);
  }
  if (game.scores.empty()) return game;
  // Player 1's name: the new entry of the list that holds player 1's score.
  for (const auto& entry : currentHighScores()) {
    if (!std::equal(entry.begin(), entry.begin() + 12, game.scores[0].begin())) continue;
    if (std::find(startList_.begin(), startList_.end(), entry) != startList_.end()) continue;
    for (std::size_t c = 0; c < 3; ++c) game.initials[c] = entry[12 + c] == '*' ? ' ' : entry[12 + c];
    break;
  }
  return game;
}

TableRunner::KeyUse TableRunner::key(int code, bool down) {
  if (ended()) return KeyUse::ignored;
  if (recording_.games.empty()) {
    recording_.events.push_back({frames_, down ? RecordingEvent::keyPressed : RecordingEvent::keyReleased,
                                 static_cast<std::uint32_t>(code)});
  }
  if (question_) {
    if (!down || (code != yKey && code != nKey)) return KeyUse::ignored;
    sendOnline_ = code == yKey;
    question_ = false;
    engine_->showMessage("");
    skipFrame_ = true;
    return KeyUse::answer;
  }
  if (down && engine_->pauseState() == 1 && code != escapeKey && code != pKey) {
    optionKey(code);
    return KeyUse::option;
  }
  const ScanCodes scanCodes(code, down);
  for (const std::uint8_t byte : scanCodes.bytes()) engine_->keyboard(byte);
  audio_->publish();
  return KeyUse::table;
}

void TableRunner::optionKey(int code) {
  Engine& engine = *engine_;
  switch (code) {
    case aKey: {
      const int angle = (engine.angle() + 1) % 3;
      engine.setAngle(angle);
      engine.showMessage(angle == 0 ? "ANGLE LOW" : angle == 1 ? "ANGLE HIGH" : "ANGLE HIGHER");
      break;
    }
    case mKey:
      engine.toggleMusic();
      engine.showMessage(engine.D<0x231A>() != 0 ? "MUSIC OFF" : "MUSIC ON");
      break;
    case rKey:
      // A recording plays back in the screen mode it was started in.
      if (playback_ == nullptr) {
        settings_[GameSettings::screenMode] = static_cast<std::uint8_t>((settings_[GameSettings::screenMode] + 1) & 3);
      }
      engine.showMessage("RESOLUTION CHANGED");
      break;
    case sKey: {
      const int scrolling = (settings_[GameSettings::scrolling] + 1) % 3;
      settings_[GameSettings::scrolling] = static_cast<std::uint8_t>(scrolling);
      engine.setScrolling(scrolling);
      engine.showMessage(scrolling == 0 ? "SCROLLING HARD" : scrolling == 1 ? "SCROLLING MEDIUM" : "SCROLLING SOFT");
      break;
    }
    default:
      return;  // F7 changes the screen's colours only; other keys do nothing
  }
  pauseCounter_ = 0;
  audio_->publish();
}

void TableRunner::save(Snapshot& snapshot) {
  engine_->saveState(snapshot.engine);
  snapshot.audio = audio_->state();
  snapshot.recording = recording_;
  snapshot.settings = settings_;
  snapshot.frames = frames_;
  snapshot.error = error_;
  snapshot.fade = fade_;
  snapshot.pauseCounter = pauseCounter_;
  snapshot.wasPaused = wasPaused_;
  snapshot.question = question_;
  snapshot.skipFrame = skipFrame_;
  snapshot.sendOnline = sendOnline_;
  snapshot.lastHandler = lastHandler_;
  snapshot.gameRunning = gameRunning_;
  snapshot.startList = startList_;
  snapshot.reportedSettings = reportedSettings_;
  snapshot.reportedScores = reportedScores_;
  snapshot.settingsChanged = settingsChanged_;
  snapshot.scoresChanged = scoresChanged_;
}

void TableRunner::restore(const Snapshot& snapshot) {
  engine_->restoreState(snapshot.engine);
  audio_->restore(snapshot.audio);
  recording_ = snapshot.recording;
  settings_ = snapshot.settings;
  frames_ = snapshot.frames;
  error_ = snapshot.error;
  fade_ = snapshot.fade;
  pauseCounter_ = snapshot.pauseCounter;
  wasPaused_ = snapshot.wasPaused;
  question_ = snapshot.question;
  skipFrame_ = snapshot.skipFrame;
  sendOnline_ = snapshot.sendOnline;
  lastHandler_ = snapshot.lastHandler;
  gameRunning_ = snapshot.gameRunning;
  startList_ = snapshot.startList;
  reportedSettings_ = snapshot.reportedSettings;
  reportedScores_ = snapshot.reportedScores;
  settingsChanged_ = snapshot.settingsChanged;
  scoresChanged_ = snapshot.scoresChanged;
}

void TableRunner::carryExtras(Recording& start) const {
  const Engine& engine = *engine_;
  start.cheat = engine.dataByte(engine.at<0x372A>()) == 255;
  start.slow = (engine.dataByte(engine.at<0x2F28>()) & 4) != 0;
  start.balls = engine.dataByte(engine.at<0x33DD>());
}

}  // namespace lumen
