#pragma once
// The DOS game's own small files: PINBALL.CFG (six bytes of settings) and
// TABLE1.HI to TABLE4.HI (four high scores each).
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>

namespace lumen {

// The six settings bytes as the game keeps them in memory.
struct GameSettings {
  enum Byte : std::size_t { balls = 0, angle = 1, scrolling = 2, screenMode = 3, musicOff = 4, grey = 5 };
  // 5 balls, angle 1, scrolling 1, normal screen, music on, colour.
  std::array<std::uint8_t, 6> bytes{5, 1, 1, 0, 0, 0};

  std::uint8_t& operator[](Byte b) { return bytes[b]; }
  std::uint8_t operator[](Byte b) const { return bytes[b]; }
  bool operator==(const GameSettings&) const = default;
};

// 12 digit values, most significant first, and three name characters.
struct HighScoreEntry {
  std::array<std::uint8_t, 12> digits{};
  std::array<std::uint8_t, 3> name{};
  bool operator==(const HighScoreEntry&) const = default;
};

using TableHighScores = std::array<HighScoreEntry, 4>;  // best first
using HighScores = std::array<TableHighScores, 4>;      // tables 0..3

constexpr std::size_t settingsFileSize = 6;
constexpr std::size_t highScoreFileSize = 64;

std::optional<GameSettings> decodeSettingsFile(std::span<const std::uint8_t> file);
std::array<std::uint8_t, settingsFileSize> encodeSettingsFile(const GameSettings& settings);

std::optional<TableHighScores> decodeHighScoreFile(std::span<const std::uint8_t> file);
std::array<std::uint8_t, highScoreFileSize> encodeHighScoreFile(const TableHighScores& scores);

HighScores defaultHighScores();

struct SavedGameState {
  GameSettings settings;
  HighScores highScores = defaultHighScores();
};

// Each file from the per-user folder, or while it has none from the game
// folder; anything unreadable or of the wrong size keeps the defaults.
SavedGameState readSettings(const std::filesystem::path& perUser, const std::optional<std::filesystem::path>& dataFolder);

bool writeSettings(const std::filesystem::path& perUser, const GameSettings& settings);
bool writeHighScores(const std::filesystem::path& perUser, int table, const TableHighScores& scores);

}  // namespace lumen
