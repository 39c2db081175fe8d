/*
 * Builds and draws the text band shown over a table frame while a recording plays. playbackLines
 * formats the position, length, speed and pause state, plus the first game's initials and first
 * score. drawPlaybackOverlay sizes a band to the widest line and clears it in the frame, and in
 * the art when given. It then stamps each character's glyph bits, read from the engine's data, in
 * a colour byte also read from the engine.
 */
#include "render/playback_overlay.h"

#include <algorithm>

#include "engine/engine.h"
#include "replay/score_text.h"

namespace lumen {

namespace {
// The display's font 2: 8 rows a glyph, one byte a row, the leftmost dot in
// the top bit; glyph g for character code g + 55.
constexpr std::int32_t glyphRows = 8;
constexpr std::int32_t cellWidth = 8;
constexpr std::int32_t lineHeight = glyphRows + 2;
constexpr std::int32_t margin = 2;

// The glyph of a character as the display's texts code it (digits 7 above
// their ASCII value), or -1 for none.
int glyphOf(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}
}  // namespace

// Only whole seconds count, and minutes are not wrapped into hours: 7259 frames is 120 seconds,
// giving "2M00S".
std::string playTimeText(std::uint32_t frames) {
  const std::uint32_t seconds = frames / 60;
  const std::uint32_t s = seconds % 60;
  return std::to_string(seconds / 60) + "M" + (s < 10 ? "0" : "") + std::to_string(s) + "S";
}

std::vector<std::string> playbackLines(const Recording& recording, std::uint32_t frame, const std::string& speed,
                                       bool paused) {
  std::vector<std::string> lines{playTimeText(frame) + " OF " + playTimeText(recording.frames) + "  " + speed +
                                 (paused ? "  PAUSED" : "")};
  // The score line appears only when the first game holds at least one score, and only scores[0]
  // is shown.
  if (!recording.games.empty() && !recording.games[0].scores.empty()) {
    std::string name;
    for (const std::uint8_t c : recording.games[0].initials) {
      // Bytes outside A-Z are skipped, so padding in the initials drops out.
      if (c >= 'A' && c <= 'Z') name += static_cast<char>(c);
    }
    lines.push_back((name.empty() ? "" : name + " ") + scoreText(recording.games[0].scores[0]));
  }
  return lines;
}

void drawPlaybackOverlay(PaletteFrame& frame, ArtFrame* art, const Engine& table, const std::vector<std::string>& lines) {
  std::size_t widest = 0;
  for (const std::string& line : lines) widest = std::max(widest, line.size());
  // The band spans the widest line's cells plus a margin on each side, clamped to the frame. Two
  // lines, the longest of 20 characters, give 164 by 24.
  const std::int32_t width = std::min<std::int32_t>(frame.width(), static_cast<std::int32_t>(widest) * cellWidth + 2 * margin);
  const std::int32_t height = std::min<std::int32_t>(frame.height(), static_cast<std::int32_t>(lines.size()) * lineHeight + 2 * margin);
  frame.fillRect(0, 0, width, height, 0);
  if (art != nullptr) {
    // The art is cleared over the same rectangle, also bounded by the art's own size.
    for (std::int32_t y = 0; y < height && y < art->height; ++y) {
      for (std::int32_t x = 0; x < width && x < art->width; ++x) art->at(x, y)[2] = 0;
    }
  }
  // Both the dot colour and the font's base address are read from the engine at each draw.
  const std::uint8_t lit = table.immb<0x4AFA>(1);
  const std::uint16_t font = table.at<0x65D0>();
  for (std::size_t l = 0; l < lines.size(); ++l) {
    const std::int32_t top = margin + static_cast<std::int32_t>(l) * lineHeight;
    for (std::size_t i = 0; i < lines[l].size(); ++i) {
      const int glyph = glyphOf(lines[l][i]);
      if (glyph < 0) continue;
      const std::int32_t left = margin + static_cast<std::int32_t>(i) * cellWidth;
      for (std::int32_t r = 0; r < glyphRows && top + r < frame.height(); ++r) {
        // A glyph row sits at font + glyph * 8 + r; for example, 'B' (glyph 11) row 3 is at font +
        // 91.
        const std::uint8_t bits = table.dataByte(static_cast<std::uint16_t>(font + glyph * glyphRows + r));
        // Shifting by 7 - c puts the top bit at the left. Only set bits are written, so colour 0
        // from the band stays between dots.
        for (std::int32_t c = 0; c < 8 && left + c < frame.width(); ++c) {
          if ((bits >> (7 - c)) & 1) frame.pixels()[static_cast<std::size_t>((top + r) * frame.width() + left + c)] = lit;
        }
      }
    }
  }
}

}  // namespace lumen
