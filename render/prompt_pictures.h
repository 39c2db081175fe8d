#pragma once
// The pictures of the two modal screens that the online flows show during
// start-up: a question answered YES or NO, and a busy screen with a turning
// ring of squares. Both fill the frame at the size it has and set the
// palette they need.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "render/palette_frame.h"
#include "render/prompt_letters.h"

namespace lumen {

// Palette places: the background, the marker and the first spinner square,
// and the colour bases the letters are drawn with.
inline constexpr std::uint8_t promptBackground = 0;
inline constexpr std::uint8_t promptMarker = 1;
inline constexpr std::uint8_t plainLetters = 16;
inline constexpr std::uint8_t chosenLetters = 32;
inline constexpr std::uint8_t otherLetters = 48;

// Rows between lines of a question or busy screen.
inline constexpr std::int32_t promptLineStep = 34;
inline constexpr std::int32_t spinnerSquares = 8;
inline constexpr std::int32_t spinnerSquareSize = 10;

// The question's lines, centred one below the other, with YES and NO under
// them and the marker left of the chosen one.
void paintQuestion(PaletteFrame& frame, Palette& palette, const PromptLetters& letters,
                   const std::vector<std::string>& lines, bool yes);

// The top of the question's first line and of its YES/NO row.
std::int32_t questionTop(std::int32_t frameHeight, std::size_t lines);
std::int32_t answerRowTop(std::int32_t frameHeight, std::size_t lines);
// Where YES starts; NO starts 126 pixels to its right.
std::int32_t yesLeft(std::int32_t frameWidth);
inline constexpr std::int32_t noOffset = 126;

// The title, the spinner `seconds` after the screen first showed, and the
// second line when it is not empty.
void paintBusy(PaletteFrame& frame, Palette& palette, const PromptLetters& letters, double seconds,
               std::string_view title, std::string_view second);

// The top left corner of spinner square j (0 to 7) around the frame's centre.
struct SquarePlace {
  std::int32_t x = 0;
  std::int32_t y = 0;
  bool operator==(const SquarePlace&) const = default;
};
SquarePlace spinnerSquare(std::int32_t frameWidth, std::int32_t frameHeight, double seconds, int j);

}  // namespace lumen
