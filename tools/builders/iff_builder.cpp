/*
 * Builds IFF picture files in memory. `form` wraps tagged chunks in a FORM container, `bmhd` fills
 * a 20-byte bitmap header, and `packByteRun1` with `packRows` compresses pixel data one row at a
 * time. `chunkyPicture` and `planarPicture` combine these into a header with compression 1, the
 * colour map passed through as given, and a packed body. The planar picture first splits each
 * 4-bit index into four bit-planes per row. Every length is written big-endian through `putBe32`.
 */
#include "tools/builders/iff_builder.h"

#include "base/bytes.h"

namespace lumen::test {

namespace {
// A chunk is its 4-byte tag, a big-endian length of the data alone, then the data. An odd length
// gets one zero pad byte that the length leaves out, so 5 data bytes take 4 + 4 + 5 + 1 = 14
// bytes.
void appendChunk(Bytes& out, const char* tag, const Bytes& data) {
  out.insert(out.end(), tag, tag + 4);
  std::uint8_t size[4];
  putBe32(size, static_cast<std::uint32_t>(data.size()));
  out.insert(out.end(), size, size + 4);
  out.insert(out.end(), data.begin(), data.end());
  if (data.size() % 2) out.push_back(0);
}
}  // namespace

Bytes form(const char* type, const std::vector<std::pair<const char*, Bytes>>& chunks) {
  Bytes out{'F', 'O', 'R', 'M', 0, 0, 0, 0};
  out.insert(out.end(), type, type + 4);
  for (const auto& [tag, data] : chunks) appendChunk(out, tag, data);
  // The FORM length is patched in only once every chunk has been appended. It counts everything
  // after the first 8 bytes, including the type and any pad bytes.
  putBe32(&out[4], static_cast<std::uint32_t>(out.size() - 8));
  return out;
}

Bytes bmhd(int width, int height, int planes, int masking, int compression, int transparent) {
  Bytes data(20, 0);
  data[0] = static_cast<std::uint8_t>(width >> 8);
  data[1] = static_cast<std::uint8_t>(width);
  data[2] = static_cast<std::uint8_t>(height >> 8);
  data[3] = static_cast<std::uint8_t>(height);
  data[8] = static_cast<std::uint8_t>(planes);
  data[9] = static_cast<std::uint8_t>(masking);
  data[10] = static_cast<std::uint8_t>(compression);
  data[12] = static_cast<std::uint8_t>(transparent >> 8);
  data[13] = static_cast<std::uint8_t>(transparent);
  // Bytes 14 and 15 are the header's fixed aspect pair, 10 and 11. The origin (bytes 4 to 7), byte
  // 11 and the page size (bytes 16 to 19) stay zero.
  data[14] = 10;
  data[15] = 11;
  return data;
}

Bytes packByteRun1(const Bytes& raw) {
  Bytes out;
  std::size_t at = 0;
  while (at < raw.size()) {
    std::size_t run = 1;
    while (at + run < raw.size() && run < 128 && raw[at + run] == raw[at]) ++run;
    // A repeat is written as the control byte 257 − run followed by the byte. A run of 5 writes
    // 252; the longest run, 128, writes 129.
    if (run >= 3) {
      out.push_back(static_cast<std::uint8_t>(257 - run));
      out.push_back(raw[at]);
      at += run;
      continue;
    }
    // `literal` is never zero here, because run < 3 means no triple starts at `at`. Gathering
    // stops where three equal bytes begin, at 128 bytes, or at the end. For "AABCCC" it writes 2,
    // A, A, B, then 254, C.
    std::size_t literal = 0;
    while (at + literal < raw.size() && literal < 128 &&
           !(at + literal + 2 < raw.size() && raw[at + literal] == raw[at + literal + 1] &&
             raw[at + literal] == raw[at + literal + 2])) {
      ++literal;
    }
    out.push_back(static_cast<std::uint8_t>(literal - 1));
    out.insert(out.end(), raw.begin() + static_cast<std::ptrdiff_t>(at),
               raw.begin() + static_cast<std::ptrdiff_t>(at + literal));
    at += literal;
  }
  return out;
}

Bytes packRows(const Bytes& rows, std::size_t stride) {
  Bytes packed;
  // No run crosses a row boundary. `rows.size()` must hold a whole number of `stride`-byte rows,
  // or the last slice reaches past the end.
  for (std::size_t at = 0; at < rows.size(); at += stride) {
    const Bytes row = packByteRun1(Bytes(rows.begin() + static_cast<std::ptrdiff_t>(at),
                                         rows.begin() + static_cast<std::ptrdiff_t>(at + stride)));
    packed.insert(packed.end(), row.begin(), row.end());
  }
  return packed;
}

Bytes chunkyPicture(int width, int height, const Bytes& pixels, const Bytes& colourMap) {
  // The header gives 8 planes, no mask and compression 1. Each `width`-byte row of indices is
  // packed by itself.
  return form("PBM ", {{"BMHD", bmhd(width, height, 8, 0, 1)},
                       {"CMAP", colourMap},
                       {"BODY", packRows(pixels, static_cast<std::size_t>(width))}});
}

Bytes planarPicture(int width, int height, const Bytes& pixels, const Bytes& colourMap) {
  // Each pixel row becomes four plane rows, plane 0 first, each `width / 8` bytes long. Bit p of
  // an index goes into plane p, with the leftmost pixel in bit 0x80. Index 5 at x = 9 sets 0x40 in
  // byte 1 of planes 0 and 2.
  const auto rowBytes = static_cast<std::size_t>(width / 8);
  Bytes planes(rowBytes * 4 * static_cast<std::size_t>(height), 0);
  for (std::size_t y = 0; y < static_cast<std::size_t>(height); ++y) {
    for (std::size_t x = 0; x < static_cast<std::size_t>(width); ++x) {
      const std::uint8_t index = pixels[y * static_cast<std::size_t>(width) + x];
      for (std::size_t p = 0; p < 4; ++p) {
        if (index >> p & 1) planes[(4 * y + p) * rowBytes + x / 8] |= static_cast<std::uint8_t>(0x80u >> (x % 8));
      }
    }
  }
  return form("ILBM", {{"BMHD", bmhd(width, height, 4, 0, 1)}, {"CMAP", colourMap}, {"BODY", packRows(planes, rowBytes)}});
}

}  // namespace lumen::test
