/*
 * Paints the yes/no question screen and the busy screen into a palette frame, together with the
 * palette that colours them. Both begin with startPicture, which fills the frame with the
 * background index, blackens the palette and copies the letters' colours into the plain-letter
 * range. paintQuestion adds lightened and darkened copies for the chosen and unchosen answer and
 * draws a marker triangle. paintBusy gives each spinner square its own palette entry. questionTop,
 * answerRowTop, yesLeft and spinnerSquare supply the layout positions.
 */
#include "render/prompt_pictures.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace lumen {

namespace {

constexpr std::array<std::uint8_t, 3> backgroundColour = {16, 16, 24};
constexpr std::array<std::uint8_t, 3> markerColour = {255, 200, 80};
// The marker: a right-pointing triangle 20 rows high, 24 pixels left of the
// chosen word and 4 rows below the top of its row.
constexpr std::int32_t markerRows = 20;
constexpr std::int32_t markerLeft = 24;
constexpr std::int32_t markerDrop = 4;

// The entry starts at index * 3, so index must be below 256 to stay inside the palette.
void setColour(Palette& palette, std::size_t index, const std::array<std::uint8_t, 3>& rgb) {
  std::copy(rgb.begin(), rgb.end(), palette.begin() + static_cast<std::ptrdiff_t>(index * 3));
}

// The background, and the letters' own colours from 16 on.
void startPicture(PaletteFrame& frame, Palette& palette, const PromptLetters& letters) {
  std::fill(frame.pixels().begin(), frame.pixels().end(), promptBackground);
  // Entries not set afterwards stay black.
  palette.fill(0);
  setColour(palette, promptBackground, backgroundColour);
  for (std::size_t i = 0; i < letters.colours().size(); ++i) setColour(palette, plainLetters + i, letters.colours()[i]);
}

void drawCentred(PaletteFrame& frame, const PromptLetters& letters, std::string_view text, std::int32_t y,
                 std::uint8_t colourBase) {
  drawText(frame, letters, text, centredTextX(frame.width(), text.size()), y, colourBase);
}

// lightened moves a component three fifths of the way toward 255, and darkened keeps two fifths of
// it: 100 becomes 193 and 40, 255 becomes 255 and 102, and 0 becomes 153 and 0.
std::uint8_t lightened(std::uint8_t c) { return static_cast<std::uint8_t>(c + (765 - 3 * c) / 5); }
std::uint8_t darkened(std::uint8_t c) { return static_cast<std::uint8_t>(c * 2 / 5); }

}  // namespace

std::int32_t questionTop(std::int32_t frameHeight, std::size_t lines) {
  const auto count = static_cast<std::int32_t>(lines);
  // With more than three lines, the lines plus the empty row and the answer row are centred as one
  // block: (height - 7 * promptLineStep) / 2 for 5 lines. Otherwise the top is fixed at middle -
  // 84, the same row paintBusy uses for its title.
  if (count > 3) return (frameHeight - promptLineStep * count - 2 * promptLineStep) / 2;
  return frameHeight / 2 - 84;
}

std::int32_t answerRowTop(std::int32_t frameHeight, std::size_t lines) {
  // One empty row between the last line and the answers.
  return questionTop(frameHeight, lines) + promptLineStep * (static_cast<std::int32_t>(lines) + 1);
}

// Example: a width of 320 gives 61.
std::int32_t yesLeft(std::int32_t frameWidth) { return (frameWidth - 198) / 2; }

void paintQuestion(PaletteFrame& frame, Palette& palette, const PromptLetters& letters,
                   const std::vector<std::string>& lines, bool yes) {
  startPicture(frame, palette, letters);
  setColour(palette, promptMarker, markerColour);
  for (std::size_t i = 0; i < letters.colours().size(); ++i) {
    const std::array<std::uint8_t, 3>& c = letters.colours()[i];
    setColour(palette, chosenLetters + i, {lightened(c[0]), lightened(c[1]), lightened(c[2])});
    setColour(palette, otherLetters + i, {darkened(c[0]), darkened(c[1]), darkened(c[2])});
  }
  // The letters' background stays the screen's in both answers.
  setColour(palette, chosenLetters, backgroundColour);
  setColour(palette, otherLetters, backgroundColour);

  std::int32_t y = questionTop(frame.height(), lines.size());
  for (const std::string& line : lines) {
    drawCentred(frame, letters, line, y, plainLetters);
    y += promptLineStep;
  }
  const std::int32_t row = answerRowTop(frame.height(), lines.size());
  const std::int32_t yesX = yesLeft(frame.width());
  // The chosen answer uses the lightened range and the other answer the darkened one.
  drawText(frame, letters, "YES", yesX, row, yes ? chosenLetters : otherLetters);
  drawText(frame, letters, "NO", yesX + noOffset, row, yes ? otherLetters : chosenLetters);
  const std::int32_t markerX = (yes ? yesX : yesX + noOffset) - markerLeft;
  for (std::int32_t i = 0; i < markerRows; ++i) {
    // Widths are 24 * min(i, 19 - i) / 20 + 1: 1 at i = 0, 11 at i = 9 and 10, and 1 at i = 19.
    // Each row is filled from the same left edge, so the tip points right.
    const std::int32_t width = 24 * std::min(i, markerRows - 1 - i) / 20 + 1;
    frame.fillRect(markerX, row + markerDrop + i, width, 1, promptMarker);
  }
}

SquarePlace spinnerSquare(std::int32_t frameWidth, std::int32_t frameHeight, double seconds, int j) {
  // The angle is in turns times 2π: 1.5 turns a second, with squares an eighth of a turn apart.
  const double angle = (1.5 * seconds + j / 8.0) * 2 * std::numbers::pi;
  // The radius is 44 around (width / 2 - 5, height / 2 + 23), truncated toward zero. On 320 by 576
  // at 0 seconds, square 0 is at (199, 311) and square 2 at (155, 355).
  return {frameWidth / 2 + static_cast<std::int32_t>(std::trunc(44 * std::cos(angle))) - 5,
          frameHeight / 2 + static_cast<std::int32_t>(std::trunc(44 * std::sin(angle))) + 23};
}

void paintBusy(PaletteFrame& frame, Palette& palette, const PromptLetters& letters, double seconds,
               std::string_view title, std::string_view second) {
  startPicture(frame, palette, letters);
  drawCentred(frame, letters, title, frame.height() / 2 - 84, plainLetters);
  for (int j = 0; j < spinnerSquares; ++j) {
    // Each square further round the ring is dimmer.
    const double b = 1 - j / 8.0;
    // Square j is painted with palette entry j + 1.
    const auto index = static_cast<std::size_t>(j + 1);
    // Brightness falls with b squared: square 0 gets (255, 192, 64) and square 4 gets (81, 66,
    // 34).
    setColour(palette, index,
              {static_cast<std::uint8_t>(231 * b * b + 24), static_cast<std::uint8_t>(168 * b * b + 24),
               static_cast<std::uint8_t>(40 * b * b + 24)});
    const SquarePlace place = spinnerSquare(frame.width(), frame.height(), seconds, j);
    frame.fillRect(place.x, place.y, spinnerSquareSize, spinnerSquareSize, static_cast<std::uint8_t>(index));
  }
  // The second line goes 100 rows below the middle, and only when it is not empty.
  if (!second.empty()) drawCentred(frame, letters, second, frame.height() / 2 + 100, plainLetters);
}

}  // namespace lumen
