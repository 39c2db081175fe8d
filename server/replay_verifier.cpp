#include "server/replay_verifier.h"

#include <exception>
#include <string>

#include "data/game_files.h"
#include "replay/headless_table.h"
#include "replay/score_text.h"
#include "replay/table_screen_audio.h"

namespace lumen {
namespace {

std::string scoreText(const GameResult& game) {
  return game.scores.empty() ? "no score" : lumen::scoreText(game.scores.front());
}

// A ranked game starts as the game starts a new one: no cheat, no slow
// motion, the balls per game of a setting the game offers (3 or 5), one
// player, and played by one player from its start: a game taken over from
// a recording plays on from somebody else's. The empty text when it does.
std::string unfairStart(const Recording& recording) {
  if (recording.takeOverFrame()) return "the game was taken over from a recording";
  if (recording.cheat) return "the game starts with the cheat on";
  if (recording.slow) return "the game starts in slow motion";
  const std::uint8_t setting = recording.settings[GameSettings::balls];
  if (setting != 3 && setting != 5) return "the settings offer no game of " + std::to_string(setting) + " balls";
  if (recording.balls != setting) {
    return "the game starts with " + std::to_string(recording.balls) + " balls, its settings give " +
           std::to_string(setting);
  }
  if (recording.games.front().scores.size() != 1) return "only one-player games are ranked";
  return {};
}

// What the typed codes change in a game: the cheat flag (D 372A), slow
// motion (bit value 4 of D 2F28) and the balls per game (D 33DD).
bool cheating(Engine& table, std::uint8_t balls) {
  return table.D<0x372A>() == 255 || (table.D<0x2F28>() & 4) != 0 || table.D<0x33DD>() != balls;
}

}  // namespace

ReplayVerifier::ReplayVerifier(const std::filesystem::path& dataFolder) {
  const GameFiles files = makeGameFiles(dataFolder);
  for (int table = 0; table < 4; ++table) tables_[static_cast<std::size_t>(table)] = readTableFiles(files, table, {});
}

Verdict ReplayVerifier::verify(const Recording& recording) {
  if (recording.games.empty()) return {false, "not verified: the recording holds no game"};
  if (recording.frames > maxFrames) return {false, "not verified: the recording is longer than two hours"};
  if (const std::string unfair = unfairStart(recording); !unfair.empty()) return {false, "not verified: " + unfair};
  const TableFiles& files = tables_[recording.table & 3];
  Recording replayed;
  bool cheated = false;
  try {
    HeadlessTable table(files.program, files.music, recording, files.maps);
    // Recorded music states could otherwise set the song variables and the
    // song-end marks that the rules read to whatever the sender liked.
    table.runner().audio().takeOnlyPlayerStates();
    table.start();
    table.play(recording, [&] {
      cheated = cheating(table.engine(), recording.balls);
      return !cheated && !table.runner().gameFinished();
    });
    replayed = table.recording();
  } catch (const std::exception& error) {
    return {false, std::string("not verified: the table cannot replay it (") + error.what() + ")"};
  }
  if (cheated) return {false, "not verified: a cheat code was typed during the game"};
  const GameResult& claimed = recording.games.front();
  if (replayed.games.empty()) return {false, "not verified: the replayed game does not end"};
  const GameResult& result = replayed.games.front();
  if (result.scores != claimed.scores) {
    return {false, "not verified: the replay scores " + scoreText(result) + ", the run claims " + scoreText(claimed)};
  }
  if (result.frame != claimed.frame) {
    return {false, "not verified: the replayed game ends at frame " + std::to_string(result.frame) +
                       ", the run claims " + std::to_string(claimed.frame)};
  }
  if (result != claimed) return {false, "not verified: the replayed game ends otherwise than the run claims"};
  return {true, "verified"};
}

}  // namespace lumen
