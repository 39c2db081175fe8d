#pragma once
// Recordings of a table screen (".RPL" files, version 3): the start of the
// table (seed, settings, high scores, cheats, view), every key and music
// event with the frame it came before, and the result of the first game.
// Replaying the events on a fresh table plays the same game again; the same
// bytes go to the online score service.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace lumen {

struct RecordingEvent {
  static constexpr std::uint8_t keyPressed = 0;
  static constexpr std::uint8_t keyReleased = 1;
  static constexpr std::uint8_t musicWord = 2;

  std::uint32_t frame = 0;  // the frame step before which it is delivered
  std::uint8_t kind = keyPressed;
  std::uint32_t value = 0;  // a key code 0-55, or a music word
  bool operator==(const RecordingEvent&) const = default;
};

// Key code 0 stands for no key: released, it marks where the player took
// over a recording that was playing, and the recording from there on is a
// continuation of that recording (its start, and its events up to the mark,
// are the recording's). Tables take it as a key that does nothing.
constexpr int takeOverKey = 0;

struct GameResult {
  std::uint32_t frame = 0;  // when the game ended
  bool quit = false;        // did not run to its last ball, or the table failed
  std::vector<std::array<std::uint8_t, 12>> scores;  // one per player, digits most significant first
  std::array<std::uint8_t, 3> initials{};           // player 1's high-score name; zeros for none
  bool operator==(const GameResult&) const = default;
};

struct Recording {
  std::uint8_t table = 0;  // 0 Carnival, 1 Turbo Jam, 2 Quiz Night, 3 Graveyard
  std::uint64_t seed = 0;
  // Balls per game, ANGLE, SCROLLING, screen mode, music off, grey colours.
  // The screen mode is not stored: a parsed recording has 0 there.
  std::array<std::uint8_t, 6> settings{};
  // Four entries of 12 score digits and 3 name characters.
  std::array<std::array<std::uint8_t, 15>, 4> highScores{};
  bool cheat = false;
  bool slow = false;
  std::uint8_t balls = 0;        // balls per game in force after the set-up
  std::uint16_t viewRow = 0xffff;  // 0xffff: the view starts at the bottom
  std::uint16_t viewFine = 0;      // sixteenths of a row
  std::uint32_t frames = 0;
  std::vector<RecordingEvent> events;  // in frame order
  std::vector<GameResult> games;

  // The file's bytes. Events must be in frame order.
  Bytes serialize() const;
  // Nothing for bytes that are not a version-3 recording.
  static std::optional<Recording> parse(std::span<const std::uint8_t> bytes);
  // "TILTMANIA-<table>-<initials>-<score>-<stamp>.RPL".
  std::string fileName(std::string_view stamp) const;
  // The frame at which the player took over from the recording this one
  // continues; nothing for a game played from its start.
  std::optional<std::uint32_t> takeOverFrame() const;

  bool operator==(const Recording&) const = default;
};

// Recording files larger than this are not read.
inline constexpr std::uintmax_t maxRecordingBytes = 64u << 20;

// Reads and parses a recording file; nothing when it cannot be read, is
// too large or is refused by parse.
std::optional<Recording> loadRecording(const std::filesystem::path& path);

// The local time as "%Y%m%d-%H%M", the stamp of recording file names.
std::string recordingStamp();

// Saves into `userFolder`/replays under the first free name for the stamp
// (adding "-2", "-3", ... to the stamp when taken) and logs the outcome.
// Returns the path written, or nothing.
std::optional<std::filesystem::path> saveRecording(const Recording& recording,
                                                   const std::filesystem::path& userFolder, std::string_view stamp);

}  // namespace lumen
