#pragma once
// What a screen asks of the replacement pictures each frame: for every frame
// pixel which picture shows there and at which source position, and the
// sprites (flippers and ball) drawn over them. Wherever the map holds no
// picture the palette picture shows through.
#include <array>
#include <cstdint>
#include <vector>

namespace lumen {

// Picture identifiers (slots) and their files, without ".png".
enum PictureId : std::uint16_t {
  firstSlide = 1,
  leftPanel = 6,
  firstTablePanel = 7,
  hiscoresPicture = 11,
  firstPlayfieldOn = 12,
  firstPlayfieldOff = 16,
  plungerPicture = 20,
  leftRepeat = 21,
};
inline constexpr int pictureSlots = 22;  // slot 0 is never used
inline constexpr int spriteSlots = 4;    // 0-2 the flippers, 3 the ball
inline constexpr std::uint16_t ballSpriteSlot = 3;
// The file name of a picture slot (1 to 21), without ".png".
const char* pictureName(int id);

struct ArtSprite {
  std::uint16_t slot = 0;
  float pivotFrameX = 0, pivotFrameY = 0;    // frame pixels
  float pivotSpriteX = 0, pivotSpriteY = 0;  // 0 to 1
  float scaleX = 0, scaleY = 0;              // sprite units per frame pixel
  float angle = 0;                           // radians
  float clipFirst = 0, clipLast = 0;         // frame rows
  std::uint16_t hidingCode = 0;
  float opacity = 1;
};

struct ArtFrame {
  std::int32_t width = 0;
  std::int32_t height = 0;
  // Four channels a pixel: source x and y in eighths of a source pixel, the
  // picture (low byte; on playfields the light weight from bit 10), the
  // hiding code (bit 0: the table covers the ball; bits 8-15 coverage).
  std::vector<std::uint16_t> map;
  std::uint32_t pictures = 0;
  std::array<std::array<std::uint16_t, 2>, pictureSlots> sourceSize{};
  std::array<float, pictureSlots> rowStep{};
  std::array<float, pictureSlots> fade{};
  std::array<std::uint8_t, 3> fadeColour{};
  float tint = 1;
  std::uint8_t fileFlippers = 0;
  bool trail = false;
  std::vector<ArtSprite> sprites;

  void reset(std::int32_t frameWidth, std::int32_t frameHeight);
  std::uint16_t* at(std::int32_t x, std::int32_t y) {
    return &map[4 * (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x))];
  }
  void use(int id, std::uint16_t sourceWidth, std::uint16_t sourceHeight);
};

}  // namespace lumen
