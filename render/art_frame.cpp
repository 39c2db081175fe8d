/*
 * Names the picture slots and prepares the per-frame picture map: reset sizes the map for the
 * frame and clears every per-picture setting, then use records each picture the frame draws from
 * and its source size.
 */
#include "render/art_frame.h"

#include <algorithm>

namespace lumen {

const char* pictureName(int id) {
  static constexpr std::array<const char*, pictureSlots> names{
      "",         "slide1",        "slide2",        "slide3",        "slide4",        "slide5",
      "left",     "table1",        "table2",        "table3",        "table4",        "hiscores",
      "playfield1_on", "playfield2_on", "playfield3_on", "playfield4_on", "playfield1_off", "playfield2_off",
      "playfield3_off", "playfield4_off", "plunger", "left_repeat"};
  // Slot 0 and ids outside 1 to 21 give the empty name.
  return id > 0 && id < pictureSlots ? names[static_cast<std::size_t>(id)] : "";
}

void ArtFrame::reset(std::int32_t frameWidth, std::int32_t frameHeight) {
  width = frameWidth;
  height = frameHeight;
  // Four words a pixel; negative sizes count as 0, so the map is empty rather than huge.
  map.assign(4 * static_cast<std::size_t>(std::max(0, width)) * static_cast<std::size_t>(std::max(0, height)), 0);
  pictures = 0;
  sourceSize = {};
  rowStep.fill(0);
  fade.fill(1);
  fadeColour = {};
  tint = 1;
  sprites.clear();
}

void ArtFrame::use(int id, std::uint16_t sourceWidth, std::uint16_t sourceHeight) {
  // One bit per slot; the 22 slots fit in the 32-bit mask.
  pictures |= 1u << id;
  sourceSize[static_cast<std::size_t>(id)] = {sourceWidth, sourceHeight};
}

}  // namespace lumen
