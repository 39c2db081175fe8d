/*
 * Wraps the menu program's load image and reads or writes it two ways: by raw image offsets, which
 * wrap round the image's length, and by data-segment offsets counted from 2048 bytes in, which do
 * not wrap. writeSettingsTexts turns the game's settings into six option bytes, adds three labels,
 * writes the high-score digits and centres the table titles. It then renders every option line
 * from those bytes. settingsFromOptions maps the option bytes back into a settings record, undoing
 * the mapping writeSettingsTexts applied.
 */
#include "menu/intro_program.h"

#include <algorithm>

#include "base/bytes.h"
#include "base/data_error.h"

namespace lumen {

IntroImage::IntroImage(std::span<const std::uint8_t> program) {
  if (program.size() < shortestProgram) throw DataError("INTRO.PRG is not the program it should be");
  // Dropping the header makes image offset 0 the first byte after it, so every image and
  // data-segment offset counts from there.
  bytes_.assign(program.begin() + headerBytes, program.end());
}

std::uint16_t IntroImage::word(std::size_t offset) const {
  // Little-endian, low byte first; both bytes go through at(), so a word starting on the image's
  // last byte takes its high byte from offset 0.
  return static_cast<std::uint16_t>(at(offset) | (at(offset + 1) << 8));
}

void IntroImage::putWord(std::size_t offset, std::uint16_t value) {
  at(offset) = static_cast<std::uint8_t>(value);
  at(offset + 1) = static_cast<std::uint8_t>(value >> 8);
}

// Unlike word(), these index bytes_ directly, so there is no wrapping; an offset past the image is
// out of range.
std::uint16_t IntroImage::dsWord(std::uint16_t offset) const { return le16(&bytes_[dataSegment + offset]); }

void IntroImage::putDsWord(std::uint16_t offset, std::uint16_t value) { putLe16(&bytes_[dataSegment + offset], value); }

std::string IntroImage::dsText(std::uint16_t offset) const {
  std::string text;
  // A text with no zero in its first 64 bytes comes back cut at 64 characters.
  for (std::uint16_t i = 0; i < 64; ++i) {
    const std::uint8_t c = ds(static_cast<std::uint16_t>(offset + i));
    if (c == 0) break;
    text.push_back(static_cast<char>(c));
  }
  return text;
}

void IntroImage::putDsText(std::uint16_t offset, const std::string& text) {
  // Only text.size() bytes are written; callers that need a terminator pass it inside the string,
  // as the seven-byte labels below do.
  for (std::size_t i = 0; i < text.size(); ++i) ds(static_cast<std::uint16_t>(offset + i)) = static_cast<std::uint8_t>(text[i]);
}

namespace {

// Labels the menu program lacks, written into spare room of its data.
constexpr std::uint16_t higherLabel = 0x49B5, fullLabel = 0x49C0, tallLabel = 0x49C8;

constexpr std::uint16_t titleLines[4] = {0x4F14, 0x4FA4, 0x5034, 0x50C4};

void writeHighScores(IntroImage& image, const HighScores& scores) {
  for (std::size_t t = 0; t < 4; ++t) {
    for (std::size_t i = 0; i < 4; ++i) {
      const HighScoreEntry& entry = scores[t][i];
      // Tables lie 144 bytes apart and entries 24 bytes apart: table 1, entry 2 starts 192 bytes
      // past table 0's first entry.
      const auto line = static_cast<std::uint16_t>(144 * t + 24 * i);
      for (std::size_t c = 0; c < 3; ++c) image.ds(static_cast<std::uint16_t>(0x4F31 + line + c)) = entry.name[c];
      bool leading = true;
      for (std::size_t d = 0; d < 12; ++d) {
        if (entry.digits[d] != 0) leading = false;
        // Leading zeros become spaces except the last digit, so a score of all zeros shows as
        // eleven spaces and a '0'.
        const bool blank = leading && d < 11;
        image.ds(static_cast<std::uint16_t>(0x4F37 + line + d)) =
            static_cast<std::uint8_t>(blank ? ' ' : '0' + entry.digits[d]);
      }
    }
  }
}

void centreTitles(IntroImage& image) {
  for (const std::uint16_t at : titleLines) {
    std::string line;
    for (std::uint16_t i = 0; i < 24; ++i) line.push_back(static_cast<char>(image.ds(static_cast<std::uint16_t>(at + i))));
    const std::size_t first = line.find_first_not_of(' ');
    if (first == std::string::npos) continue;
    // An all-blank line is skipped above; otherwise the text between its first and last non-space
    // is kept, e.g. "  ABC " keeps "ABC".
    const std::string kept = line.substr(first, line.find_last_not_of(' ') + 1 - first);
    std::string centred(24, ' ');
    // The kept text starts at (24 - size) / 2: three characters start at column 10.
    std::copy(kept.begin(), kept.end(), centred.begin() + static_cast<std::ptrdiff_t>((24 - kept.size()) / 2));
    image.putDsText(at, centred);
  }
}

}  // namespace

void writeSettingsTexts(IntroImage& image, const GameSettings& settings, const HighScores& scores) {
  const auto& s = settings.bytes;
  // Any first setting other than 5 gives option 0; settingsFromOptions maps option 0 back to 3 and
  // option 1 back to 5.
  image.ds(optionBytes + 0) = s[0] == 5 ? 1 : 0;
  // Settings 0, 1 and 2 become options 1, 0 and 2; any other value leaves the option byte as it
  // was.
  image.ds(optionBytes + 1) = s[1] == 0 ? 1 : s[1] == 1 ? 0 : s[1] == 2 ? 2 : image.ds(optionBytes + 1);
  image.ds(optionBytes + 2) = s[2];
  // Settings 3 and 4 are stored swapped, option 3 holding setting 4, and settingsFromOptions swaps
  // them back.
  image.ds(optionBytes + 3) = s[4];
  image.ds(optionBytes + 4) = s[3];
  image.ds(optionBytes + 5) = s[5];
  // Each label is seven bytes with its zero, so dsText stops at the label's end.
  image.putDsText(higherLabel, std::string("HIGHER", 7));
  image.putDsText(fullLabel, std::string("FULL  ", 7));
  image.putDsText(tallLabel, std::string("TALL  ", 7));
  writeHighScores(image, scores);
  centreTitles(image);
  // This comes last because each line's label is chosen from the option bytes just written.
  for (int k = 0; k < optionCount; ++k) writeOptionLine(image, k);
}

std::string optionLabel(const IntroImage& image, int k) {
  const std::uint8_t value = image.ds(static_cast<std::uint16_t>(optionBytes + k));
  std::uint16_t at = 0;
  switch (k) {
    // Each case picks the data-segment address of a zero-ended text for the option's current
    // value; the text itself is read by dsText below.
    case 0: at = value ? 0x4DF8 : 0x4DF6; break;
    case 1: at = value == 1 ? 0x4E08 : value == 2 ? higherLabel : 0x4E01; break;
    // Option 2 reads its text address from a table of words at 0x4E24, indexed by the value: value
    // 3 reads the word at 0x4E2A.
    case 2: at = image.dsWord(static_cast<std::uint16_t>(0x4E24 + 2 * value)); break;
    case 3: at = value ? 0x4E2E : 0x4E2A; break;
    case 4: at = value == 1 ? 0x4E01 : value == 2 ? fullLabel : value == 3 ? tallLabel : 0x4DFA; break;
    default: at = value ? 0x4E38 : 0x4E32; break;
  }
  return image.dsText(at);
}

void writeOptionLine(IntroImage& image, int k) {
  // Option k's line starts 24k bytes past optionLines, e.g. option 2 at 0x4E8E.
  image.putDsText(static_cast<std::uint16_t>(optionLines + 24 * k), optionLabel(image, k));
}

GameSettings settingsFromOptions(const IntroImage& image) {
  const auto option = [&](int k) { return image.ds(static_cast<std::uint16_t>(optionBytes + k)); };
  GameSettings settings;
  // Inverts the mapping in writeSettingsTexts: options 3 and 5 reduce to 0 or 1, and options 3 and
  // 4 swap back into settings 4 and 3.
  settings.bytes = {static_cast<std::uint8_t>(option(0) ? 5 : 3),
                    static_cast<std::uint8_t>(option(1) == 1 ? 0 : option(1) == 2 ? 2 : 1),
                    option(2),
                    option(4),
                    static_cast<std::uint8_t>(option(3) ? 1 : 0),
                    static_cast<std::uint8_t>(option(5) ? 1 : 0)};
  return settings;
}

}  // namespace lumen
