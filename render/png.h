#pragma once
// The game's own small PNG codec. The reader takes the common 8-bit forms
// (grey, grey with alpha, RGB, RGBA, palette; not interlaced) and always gives
// 8-bit RGBA; CRCs are not checked, and a tRNS chunk counts only for palette
// pictures. The writer makes 8-bit RGB files with the image data stored
// uncompressed, for screenshots.
#include <cstdint>
#include <filesystem>
#include <span>

#include "base/files.h"

namespace lumen {

// Pictures beyond these sizes are refused: larger than any texture the
// graphics card takes, and likely to be damaged or hostile files.
inline constexpr std::int32_t maxPngSide = 16384;
inline constexpr std::int64_t maxPngPixels = std::int64_t{1} << 26;

struct PngImage {
  std::int32_t width = 0;
  std::int32_t height = 0;
  Bytes pixels;  // width x height x RGBA, top row first
  bool valid = false;
};

PngImage decodePng(std::span<const std::uint8_t> file);
PngImage readPng(const std::filesystem::path& path);

// `rgb` holds width x height x 3 bytes, top row first; with `flip` the last
// row given becomes the file's first (pictures read back from the graphics
// card come bottom row first). Written atomically; false when not written,
// with `reason`, when given, saying why.
bool writePng(const std::filesystem::path& path, std::span<const std::uint8_t> rgb, std::int32_t width,
              std::int32_t height, bool flip, std::string* reason = nullptr);

// The same with `rgba` holding width x height x 4 bytes, top row first.
bool writePngRgba(const std::filesystem::path& path, std::span<const std::uint8_t> rgba, std::int32_t width,
                  std::int32_t height, std::string* reason = nullptr);

}  // namespace lumen
