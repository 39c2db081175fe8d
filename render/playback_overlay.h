#pragma once
// The lines shown over the top of a table frame while a recording is
// watched: where it is and how long it runs, its speed, whether it is
// paused, and whose game it is with the score it ends with. They are drawn
// in the table's own small display font and dot colour.
#include <cstdint>
#include <string>
#include <vector>

#include "render/art_frame.h"
#include "render/palette_frame.h"
#include "replay/recording.h"

namespace lumen {

class Engine;

// "1M05S": minutes and seconds of game time in `frames` (60 a second).
std::string playTimeText(std::uint32_t frames);

// The overlay's lines for a recording at `frame` of it.
std::vector<std::string> playbackLines(const Recording& recording, std::uint32_t frame, const std::string& speed,
                                       bool paused);

// Draws `lines` from the top left of `frame` on a band of colour 0, with
// the glyphs of `table`'s small font (characters without a glyph leave a
// blank cell); with `art`, the band shows the palette picture there.
void drawPlaybackOverlay(PaletteFrame& frame, ArtFrame* art, const Engine& table, const std::vector<std::string>& lines);

}  // namespace lumen
