/*
 * Decodes IFF pictures and finds them inside larger blocks of bytes. decodeIff walks the chunks of
 * one FORM, keeping the header, colour map, colour ranges and body it meets, then turns the body
 * into one colour index per pixel: chunky rows are copied without their padding byte, planar rows
 * are combined bit by bit. Packed bodies go through unpackByteRun1, which returns exactly the size
 * asked for, so the row copies never index past the buffer. Lengths read from the data are clamped
 * to the bytes present.
 */
#include "data/iff.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "base/bytes.h"

namespace lumen {
namespace {

// The bounds test comes first, so a tag looked for near the end is simply absent rather than read
// past the data; every caller passes a four-character tag.
bool hasTag(std::span<const std::uint8_t> bytes, std::size_t at, std::string_view tag) {
  return at + 4 <= bytes.size() && std::memcmp(&bytes[at], tag.data(), 4) == 0;
}

// The form type sits 8 bytes in, after "FORM" and its 4-byte length.
bool isPictureForm(std::span<const std::uint8_t> bytes, std::size_t at) {
  return hasTag(bytes, at, "FORM") && (hasTag(bytes, at + 8, "ILBM") || hasTag(bytes, at + 8, "PBM "));
}

// How many bytes a ByteRun1 body describes, counted up to `enough`.
std::uint64_t describedLength(std::span<const std::uint8_t> packed, std::uint64_t enough) {
  std::uint64_t total = 0;
  std::size_t at = 0;
  // Counts as unpackByteRun1 does without writing: control 5 adds 6 bytes and skips them, control
  // 250 adds 7 and skips its one byte, and control 128 adds nothing. Stopping at `enough` keeps a
  // long body from being scanned to its end.
  while (at < packed.size() && total < enough) {
    const std::uint8_t control = packed[at++];
    if (control < 128) {
      total += control + 1u;
      at += control + 1u;
    } else if (control > 128) {
      total += 257u - control;
      ++at;
    }
  }
  return total;
}

Bytes bodyBytes(std::span<const std::uint8_t> body, bool packed, std::size_t size) {
  if (packed) return unpackByteRun1(body, size);
  // Unpacked bodies shorter than `size` are padded with zeros and longer ones are cut, matching
  // what unpackByteRun1 returns.
  Bytes stored(size, 0);
  std::copy_n(body.begin(), std::min(size, body.size()), stored.begin());
  return stored;
}

}  // namespace

Bytes unpackByteRun1(std::span<const std::uint8_t> packed, std::size_t size) {
  // The output starts zeroed, so whatever the packed data does not fill stays 0.
  Bytes out(size, 0);
  std::size_t written = 0;
  std::size_t at = 0;
  while (written < size && at < packed.size()) {
    const std::uint8_t control = packed[at++];
    // Control 128 takes neither branch and is skipped as a no-op.
    if (control < 128) {
      // Copies no more than is left both to read and to write; `at` still advances by the full
      // run, which ends the loop when the input runs short.
      const std::size_t count = std::min({std::size_t{control} + 1, packed.size() - at, size - written});
      std::memcpy(&out[written], &packed[at], count);
      written += count;
      at += std::size_t{control} + 1;
    } else if (control > 128) {
      if (at == packed.size()) break;  // a repeat with nothing to repeat ends the data
      // A repeat count of 257 - control: control 255 gives 2 copies, control 129 gives 128.
      const std::size_t count = std::min(std::size_t{257} - control, size - written);
      std::memset(&out[written], packed[at++], count);
      written += count;
    }
  }
  return out;
}

IffPicture decodeIff(std::span<const std::uint8_t> bytes) {
  IffPicture picture;
  // Twelve bytes hold "FORM", its length and its type; shorter input or another form type gives an
  // invalid picture.
  if (bytes.size() <= 11 || !isPictureForm(bytes, 0)) return picture;
  picture.chunky = hasTag(bytes, 8, "PBM ");
  // The FORM length counts from byte 8; `end` is clamped to the data, so a form claiming more than
  // is present is read only as far as it goes.
  const std::uint64_t end = std::min<std::uint64_t>(std::uint64_t{be32(&bytes[4])} + 8, bytes.size());

  bool haveHeader = false;
  std::uint8_t compression = 0;
  std::span<const std::uint8_t> body;
  bool haveBody = false;
  std::uint64_t at = 12;
  while (at + 8 <= end) {
    const std::uint64_t size = be32(&bytes[at + 4]);
    // A chunk's declared size is clamped to the form's end: at 12 with size 100 and end 60, usable
    // is 40.
    const std::uint64_t usable = std::min(at + 8 + size, end) - at - 8;
    const auto data = bytes.subspan(at + 8, usable);
    // Header fields by offset: big-endian width at 0 and height at 2, plane count at 8, masking at
    // 9, compression at 10, transparent colour low byte at 13; a header chunk under 20 bytes is
    // ignored.
    if (hasTag(bytes, at, "BMHD") && usable >= 20) {
      picture.width = be16(&data[0]);
      picture.height = be16(&data[2]);
      picture.planeCount = data[8];
      picture.masking = data[9];
      compression = data[10];
      picture.transparent = data[13];
      haveHeader = true;
    } else if (hasTag(bytes, at, "CMAP")) {
      // A trailing partial triple is dropped.
      for (std::size_t i = 0; i + 3 <= data.size(); i += 3) picture.colourMap.push_back({data[i], data[i + 1], data[i + 2]});
    } else if (hasTag(bytes, at, "CRNG") && usable > 7) {
      picture.colourRanges.push_back({be16(&data[2]), be16(&data[4]), data[6], data[7]});
    } else if (hasTag(bytes, at, "BODY")) {
      body = data;
      haveBody = true;
    }
    // Chunks are padded to an even length, so an odd size skips one extra byte; a size reaching
    // past `end` ends the walk.
    at += 8 + size + (size & 1);
  }
  // Without a body there are no pixels to show; more than 8 planes do not
  // fit a colour index of one byte.
  if (!haveHeader || !haveBody || picture.width <= 0 || picture.height <= 0) return picture;
  // Widened to 64 bits so the product of two large sizes cannot overflow before the limit check.
  if (std::int64_t{picture.width} * picture.height > maxIffPixels) return picture;
  if (!picture.chunky && picture.planeCount > 8) return picture;

  const auto width = static_cast<std::size_t>(picture.width);
  const bool packed = compression == 1;
  if (picture.chunky) {
    // Chunky rows are padded to an even width: width 5 gives a stride of 6, and the pad byte is
    // dropped on the copy below.
    const std::size_t stride = (width + 1) & ~std::size_t{1};
    auto height = static_cast<std::size_t>(picture.height);
    if (packed) {
      // A body that stops early after whole rows is a shorter picture.
      const std::uint64_t described = describedLength(body, stride * height);
      // With stride 6 and height 10, a body describing 36 bytes gives 36 < 60 and a whole number
      // of rows, so height becomes 6; a body stopping mid-row keeps the full height and its rest
      // is zero.
      if (described < stride * height && described % stride == 0) height = described / stride;
      if (height == 0) return picture;
    }
    const Bytes rows = bodyBytes(body, packed, stride * height);
    picture.pixels.resize(width * height);
    for (std::size_t y = 0; y < height; ++y) std::memcpy(&picture.pixels[y * width], &rows[y * stride], width);
    picture.height = static_cast<std::int32_t>(height);
  } else {
    // Each plane row is a whole number of 16-bit words: width 20 gives 4 bytes.
    const std::size_t planeRow = (width + 15) / 16 * 2;
    const std::size_t planes = picture.planeCount;
    // Masking type 1 adds one mask row after the planes of each line; it is stepped over and never
    // read into pixels.
    const std::size_t rowsPerLine = planes + (picture.masking == 1 ? 1 : 0);
    const auto height = static_cast<std::size_t>(picture.height);
    const Bytes rows = bodyBytes(body, packed, planeRow * rowsPerLine * height);
    picture.pixels.assign(width * height, 0);
    for (std::size_t y = 0; y < height; ++y) {
      std::uint8_t* line = &picture.pixels[y * width];
      for (std::size_t plane = 0; plane < planes; ++plane) {
        const std::uint8_t* bits = &rows[(y * rowsPerLine + plane) * planeRow];
        // Plane p sets bit p of the colour index; row bits are read most significant first, so x =
        // 0 is bit 0x80 of the row's first byte.
        const auto value = static_cast<std::uint8_t>(1u << plane);
        for (std::size_t x = 0; x < width; ++x) {
          if (bits[x >> 3] & (0x80u >> (x & 7))) line[x] |= value;
        }
      }
    }
  }
  picture.valid = true;
  return picture;
}

std::vector<IffLocation> findIffPictures(std::span<const std::uint8_t> bytes) {
  std::vector<IffLocation> found;
  std::size_t at = 0;
  // `at` never passes the end: it moves by a length checked to fit or by one while at least 12
  // bytes remain, so the subtraction cannot wrap.
  while (bytes.size() - at >= 12) {
    if (isPictureForm(bytes, at)) {
      const std::uint64_t length = std::uint64_t{be32(&bytes[at + 4])} + 8;
      // A form running past the block is not taken, and the scan moves on one byte, so a smaller
      // form inside it can still be found.
      if (length <= bytes.size() - at) {
        found.push_back({at, static_cast<std::size_t>(length)});
        // A found form is stepped over whole, so pictures nested inside it are not reported
        // separately.
        at += static_cast<std::size_t>(length);
        continue;
      }
    }
    ++at;
  }
  return found;
}

}  // namespace lumen
