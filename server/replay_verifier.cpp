#include "server/replay_verifier.h"

#include <exception>
#include <string>

#include "data/game_files.h"
#include "replay/headless_table.h"
#include "replay/score_text.h"

namespace lumen {
namespace {

std::string scoreText(const GameResult& game) {
  return game.scores.empty() ? "no score" : lumen::scoreText(game.scores.front());
}

}  // namespace

ReplayVerifier::ReplayVerifier(const std::filesystem::path& dataFolder) {
  const GameFiles files = makeGameFiles(dataFolder);
  for (int table = 0; table < 4; ++table) tables_[static_cast<std::size_t>(table)] = readTableFiles(files, table, {});
}

Verdict ReplayVerifier::verify(const Recording& recording) {
  if (recording.games.empty()) return {false, "not verified: the recording holds no game"};
  if (recording.frames > maxFrames) return {false, "not verified: the recording is longer than two hours"};
  const TableFiles& files = tables_[recording.table & 3];
  Recording replayed;
  try {
    HeadlessTable table(files.program, files.music, recording, files.maps);
    table.start();
    table.play(recording);
    replayed = table.recording();
  } catch (const std::exception& error) {
    return {false, std::string("not verified: the table cannot replay it (") + error.what() + ")"};
  }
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
