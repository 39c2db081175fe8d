/*
 * Runs one table engine a frame step at a time. startTable sets the engine up from a Recording,
 * and TableRunner holds the engine, its audio and a Progress record. A step syncs the music, then
 * either fades a stopped table or runs a frame, unless a question is open or a frame is to be
 * skipped. After the engine frame, runFrame publishes audio, shows pause messages, may ask the
 * online question and tracks changes. Keys are recorded until the first game ends and then sent to
 * the question, the pause options or the engine, and save and restore copy the engine, audio and
 * progress_ together.
 */
#include "replay/table_runner.h"

#include <algorithm>
#include <exception>

#include "base/log.h"
#include "engine/scan_codes.h"
#include "replay/table_screen_audio.h"
#include "tables/flow.h"

namespace lumen {

namespace {
// The number of bytes of each display plane that runFrame backs up and may put back.
constexpr std::int32_t displayBytes = 2772;

// Key codes as key() receives them, which are the codes a recording stores.
enum Key : int {
  escapeKey = 13, aKey = 30, mKey = 42, nKey = 43, pKey = 45, rKey = 47, sKey = 48, yKey = 54,
};
}  // namespace

Recording defaultStart(int table, std::uint64_t seed) {
  Recording start;
  // The & 3 also keeps the index into defaultHighScores in range.
  start.table = static_cast<std::uint8_t>(table & 3);
  start.seed = seed;
  start.settings = GameSettings{}.bytes;
  start.highScores = highScoreBytes(defaultHighScores()[start.table]);
  return start;
}

void startTable(Engine& engine, const Recording& start) {
  engine.seedRandom(start.seed);
  // engine.start is given a pointer to its own copy of the scores, so the start record is never
  // written through.
  Engine::HighScoreBytes scores = start.highScores;
  engine.start(Engine::startBytesFromSettings(start.settings), &scores);
  if (start.settings[GameSettings::angle] == 2) engine.setAngle(2);
  if (start.cheat) engine.D<0x372A>() = 255;
  if (start.slow) engine.D<0x2F28>() ^= 4;
  if (start.balls != 0) engine.D<0x33DD>() = start.balls;
  // 0xffff leaves the view where engine.start placed it; any other value sets both the row and the
  // fine position.
  if (start.viewRow != 0xffff) {
    engine.setDW<0x3383>(start.viewRow);
    engine.setDW<0x2F04>(start.viewFine);
  }
}

// The runner's recording keeps the start's table, seed, settings, scores and extras but begins
// with no frames, events or games. flow_ is null for an engine that is not a Flow. The backup
// planes are sized once here, so runFrame copies without allocating.
TableRunner::TableRunner(std::unique_ptr<Engine> table, std::span<const std::uint8_t> music, const Recording& start)
    : engine_(std::move(table)),
      flow_(dynamic_cast<Flow*>(engine_.get())),
      audio_(std::make_unique<TableScreenAudio>(*engine_, music)) {
  progress_.recording = start;
  progress_.recording.frames = 0;
  progress_.recording.events.clear();
  progress_.recording.games.clear();
  progress_.settings.bytes = start.settings;
  progress_.startList = start.highScores;
  for (auto& plane : displayBackup_) plane.resize(displayBytes);
}

// Keeps the balls value the engine has after startTable and the current handler word, so the first
// onlineQuestion compares against it. The change flags are cleared after bookkeeping, so the
// starting state is not reported as a change.
void TableRunner::start() {
  startTable(*engine_, progress_.recording);
  progress_.recording.balls = engine_->D<0x33DD>();
  progress_.lastHandler = engine_->DW<0x33E7>();
  bookkeeping();
  progress_.settingsChanged = progress_.scoresChanged = false;
  audio_->publish();
}

TableRunner::~TableRunner() = default;

bool TableRunner::step() {
  if (ended()) return false;
  // live is taken before the step, so noteGameEnd runs on the step in which the table stops, but
  // not on the fade steps after it.
  const bool live = !engine_->stopped();
  bool ran = false;
  try {
    audio_->syncMusic(progress_.frames, playback_, progress_.recording);
    ++progress_.frames;
    // The recording's length follows the steps only until a game result exists, so it ends at the
    // step where its game ended.
    if (progress_.recording.games.empty()) progress_.recording.frames = progress_.frames;
    if (engine_->stopped()) {
      // 256 falls by 2 per step and reaches 0 after 128 steps, at which point ended() becomes
      // true.
      progress_.fade -= 2;
      audio_->fadeStep();
    } else if (!progress_.question && !std::exchange(progress_.skipFrame, false)) {
      runFrame();
      ran = true;
    }
  } catch (const std::exception& failure) {
    // A failure in the music sync or the frame sets the error, which ends the runner before the
    // next step.
    fail(failure);
  }
  if (live) noteGameEnd();
  return ran;
}

void TableRunner::fail(const std::exception& failure) {
  progress_.error = failure.what();
  logError("table " + std::to_string(engine_->tableNumber()) + ", frame " + std::to_string(progress_.frames) + ": " + progress_.error);
}

void TableRunner::runFrame() {
  Engine& engine = *engine_;
  for (std::size_t p = 0; p < displayBackup_.size(); ++p) {
    // The planes are saved before the frame so that they can be put back if the table stops during
    // its question.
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
  // These run even after a failed frame; onlineQuestion then sees the error and asks nothing.
  pauseMessages();
  onlineQuestion();
  bookkeeping();
}

// The counter restarts when a pause begins and cycles every 360 steps, with messages at 120, 240
// and 360; after 130 paused steps only the first message has shown.
void TableRunner::pauseMessages() {
  const bool paused = engine_->pauseState() == 1;
  if (paused) {
    if (!progress_.wasPaused) progress_.pauseCounter = 0;
    ++progress_.pauseCounter;
    if (progress_.pauseCounter == 120) engine_->showMessage("P TO UNPAUSE");
    if (progress_.pauseCounter == 240) engine_->showMessage("ASMR FOR OPTIONS");
    if (progress_.pauseCounter == 360) {
      engine_->showMessage("GAME PAUSED");
      progress_.pauseCounter = 0;
    }
  }
  if (paused != progress_.wasPaused) logDebug("table " + std::to_string(engine_->tableNumber()) + (paused ? " paused" : " goes on"));
  progress_.wasPaused = paused;
}

void TableRunner::onlineQuestion() {
  Engine& engine = *engine_;
  const std::uint16_t handler = engine.DW<0x33E7>();
  // The question comes on the frame where the handler word moves away from the value R<0x06C0>
  // gives, with D<0x3716> equal to 1 and no failure. lastHandler is updated every frame, so each
  // such change asks once.
  if (handler != progress_.lastHandler && progress_.lastHandler == engine.R<0x06C0>() && engine.D<0x3716>() == 1 && progress_.error.empty()) {
    progress_.question = true;
    engine.showMessage("SEND ONLINE \\Y OR N]");
  }
  progress_.lastHandler = handler;
}

// A bare engine has no flow, so its list is the one kept from the start or from the last game end.
Engine::HighScoreBytes TableRunner::currentHighScores() { return flow_ != nullptr ? flow_->highScores() : progress_.startList; }

void TableRunner::bookkeeping() {
  // Angle and music-off come from the engine, and the rest (screen mode, scrolling) from
  // progress_.settings. Any difference from what was last reported raises the flag that
  // takeSettingsChanged clears.
  GameSettings now = progress_.settings;
  now[GameSettings::angle] = static_cast<std::uint8_t>(engine_->angle());
  now[GameSettings::musicOff] = engine_->D<0x231A>() != 0 ? 1 : 0;
  if (now != progress_.reportedSettings) {
    progress_.reportedSettings = now;
    progress_.settingsChanged = true;
  }
  const TableHighScores scores = highScoreEntries(currentHighScores());
  if (scores != progress_.reportedScores) {
    progress_.reportedScores = scores;
    progress_.scoresChanged = true;
  }
}

void TableRunner::noteGameEnd() {
  Engine& engine = *engine_;
  // A game counts as running unless D<0x3713> is 255, a routine has failed, or the table has
  // stopped.
  const bool running = !(engine.D<0x3713>() == 255 || !progress_.error.empty() || engine.stopped());
  if (progress_.gameRunning && !running) {
    // Only the first game's result is kept. startList is taken at every game end, so the next
    // game's new entry is found against the list as it stood before that game.
    if (progress_.recording.games.empty()) progress_.recording.games.push_back(gameResult());
    progress_.startList = currentHighScores();
  }
  progress_.gameRunning = running;
}

GameResult TableRunner::gameResult() {
  Engine& engine = *engine_;
  GameResult game;
  game.frame = progress_.frames;
  // A game ends early when the ball being played had not passed the last.
  game.quit = !progress_.error.empty() || engine.D<0x33DD>() >= engine.D<0x33DC>();
  // Each player's 12 score digits are read from data, starting at at<0x021A>() and then one record
  // length further per player.
  const std::uint16_t recordSize = engine.immw<0x05D4>(1);
  for (int i = 0; i < engine.D<0x3716>(); ++i) {
    std::array<std::uint8_t, 12> score{};
    const auto at = static_cast<std::uint16_t>(engine.at<0x021A>() + i * recordSize);
    for (std::size_t d = 0; d < score.size(); ++d) score[d] = engine.dataByte(static_cast<std::uint16_t>(at + d));
    game.scores.push_back(score);
  }
  // With no players there is no score to look up, so the initials stay zero.
  if (game.scores.empty()) return game;
  // Player 1's name: the new entry of the list that holds player 1's score.
  for (const auto& entry : currentHighScores()) {
    // A matching entry must have player 1's 12 digits and must not be in startList, so an equal
    // score from before the game is not taken for the new one. A '*' in the name becomes a space.
    if (!std::equal(entry.begin(), entry.begin() + 12, game.scores[0].begin())) continue;
    if (std::find(progress_.startList.begin(), progress_.startList.end(), entry) != progress_.startList.end()) continue;
    for (std::size_t c = 0; c < 3; ++c) game.initials[c] = entry[12 + c] == '*' ? ' ' : entry[12 + c];
    break;
  }
  return game;
}

TableRunner::KeyUse TableRunner::key(int code, bool down) {
  if (ended()) return KeyUse::ignored;
  // Every key is recorded, even one the question or a pause option takes, so a replay routes the
  // same keys the same way.
  if (progress_.recording.games.empty()) {
    progress_.recording.events.push_back({progress_.frames, down ? RecordingEvent::keyPressed : RecordingEvent::keyReleased,
                                 static_cast<std::uint32_t>(code)});
  }
  if (progress_.question) {
    // Only a press of Y or N answers. The answer clears the message and skips the next frame.
    if (!down || (code != yKey && code != nKey)) return KeyUse::ignored;
    progress_.sendOnline = code == yKey;
    progress_.question = false;
    engine_->showMessage("");
    progress_.skipFrame = true;
    return KeyUse::answer;
  }
  // While the table is paused, presses other than Escape and P go to the options; releases still
  // reach the engine.
  if (down && engine_->pauseState() == 1 && code != escapeKey && code != pKey) {
    optionKey(code);
    return KeyUse::option;
  }
  // Every other key reaches the engine as the scan-code bytes that ScanCodes gives for the code
  // and its direction.
  const ScanCodes scanCodes(code, down);
  for (const std::uint8_t byte : scanCodes.bytes()) engine_->keyboard(byte);
  audio_->publish();
  return KeyUse::table;
}

void TableRunner::optionKey(int code) {
  Engine& engine = *engine_;
  switch (code) {
    case aKey: {
      // The angle cycles 0, 1, 2 and back to 0.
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
        // The & 3 wraps screen mode 3 back to 0.
        progress_.settings[GameSettings::screenMode] = static_cast<std::uint8_t>((progress_.settings[GameSettings::screenMode] + 1) & 3);
      }
      engine.showMessage("RESOLUTION CHANGED");
      break;
    case sKey: {
      // Scrolling cycles 0, 1, 2 and back to 0, and progress_.settings keeps it for bookkeeping.
      const int scrolling = (progress_.settings[GameSettings::scrolling] + 1) % 3;
      progress_.settings[GameSettings::scrolling] = static_cast<std::uint8_t>(scrolling);
      engine.setScrolling(scrolling);
      engine.showMessage(scrolling == 0 ? "SCROLLING HARD" : scrolling == 1 ? "SCROLLING MEDIUM" : "SCROLLING SOFT");
      break;
    }
    default:
      return;  // F7 changes the screen's colours only; other keys do nothing
  }
  // Using an option restarts the pause message cycle.
  progress_.pauseCounter = 0;
  audio_->publish();
}

void TableRunner::save(Snapshot& snapshot) {
  engine_->saveState(snapshot.engine);
  snapshot.audio = audio_->state();
  // progress_ is copied whole, so a restore also rolls back the recorded events, the frame count
  // and every flag.
  snapshot.progress = progress_;
}

void TableRunner::restore(const Snapshot& snapshot) {
  engine_->restoreState(snapshot.engine);
  audio_->restore(snapshot.audio);
  progress_ = snapshot.progress;
}

void TableRunner::carryExtras(Recording& start) const {
  const Engine& engine = *engine_;
  // These are the engine bytes that startTable sets from cheat, slow and balls. Cheat counts only
  // when its byte is exactly 255, and slow is the bit with value 4.
  start.cheat = engine.dataByte(engine.at<0x372A>()) == 255;
  start.slow = (engine.dataByte(engine.at<0x2F28>()) & 4) != 0;
  start.balls = engine.dataByte(engine.at<0x33DD>());
}

}  // namespace lumen
