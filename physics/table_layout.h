#pragma once
// A table program split for the renderer: its four picture strips joined
// into the 320 x 576 table picture, its collision masks and the data blocks
// that hold the ball, plunger and cover pictures.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include "base/files.h"
#include "data/iff.h"
#include "data/mz_image.h"

namespace lumen {

// A one-bit mask of the whole table (the most significant bit leftmost).
struct TableMask {
  int width = 320;
  int height = 576;
  int stride = 40;
  Bytes bytes = Bytes(23040, 0);
};

struct TableLayout {
  static constexpr int pictureWidth = 320;
  static constexpr int pictureHeight = 576;
  static constexpr int stripRows = 144;

  int table = 0;     // 0 to 3
  std::string name;  // "Carnival", "Turbo Jam", "Quiz Night", "Graveyard"
  MzImage image;
  MzSegment codeBlock{}, dataBlock{}, block2{}, block3{};
  Bytes picture{};  // one colour index a pixel, top row first
  std::vector<std::array<std::uint8_t, 3>> palette{};
  std::vector<IffColourRange> colourRanges{};
  std::array<IffPicture, 4> strips{};
  // Masks 1 to 3 come before the strips, 4 to 6 after them; 7 and 8 lie in
  // the block of 24448 bytes and the one that follows it.
  std::array<TableMask, 8> masks{};
  MzSegment block24448{}, block24192{}, largeBlock{}, block230{}, firstRemainingBlock{};
  std::vector<MzSegment> smallBlocks{};
};

// Throws DataError with the file's name before the reason.
TableLayout readTableLayout(Bytes file, const std::string& fileName, int table);
TableLayout readTableLayout(const std::filesystem::path& path, int table);

}  // namespace lumen
