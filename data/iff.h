#pragma once
// IFF pictures as Deluxe Paint wrote them: planar "ILBM" and chunky "PBM "
// forms, their colour maps and colour-cycling ranges, and the ByteRun1
// run-length packing. The game's programs carry such pictures inside them.
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

#include "base/files.h"

namespace lumen {

// Pictures with more pixels than this are refused as damaged (the game's
// largest are a few hundred thousand pixels).
inline constexpr std::int64_t maxIffPixels = std::int64_t{1} << 24;

struct IffColourRange {
  std::uint16_t rate = 0;
  std::uint16_t flags = 0;
  std::uint8_t low = 0;
  std::uint8_t high = 0;
};

struct IffPicture {
  std::int32_t width = 0;
  std::int32_t height = 0;
  std::uint8_t planeCount = 0;
  std::uint8_t masking = 0;
  std::uint8_t transparent = 0;  // low byte of the transparent colour
  bool chunky = false;           // "PBM " rather than "ILBM"
  std::vector<std::array<std::uint8_t, 3>> colourMap;  // 8-bit red, green, blue as stored
  std::vector<IffColourRange> colourRanges;
  Bytes pixels;  // width x height colour indices, top row first
  bool valid = false;
};

// Never throws: bytes that are not a usable picture give valid = false.
IffPicture decodeIff(std::span<const std::uint8_t> bytes);

struct IffLocation {
  std::size_t offset = 0;
  std::size_t length = 0;
  bool operator==(const IffLocation&) const = default;
};

// Every whole "FORM" of type ILBM or "PBM " inside a block of bytes, in order.
std::vector<IffLocation> findIffPictures(std::span<const std::uint8_t> bytes);

// ByteRun1: exactly `size` bytes, cut or padded with zeros.
Bytes unpackByteRun1(std::span<const std::uint8_t> packed, std::size_t size);

}  // namespace lumen
