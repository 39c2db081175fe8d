#pragma once
// The menu program INTRO.PRG as the intro and the chooser read it: its load
// image (the file without its 1024-byte header), the data segment 2048 bytes
// into the image where its variables and texts live, and the texts that show
// the player's settings and high scores.
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "base/files.h"
#include "data/settings.h"

namespace lumen {

class IntroImage {
 public:
  // Raises DataError when the program is shorter than the game's.
  explicit IntroImage(std::span<const std::uint8_t> program);

  std::size_t size() const { return bytes_.size(); }
  // Image bytes; positions past the end wrap round to the start.
  std::uint8_t& at(std::size_t offset) { return bytes_[offset % bytes_.size()]; }
  std::uint8_t at(std::size_t offset) const { return bytes_[offset % bytes_.size()]; }
  const std::uint8_t* data() const { return bytes_.data(); }
  std::uint16_t word(std::size_t offset) const;
  void putWord(std::size_t offset, std::uint16_t value);

  // The data segment, addressed with 16-bit offsets.
  std::uint8_t& ds(std::uint16_t offset) { return bytes_[dataSegment + offset]; }
  std::uint8_t ds(std::uint16_t offset) const { return bytes_[dataSegment + offset]; }
  std::uint16_t dsWord(std::uint16_t offset) const;
  void putDsWord(std::uint16_t offset, std::uint16_t value);
  // A zero-ended text of the data segment (at most 64 characters are read).
  std::string dsText(std::uint16_t offset) const;
  void putDsText(std::uint16_t offset, const std::string& text);

  static constexpr std::size_t headerBytes = 1024;
  static constexpr std::size_t shortestProgram = 319136;
  static constexpr std::size_t dataSegment = 2048;

 private:
  Bytes bytes_;
};

// The menu's option bytes, one per line of the options page.
inline constexpr std::uint16_t optionBytes = 0x49A3;
inline constexpr int optionCount = 6;
// The options page's lines; option k's label stands at optionLines + 24k.
inline constexpr std::uint16_t optionLines = 0x4E5E;

// Writes the settings into the option bytes and labels, and the high scores
// and table titles into the high-score pages.
void writeSettingsTexts(IntroImage& image, const GameSettings& settings, const HighScores& scores);
// The label that option k's current value shows.
std::string optionLabel(const IntroImage& image, int k);
// Copies option k's label over the start of its line (without its zero).
void writeOptionLine(IntroImage& image, int k);
// The settings record that the option bytes stand for.
GameSettings settingsFromOptions(const IntroImage& image);

}  // namespace lumen
