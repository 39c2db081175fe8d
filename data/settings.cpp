/*
 * Converts the fixed-size settings and high-score files to and from their in-memory forms and
 * reads or writes them. Reading tries the per-user folder first and, when that file is unreadable,
 * the game folder's copy found ignoring case; a missing file or one of the wrong size leaves that
 * part of the state as SavedGameState constructs it. Writing goes only to the per-user folder and
 * replaces each file atomically.
 */
#include "data/settings.h"

#include <string>
#include <string_view>

#include "base/files.h"
#include "data/game_files.h"

namespace lumen {

std::optional<GameSettings> decodeSettingsFile(std::span<const std::uint8_t> file) {
  if (file.size() != settingsFileSize) return std::nullopt;
  GameSettings s;
  // Every byte is mapped onto a known value, so an unexpected byte falls to a default: ball byte 1
  // gives 5 balls, anything else 3.
  s[GameSettings::balls] = file[0] == 1 ? 5 : 3;
  // Angle byte 1 gives 0, 2 gives 2, anything else 1; encodeSettingsFile maps these back to 1, 2
  // and 0, so a stored byte 7 is written out again as 0.
  s[GameSettings::angle] = file[1] == 1 ? 0 : file[1] == 2 ? 2 : 1;
  s[GameSettings::scrolling] = file[2] == 0 ? 0 : file[2] == 2 ? 2 : 1;
  // The file keeps the music before the screen mode.
  s[GameSettings::musicOff] = file[3] == 1 ? 1 : 0;
  // Screen-mode bytes outside 1 to 3 become 0.
  s[GameSettings::screenMode] = (file[4] >= 1 && file[4] <= 3) ? file[4] : 0;
  s[GameSettings::grey] = file[5] == 1 ? 1 : 0;
  return s;
}

std::array<std::uint8_t, settingsFileSize> encodeSettingsFile(const GameSettings& s) {
  const std::uint8_t angle = s[GameSettings::angle];
  return {static_cast<std::uint8_t>(s[GameSettings::balls] == 5 ? 1 : 0),
          static_cast<std::uint8_t>(angle == 0 ? 1 : angle == 2 ? 2 : 0),
          s[GameSettings::scrolling],
          s[GameSettings::musicOff],
          s[GameSettings::screenMode],
          s[GameSettings::grey]};
}

std::optional<TableHighScores> decodeHighScoreFile(std::span<const std::uint8_t> file) {
  if (file.size() != highScoreFileSize) return std::nullopt;
  TableHighScores scores;
  // Each entry takes 16 bytes: twelve score digits, then three name characters; the last byte is
  // never read here and is written as 0 by encodeHighScoreFile.
  for (std::size_t e = 0; e < scores.size(); ++e) {
    const std::uint8_t* entry = file.data() + 16 * e;
    // The remainder keeps each digit in 0 to 9 whatever the byte: 23 becomes 3.
    for (std::size_t d = 0; d < 12; ++d) scores[e].digits[d] = entry[d] % 10;
    for (std::size_t c = 0; c < 3; ++c) scores[e].name[c] = entry[12 + c];
  }
  return scores;
}

std::array<std::uint8_t, highScoreFileSize> encodeHighScoreFile(const TableHighScores& scores) {
  std::array<std::uint8_t, highScoreFileSize> file{};
  for (std::size_t e = 0; e < scores.size(); ++e) {
    std::uint8_t* entry = file.data() + 16 * e;
    for (std::size_t d = 0; d < 12; ++d) entry[d] = scores[e].digits[d];
    for (std::size_t c = 0; c < 3; ++c) entry[12 + c] = scores[e].name[c];
  }
  return file;
}

namespace {
HighScoreEntry entry(std::string_view score, std::string_view name) {
  HighScoreEntry e;
  // Right-aligned digits, leading zeros.
  for (std::size_t i = 0; i < score.size(); ++i) {
    // Digits fill the right end: "5000000", seven digits, goes into positions 5 to 11.
    e.digits[12 - score.size() + i] = static_cast<std::uint8_t>(score[i] - '0');
  }
  for (std::size_t i = 0; i < 3; ++i) e.name[i] = static_cast<std::uint8_t>(name[i]);
  return e;
}

const char* const hiFileNames[4] = {"TABLE1.HI", "TABLE2.HI", "TABLE3.HI", "TABLE4.HI"};

// The per-user file, or while it is unreadable the game folder's copy.
std::optional<Bytes> readSavedFile(const std::filesystem::path& perUser,
                                   const std::optional<std::filesystem::path>& dataFolder, std::string_view name) {
  std::optional<Bytes> bytes;
  // With no per-user folder the game folder's copy is the only one tried.
  if (!perUser.empty()) bytes = readFile(perUser / std::string(name));
  if (!bytes && dataFolder) {
    if (std::optional<std::filesystem::path> found = findFile(*dataFolder, name)) bytes = readFile(*found);
  }
  return bytes;
}
}  // namespace

HighScores defaultHighScores() {
  const TableHighScores smaller = {entry("50000000", "LMN"), entry("25000000", "TLT"), entry("10000000", "PIN"),
                                   entry("5000000", "BAL")};
  const TableHighScores larger = {entry("100000000", "LMN"), entry("50000000", "TLT"), entry("25000000", "PIN"),
                                  entry("10000000", "BAL")};
  // Tables 1 and 3 get the smaller set, tables 2 and 4 the larger.
  return {smaller, larger, smaller, larger};
}

SavedGameState readSettings(const std::filesystem::path& perUser, const std::optional<std::filesystem::path>& dataFolder) {
  SavedGameState state;
  if (std::optional<Bytes> file = readSavedFile(perUser, dataFolder, "PINBALL.CFG")) {
    if (std::optional<GameSettings> settings = decodeSettingsFile(*file)) state.settings = *settings;
  }
  for (int table = 0; table < 4; ++table) {
    // Each table's file is read and checked on its own, so one damaged file leaves the other
    // tables' scores as read.
    if (std::optional<Bytes> file = readSavedFile(perUser, dataFolder, hiFileNames[table])) {
      if (std::optional<TableHighScores> scores = decodeHighScoreFile(*file)) state.highScores[table] = *scores;
    }
  }
  return state;
}

bool writeSettings(const std::filesystem::path& perUser, const GameSettings& settings) {
  if (perUser.empty()) return false;  // no per-user folder: nothing is saved
  // The reason is not asked for; a failed write just gives false and leaves the old file as it
  // was.
  return writeFileAtomically(perUser / "PINBALL.CFG", encodeSettingsFile(settings));
}

bool writeHighScores(const std::filesystem::path& perUser, int table, const TableHighScores& scores) {
  // A table outside 0 to 3 returns false before hiFileNames is indexed.
  if (perUser.empty() || table < 0 || table > 3) return false;
  return writeFileAtomically(perUser / hiFileNames[table], encodeHighScoreFile(scores));
}

}  // namespace lumen
