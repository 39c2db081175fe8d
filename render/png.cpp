#include "render/png.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "base/bytes.h"
#include "online/deflate.h"

namespace lumen {
namespace {

constexpr std::array<std::uint8_t, 8> signature{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};

bool isType(const std::uint8_t* type, std::string_view name) { return std::memcmp(type, name.data(), 4) == 0; }

// Bytes per pixel of an 8-bit colour type, 0 for one this reader refuses.
int bytesPerPixel(std::uint8_t colourType) {
  switch (colourType) {
    case 0: return 1;  // grey
    case 2: return 3;  // RGB
    case 3: return 1;  // palette index
    case 4: return 2;  // grey, alpha
    case 6: return 4;  // RGBA
    default: return 0;
  }
}

// The Paeth predictor: whichever of left, up and up-left is nearest to
// left + up - up-left, preferring left, then up.
inline std::uint8_t paeth(int a, int b, int c) {
  const int pa = std::abs(b - c);
  const int pb = std::abs(a - c);
  const int pc = std::abs(a + b - 2 * c);
  const int nearer = pb <= pc ? b : c;
  return static_cast<std::uint8_t>(pa <= pb && pa <= pc ? a : nearer);
}

// Undoes one row's filter in place. `previous` is the row above, already
// unfiltered (zeros for the first row); bytes left of the first pixel count
// as zeros. Each byte depends on the one a pixel to its left, so the pixel
// size is a template argument: the channels' chains then run side by side.
template <std::size_t Bpp>
bool unfilterRow(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length) {
  switch (filter) {
    case 0:  // none
      return true;
    case 1:  // sub
      for (std::size_t i = Bpp; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + row[i - Bpp]);
      return true;
    case 2:  // up
      for (std::size_t i = 0; i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
      return true;
    case 3:  // average
      for (std::size_t i = 0; i < Bpp && i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + (previous[i] >> 1));
      for (std::size_t i = Bpp; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + ((row[i - Bpp] + previous[i]) >> 1));
      }
      return true;
    case 4:  // Paeth; left of the first pixel, left and up-left are 0, so up is taken
      for (std::size_t i = 0; i < Bpp && i < length; ++i) row[i] = static_cast<std::uint8_t>(row[i] + previous[i]);
      for (std::size_t i = Bpp; i < length; ++i) {
        row[i] = static_cast<std::uint8_t>(row[i] + paeth(row[i - Bpp], previous[i], previous[i - Bpp]));
      }
      return true;
    default:
      return false;
  }
}

bool unfilter(std::uint8_t filter, std::uint8_t* row, const std::uint8_t* previous, std::size_t length,
              std::size_t bpp) {
  switch (bpp) {
    case 1: return unfilterRow<1>(filter, row, previous, length);
    case 2: return unfilterRow<2>(filter, row, previous, length);
    case 3: return unfilterRow<3>(filter, row, previous, length);
    default: return unfilterRow<4>(filter, row, previous, length);
  }
}

struct Header {
  std::int64_t width = 0;
  std::int64_t height = 0;
  std::uint8_t colourType = 0;
  int bpp = 0;
};

void expandRow(const Header& header, const std::uint8_t* row, std::uint8_t* rgba,
               const std::array<std::array<std::uint8_t, 4>, 256>& palette) {
  const auto width = static_cast<std::size_t>(header.width);
  switch (header.colourType) {
    case 0:
      for (std::size_t x = 0; x < width; ++x, rgba += 4) {
        rgba[0] = rgba[1] = rgba[2] = row[x];
        rgba[3] = 255;
      }
      break;
    case 2:
      for (std::size_t x = 0; x < width; ++x, rgba += 4, row += 3) {
        rgba[0] = row[0];
        rgba[1] = row[1];
        rgba[2] = row[2];
        rgba[3] = 255;
      }
      break;
    case 3:
      for (std::size_t x = 0; x < width; ++x, rgba += 4) std::memcpy(rgba, palette[row[x]].data(), 4);
      break;
    case 4:
      for (std::size_t x = 0; x < width; ++x, rgba += 4, row += 2) {
        rgba[0] = rgba[1] = rgba[2] = row[0];
        rgba[3] = row[1];
      }
      break;
    default:
      std::memcpy(rgba, row, width * 4);
      break;
  }
}

std::uint32_t crc32(std::span<const std::uint8_t> bytes, std::uint32_t crc = 0) {
  static const auto table = [] {
    std::array<std::uint32_t, 256> entries{};
    for (std::uint32_t n = 0; n < 256; ++n) {
      std::uint32_t c = n;
      for (int k = 0; k < 8; ++k) c = (c & 1u) ? 0xedb88320u ^ (c >> 1) : c >> 1;
      entries[n] = c;
    }
    return entries;
  }();
  crc = ~crc;
  for (std::uint8_t byte : bytes) crc = table[(crc ^ byte) & 0xffu] ^ (crc >> 8);
  return ~crc;
}

std::uint32_t adler32(std::span<const std::uint8_t> bytes) {
  std::uint32_t a = 1;
  std::uint32_t b = 0;
  // 5552 bytes is the most that can be summed before the sums need reducing.
  while (!bytes.empty()) {
    const std::size_t step = std::min<std::size_t>(bytes.size(), 5552);
    for (std::size_t i = 0; i < step; ++i) {
      a += bytes[i];
      b += a;
    }
    a %= 65521;
    b %= 65521;
    bytes = bytes.subspan(step);
  }
  return b << 16 | a;
}

void appendBe32(Bytes& out, std::uint32_t value) {
  std::uint8_t bytes[4];
  putBe32(bytes, value);
  out.insert(out.end(), bytes, bytes + 4);
}

void appendChunk(Bytes& out, std::string_view type, std::span<const std::uint8_t> data) {
  appendBe32(out, static_cast<std::uint32_t>(data.size()));
  const std::size_t typeAt = out.size();
  out.insert(out.end(), type.begin(), type.end());
  out.insert(out.end(), data.begin(), data.end());
  appendBe32(out, crc32(std::span(out).subspan(typeAt)));
}

}  // namespace

PngImage decodePng(std::span<const std::uint8_t> file) {
  if (file.size() < 8 || std::memcmp(file.data(), signature.data(), 8) != 0) return {};
  Header header;
  bool haveHeader = false;
  std::array<std::array<std::uint8_t, 4>, 256> palette{};
  for (auto& entry : palette) entry = {0, 0, 0, 255};
  // The image data: the one IDAT chunk's bytes where there is one, else
  // all of them joined.
  std::span<const std::uint8_t> stream;
  Bytes joined;

  std::uint64_t at = 8;
  while (at + 8 <= file.size()) {
    const std::uint64_t length = be32(&file[at]);
    const std::uint8_t* type = &file[at + 4];
    if (at + 12 + length > file.size()) return {};  // data and CRC must be inside the file
    const std::span<const std::uint8_t> data = file.subspan(at + 8, length);
    at += 12 + length;
    if (isType(type, "IHDR")) {
      if (data.size() <= 12) return {};
      header.width = be32(&data[0]);
      header.height = be32(&data[4]);
      header.colourType = data[9];
      header.bpp = bytesPerPixel(header.colourType);
      if (data[8] != 8 || data[12] != 0 || header.bpp == 0) return {};  // 8-bit, not interlaced
      if (header.width <= 0 || header.height <= 0 || header.width > maxPngSide || header.height > maxPngSide ||
          header.width * header.height > maxPngPixels) {
        return {};
      }
      haveHeader = true;
    } else if (isType(type, "PLTE")) {
      for (std::size_t i = 0; i + 3 <= data.size() && i / 3 < palette.size(); i += 3) {
        std::memcpy(palette[i / 3].data(), &data[i], 3);
      }
    } else if (isType(type, "tRNS")) {
      for (std::size_t i = 0; i < data.size() && i < palette.size(); ++i) palette[i][3] = data[i];
    } else if (isType(type, "IDAT")) {
      if (stream.empty() && joined.empty()) {
        stream = data;
      } else {
        if (joined.empty()) joined.assign(stream.begin(), stream.end());
        joined.insert(joined.end(), data.begin(), data.end());
        stream = joined;
      }
    } else if (isType(type, "IEND")) {
      break;
    }
  }
  if (!haveHeader || stream.empty()) return {};

  const auto width = static_cast<std::size_t>(header.width);
  const auto height = static_cast<std::size_t>(header.height);
  const auto bpp = static_cast<std::size_t>(header.bpp);
  const std::size_t rowLength = bpp * width;
  const std::size_t rawSize = (rowLength + 1) * height;
  // A stream too short to fill the picture is refused before any room is
  // made for it; one that goes on past the picture is cut at its size.
  if (rawSize / maxDeflateExpansion > stream.size()) return {};

  // The filtered rows are inflated into the end of the pixels' own buffer
  // and each row, unfiltered beside it, is expanded to the front. An RGBA
  // row (4 × width bytes) never reaches the filtered rows still to come,
  // which start at least one filter byte a row further on.
  const std::size_t pixelBytes = width * height * 4;
  const std::size_t room = std::max(pixelBytes, rawSize);
  PngImage image;
  image.pixels.resize(room + inflateSlack);
  std::uint8_t* const raw = image.pixels.data() + (room - rawSize);
  if (!zlibInflateInto(stream, raw, rawSize)) return {};

  Bytes rows(2 * rowLength, 0);  // the row being unfiltered, and the one above (zeros for the first)
  std::uint8_t* row = rows.data();
  std::uint8_t* previous = rows.data() + rowLength;
  for (std::size_t y = 0; y < height; ++y) {
    const std::uint8_t* line = raw + y * (rowLength + 1);
    std::memcpy(row, line + 1, rowLength);
    if (!unfilter(line[0], row, previous, rowLength, bpp)) return {};
    expandRow(header, row, &image.pixels[y * width * 4], palette);
    std::swap(row, previous);
  }
  image.pixels.resize(pixelBytes);
  image.width = static_cast<std::int32_t>(header.width);
  image.height = static_cast<std::int32_t>(header.height);
  image.valid = true;
  return image;
}

PngImage readPng(const std::filesystem::path& path) {
  const auto bytes = readFile(path);
  if (!bytes) return {};
  return decodePng(*bytes);
}

namespace {
// `channels` is 3 (RGB) or 4 (RGBA).
bool writePngPixels(const std::filesystem::path& path, std::span<const std::uint8_t> rgb, std::int32_t width,
                    std::int32_t height, std::size_t channels, bool flip, std::string* reason) {
  const std::size_t rowLength = static_cast<std::size_t>(width) * channels;
  if (width < 0 || height < 0 || rgb.size() < rowLength * static_cast<std::size_t>(height)) {
    if (reason) *reason = "the picture's size does not match its pixels";
    return false;
  }

  Bytes image;
  image.reserve((rowLength + 1) * static_cast<std::size_t>(height));
  for (std::int32_t y = 0; y < height; ++y) {
    const auto source = static_cast<std::size_t>(flip ? height - 1 - y : y);
    image.push_back(0);  // filter: none
    const auto row = rgb.subspan(source * rowLength, rowLength);
    image.insert(image.end(), row.begin(), row.end());
  }

  // A zlib stream of stored blocks: the picture is kept uncompressed so that
  // a screenshot costs a copy and two checksums.
  Bytes stream{0x78, 0x01};
  std::size_t done = 0;
  do {
    const std::size_t length = std::min<std::size_t>(image.size() - done, 65535);
    const bool last = done + length == image.size();
    stream.push_back(last ? 1 : 0);
    std::uint8_t sizes[4];
    putLe16(sizes, static_cast<std::uint16_t>(length));
    putLe16(sizes + 2, static_cast<std::uint16_t>(~length));
    stream.insert(stream.end(), sizes, sizes + 4);
    stream.insert(stream.end(), image.begin() + static_cast<std::ptrdiff_t>(done),
                  image.begin() + static_cast<std::ptrdiff_t>(done + length));
    done += length;
  } while (done < image.size());
  appendBe32(stream, adler32(image));

  Bytes file(signature.begin(), signature.end());
  std::uint8_t header[13]{};
  putBe32(header, static_cast<std::uint32_t>(width));
  putBe32(header + 4, static_cast<std::uint32_t>(height));
  header[8] = 8;  // bits per sample
  header[9] = channels == 4 ? 6 : 2;  // RGBA or RGB
  appendChunk(file, "IHDR", header);
  appendChunk(file, "IDAT", stream);
  appendChunk(file, "IEND", {});
  return writeFileAtomically(path, file, reason);
}
}  // namespace

bool writePng(const std::filesystem::path& path, std::span<const std::uint8_t> rgb, std::int32_t width,
              std::int32_t height, bool flip, std::string* reason) {
  return writePngPixels(path, rgb, width, height, 3, flip, reason);
}

bool writePngRgba(const std::filesystem::path& path, std::span<const std::uint8_t> rgba, std::int32_t width,
                  std::int32_t height, std::string* reason) {
  return writePngPixels(path, rgba, width, height, 4, false, reason);
}

}  // namespace lumen
