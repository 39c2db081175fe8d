// tiltmania-tool pictures: every IFF picture in a picture file or a game
// program, written out as RGB PNG files for artists making replacements.
#include <cstdio>
#include <filesystem>
#include <string>

#include "base/files.h"
#include "data/iff.h"
#include "render/png.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

// The picture through its own colour map; indices past the map are black.
Bytes colouredPixels(const IffPicture& picture) {
  // Three bytes per pixel, red, green and blue, in the picture's pixel order; an index past the
  // map, such as 20 with a 16-colour map, gives 0,0,0.
  Bytes rgb;
  rgb.reserve(picture.pixels.size() * 3);
  for (std::uint8_t index : picture.pixels) {
    const std::array<std::uint8_t, 3> colour =
        index < picture.colourMap.size() ? picture.colourMap[index] : std::array<std::uint8_t, 3>{};
    rgb.insert(rgb.end(), colour.begin(), colour.end());
  }
  return rgb;
}

int runPictures(std::span<const std::string> args) {
  // Exactly two arguments, else usage and exit code 2.
  if (args.size() != 2) {
    std::fprintf(stderr, "usage: tiltmania-tool pictures FILE OUTDIR\n");
    return 2;
  }
  const std::filesystem::path file = pathFromText(args[0]);
  const std::filesystem::path outDir = pathFromText(args[1]);
  std::string reason;
  const auto bytes = readFile(file, &reason);
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s: %s\n", pathText(file).c_str(), reason.c_str());
    return 1;
  }
  const auto found = findIffPictures(*bytes);
  if (found.empty()) {
    std::fprintf(stderr, "no IFF pictures in %s\n", pathText(file).c_str());
    return 1;
  }
  std::error_code error;
  // The error_code form keeps create_directories from throwing; a folder that cannot be made shows
  // up as write failures below.
  std::filesystem::create_directories(outDir, error);
  int written = 0;
  // Each picture is cut out at its found offset and length and decoded on its own; one that does
  // not decode is skipped, with its offset printed.
  for (std::size_t n = 0; n < found.size(); ++n) {
    const auto& place = found[n];
    const IffPicture picture = decodeIff(std::span(*bytes).subspan(place.offset, place.length));
    if (!picture.valid) {
      std::printf("%08zx: not a usable picture, skipped\n", place.offset);
      continue;
    }
    // Pictures are numbered by their place among those found, from 1, so skipped ones leave gaps:
    // with the second unusable, TABLE1.PRG gives TABLE1-1.png and TABLE1-3.png.
    std::filesystem::path name = file.stem();
    name += "-" + std::to_string(n + 1) + ".png";
    const auto path = outDir / name;
    if (!writePng(path, colouredPixels(picture), picture.width, picture.height, false, &reason)) {
      std::fprintf(stderr, "cannot write %s: %s\n", pathText(path).c_str(), reason.c_str());
      continue;
    }
    std::printf("%08zx: %d x %d, %d planes, %s -> %s\n", place.offset, picture.width, picture.height,
                picture.planeCount, picture.chunky ? "chunky" : "planar", pathText(path).c_str());
    ++written;
  }
  // Succeeds if at least one PNG was written; skips and write failures alone give exit code 1.
  return written > 0 ? 0 : 1;
}

const ToolCommand registration{"pictures", "pictures FILE OUTDIR  writes each IFF picture in FILE as a PNG",
                               &runPictures};

}  // namespace
}  // namespace lumen
