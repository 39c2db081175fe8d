/*
 * Tests the PNG reader and writer against libpng. readWithLibpng gives libpng's 8-bit RGBA reading
 * of a file, the reference for each PngSuite file decodePng accepts and for files made by writePng
 * and writePngRgba. appendChunk, ihdr, zlibPacked and pngFile assemble test files chunk by chunk
 * with correct CRCs, so that single faults and edge cases can be placed one at a time.
 * storedLayout walks a written file's chunks and reads the stored deflate blocks in its IDAT,
 * checking how the writer splits the data and which Adler-32 it ends with.
 */
#include "render/png.h"

#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <csetjmp>
#include <cstdio>
#include <set>
#include <string>

#include "base/bytes.h"
#include "sample_data.h"
#include "support/test_support.h"

namespace lumen {
namespace {

// libpng's reading of a file as 8-bit RGBA with no gamma handling (this
// reader has none): palette and tRNS expanded, grey widened, opaque filler.
struct Reference {
  bool ok = false;
  int width = 0;
  int height = 0;
  Bytes rgba;
};

Reference readWithLibpng(const std::filesystem::path& path) {
  Reference result;
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return result;
  // The error handler jumps back to the setjmp below and the warning handler stays silent, so bad
  // files yield ok false instead of aborting or printing.
  png_structp png = png_create_read_struct(
      PNG_LIBPNG_VER_STRING, nullptr, [](png_structp p, png_const_charp) { png_longjmp(p, 1); },
      [](png_structp, png_const_charp) {});
  png_infop info = png_create_info_struct(png);
  std::vector<png_bytep> rows;
  // On any libpng error the structures and the file are released and a default Reference, with ok
  // false, is returned.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(file);
    return Reference{};
  }
  png_init_io(png, file);
  png_read_info(png, info);
  const int colourType = png_get_color_type(png, info);
  png_set_expand(png);
  // 16-bit samples are cut to 8 and interlaced files are read in full, so each file libpng accepts
  // comes back as 8-bit RGBA.
  png_set_strip_16(png);
  if (colourType == PNG_COLOR_TYPE_GRAY || colourType == PNG_COLOR_TYPE_GRAY_ALPHA) png_set_gray_to_rgb(png);
  png_set_filler(png, 0xff, PNG_FILLER_AFTER);
  png_set_interlace_handling(png);
  // Applies the transformations so that the width and height read next describe the output.
  png_read_update_info(png, info);
  result.width = static_cast<int>(png_get_image_width(png, info));
  result.height = static_cast<int>(png_get_image_height(png, info));
  result.rgba.resize(static_cast<std::size_t>(result.width) * static_cast<std::size_t>(result.height) * 4);
  for (int y = 0; y < result.height; ++y) rows.push_back(&result.rgba[static_cast<std::size_t>(y * result.width) * 4]);
  png_read_image(png, rows.data());
  png_read_end(png, nullptr);
  png_destroy_read_struct(&png, &info, nullptr);
  std::fclose(file);
  result.ok = true;
  return result;
}

// Test files made chunk by chunk.
void appendChunk(Bytes& file, const char* type, const Bytes& data) {
  // A chunk is its big-endian data length, a four-byte type, the data, and a CRC-32 over type and
  // data only; typeAt marks where that CRC begins.
  std::uint8_t length[4];
  putBe32(length, static_cast<std::uint32_t>(data.size()));
  file.insert(file.end(), length, length + 4);
  const std::size_t typeAt = file.size();
  file.insert(file.end(), type, type + 4);
  file.insert(file.end(), data.begin(), data.end());
  std::uint8_t crc[4];
  putBe32(crc, static_cast<std::uint32_t>(::crc32(0, &file[typeAt], static_cast<uInt>(file.size() - typeAt))));
  file.insert(file.end(), crc, crc + 4);
}

Bytes ihdr(std::uint32_t width, std::uint32_t height, std::uint8_t depth, std::uint8_t colourType,
           std::uint8_t interlace = 0) {
  // Thirteen bytes: width, height, depth and colour type, then compression and filter methods left
  // at 0, and the interlace method at byte 12.
  Bytes data(13, 0);
  putBe32(&data[0], width);
  putBe32(&data[4], height);
  data[8] = depth;
  data[9] = colourType;
  data[12] = interlace;
  return data;
}

Bytes zlibPacked(const Bytes& raw) {
  // compressBound gives the worst-case size, and the buffer is then shrunk to what compress2
  // wrote. The result is a zlib stream with header and Adler-32, as IDAT data must be.
  uLongf size = compressBound(raw.size());
  Bytes packed(size);
  compress2(packed.data(), &size, raw.data(), raw.size(), 9);
  packed.resize(size);
  return packed;
}

Bytes pngFile(const Bytes& header, const std::vector<std::pair<const char*, Bytes>>& chunks, bool withEnd = true) {
  Bytes file{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a};
  appendChunk(file, "IHDR", header);
  for (const auto& [type, data] : chunks) appendChunk(file, type, data);
  // withEnd false leaves out IEND, so a file can end right after its last chunk.
  if (withEnd) appendChunk(file, "IEND", {});
  return file;
}

std::filesystem::path pngSuite() {
  return test::testDataDir() / "usr/share/doc/libsixel-examples/examples/images/pngsuite";
}

TEST(PngAgainstLibpng, PngSuite) {
  // CRCs are not checked here: this file's only fault is its IHDR CRC.
  const std::set<std::string> acceptedDespiteLibpng{"xhdn0g08.png"};
  int decoded = 0;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(pngSuite())) {
    if (entry.path().extension() != ".png") continue;
    const std::string name = entry.path().filename().string();
    const Bytes bytes = test::readBytes(entry.path());
    const PngImage ours = decodePng(bytes);
    const Reference reference = readWithLibpng(entry.path());
    if (!ours.valid) {
      // Refused on purpose: 16-bit samples, 1-, 2- and 4-bit samples, and
      // interlaced files; all others libpng refuses too.
      const bool unsupported = bytes.size() > 28 && (bytes[24] != 8 || bytes[28] != 0);
      // A refusal by decodePng is accepted when libpng refuses too, or when the file is not 8-bit
      // or is interlaced.
      EXPECT_TRUE(!reference.ok || unsupported) << name;
      continue;
    }
    ++decoded;
    if (!reference.ok) {
      // Any file decoded here but refused by libpng must be listed in acceptedDespiteLibpng.
      EXPECT_TRUE(acceptedDespiteLibpng.count(name)) << name;
      continue;
    }
    ASSERT_EQ(ours.width, reference.width) << name;
    ASSERT_EQ(ours.height, reference.height) << name;
    ASSERT_EQ(ours.pixels.size(), reference.rgba.size()) << name;
    // tRNS of grey and RGB pictures is ignored here: those stay opaque.
    const std::uint8_t colourType = bytes[25];
    for (std::size_t i = 0; i < ours.pixels.size(); ++i) {
      const bool alpha = i % 4 == 3;
      // For those two types every alpha byte is expected to be 255, whatever libpng made of their
      // tRNS.
      const std::uint8_t expected = alpha && (colourType == 0 || colourType == 2) ? 255 : reference.rgba[i];
      ASSERT_EQ(ours.pixels[i], expected) << name << " byte " << i;
    }
  }
  // More than 40 files must decode, so a missing or moved suite cannot pass silently.
  EXPECT_GT(decoded, 40);
}

TEST(PngWriter, LibpngReadsBackWhatWasWritten) {
  test::TempDir dir;
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{333, 70}, std::pair{640, 480}, std::pair{7, 300}}) {
    // Random RGB seeded with the width, three bytes per pixel.
    const Bytes rgb = test::randomBytes(static_cast<std::size_t>(width * height * 3), static_cast<std::uint32_t>(width));
    for (bool flip : {false, true}) {
      const auto path = dir / "shot.png";
      ASSERT_TRUE(writePng(path, rgb, width, height, flip));
      // No shot.png.tmp may remain once writePng has returned true.
      EXPECT_FALSE(std::filesystem::exists(dir / "shot.png.tmp"));
      const Reference reference = readWithLibpng(path);  // libpng checks every CRC and the Adler-32
      ASSERT_TRUE(reference.ok) << width << "x" << height;
      const PngImage ours = readPng(path);
      ASSERT_TRUE(ours.valid);
      EXPECT_EQ(ours.pixels, reference.rgba);
      for (int y = 0; y < height; ++y) {
        // With flip set, output row y comes from source row height - 1 - y; in a 300-row picture,
        // row 0 holds source row 299.
        const int source = flip ? height - 1 - y : y;
        for (int x = 0; x < width; ++x) {
          for (int c = 0; c < 3; ++c) {
            // Only the three colour bytes are compared; the fourth byte of each reference pixel is
            // skipped.
            ASSERT_EQ(reference.rgba[static_cast<std::size_t>((y * width + x) * 4 + c)],
                      rgb[static_cast<std::size_t>((source * width + x) * 3 + c)]);
          }
        }
      }
    }
  }
}

// The stored blocks of a written file's image data: their lengths and what
// the trailing Adler-32 says.
struct StoredLayout {
  std::vector<std::size_t> blocks;
  std::uint32_t adler = 0;
};

StoredLayout storedLayout(const Bytes& file) {
  StoredLayout layout;
  // Skips the eight-byte signature, then steps over each chunk's length, type, data and CRC, 12 +
  // length bytes in all.
  std::size_t at = 8;
  while (at + 8 <= file.size()) {
    const std::size_t length = be32(&file[at]);
    if (std::string(file.begin() + static_cast<std::ptrdiff_t>(at + 4), file.begin() + static_cast<std::ptrdiff_t>(at + 8)) == "IDAT") {
      const std::uint8_t* stream = &file[at + 8];
      // Position 2 skips the two-byte zlib header. Each stored block then has a header byte whose
      // low bit marks the last block, a little-endian 16-bit length at pos + 1, its two-byte
      // complement, and that many data bytes, hence 5 + block.
      std::size_t pos = 2;
      for (;;) {
        const std::size_t block = le16(stream + pos + 1);
        layout.blocks.push_back(block);
        const bool last = stream[pos] & 1;
        pos += 5 + block;
        if (last) break;
      }
      // The four bytes after the last block are the stream's big-endian Adler-32.
      layout.adler = be32(stream + pos);
    }
    at += 12 + length;
  }
  return layout;
}

TEST(PngWriter, StoredBlockLayout) {
  test::TempDir dir;
  // A picture of height 0 yields a single empty stored block, and the Adler-32 of no data is 1.
  ASSERT_TRUE(writePng(dir / "empty.png", {}, 5, 0, false));
  StoredLayout empty = storedLayout(test::readBytes(dir / "empty.png"));
  EXPECT_EQ(empty.blocks, std::vector<std::size_t>{0});
  EXPECT_EQ(empty.adler, 1u);

  const Bytes rgb = test::randomBytes(333 * 70 * 3, 5);  // 70 rows of 1 + 999 bytes
  ASSERT_TRUE(writePng(dir / "big.png", rgb, 333, 70, false));
  StoredLayout big = storedLayout(test::readBytes(dir / "big.png"));
  // Each row is one filter byte plus 333 * 3 = 999 samples, so 70 rows make 70000 bytes: one full
  // 65535-byte block plus 4465 more.
  EXPECT_EQ(big.blocks, (std::vector<std::size_t>{65535, 4465}));
}

// Icons keep their alpha: RGBA files, across a stored block's end too.
TEST(PngWriter, RgbaReadBackWithItsAlpha) {
  test::TempDir dir;
  for (const auto& [width, height] : {std::pair{1, 1}, std::pair{256, 256}, std::pair{7, 3}}) {
    // 256 × 256 RGBA rows of 1 + 1024 bytes total 262400 bytes, more than four 65535-byte blocks,
    // so some rows cross block ends.
    const Bytes rgba = test::randomBytes(static_cast<std::size_t>(width * height * 4), static_cast<std::uint32_t>(height));
    ASSERT_TRUE(writePngRgba(dir / "icon.png", rgba, width, height));
    const Reference reference = readWithLibpng(dir / "icon.png");
    ASSERT_TRUE(reference.ok) << width << "x" << height;
    EXPECT_EQ(reference.rgba, rgba);
    EXPECT_EQ(readPng(dir / "icon.png").pixels, rgba);
  }
}

TEST(PngWriter, RefusesTooFewBytesAndUnwritablePlaces) {
  test::TempDir dir;
  // A 2 × 2 RGB picture needs 12 bytes and an RGBA one 16; one byte fewer is refused, as is a file
  // in a directory that does not exist.
  EXPECT_FALSE(writePng(dir / "a.png", Bytes(11), 2, 2, false));
  EXPECT_FALSE(writePng(dir / "missing" / "a.png", Bytes(12), 2, 2, false));
  EXPECT_FALSE(writePngRgba(dir / "a.png", Bytes(15), 2, 2));
}

TEST(PngReader, PaletteTransparencyAndStrayIndices) {
  // Three palette entries, tRNS for the first two only; index 7 lies
  // beyond the palette.
  const Bytes raw{0, 0, 1, 2, 7};
  // Ten PLTE bytes give three whole entries plus a stray byte. tRNS sets alpha 0 and 128 for
  // entries 0 and 1, entry 2 stays opaque, and index 7 comes out as opaque black.
  const Bytes file = pngFile(ihdr(4, 1, 8, 3), {{"PLTE", {10, 20, 30, 40, 50, 60, 70, 80, 90, 1}},
                                                {"tRNS", {0, 128}},
                                                {"IDAT", zlibPacked(raw)}});
  const PngImage image = decodePng(file);
  ASSERT_TRUE(image.valid);
  EXPECT_EQ(image.pixels, (Bytes{10, 20, 30, 0, 40, 50, 60, 128, 70, 80, 90, 255, 0, 0, 0, 255}));
}

TEST(PngReader, ChunkWalk) {
  // Each row is a filter byte of 0 followed by two samples, and grey g becomes (g, g, g, 255).
  const Bytes grey{0, 9, 8, 0, 7, 6};  // two rows of two grey pixels
  const Bytes expected{9, 9, 9, 255, 8, 8, 8, 255, 7, 7, 7, 255, 6, 6, 6, 255};
  // IEND missing, chunks ending exactly at the end of the file.
  EXPECT_EQ(decodePng(pngFile(ihdr(2, 2, 8, 0), {{"IDAT", zlibPacked(grey)}}, false)).pixels, expected);
  // The image data split over two IDAT chunks with another chunk between them.
  const Bytes packed = zlibPacked(grey);
  // Splits the zlib stream after three bytes, so its header and first byte lie in one IDAT and the
  // rest in the next.
  const Bytes head(packed.begin(), packed.begin() + 3);
  const Bytes tail(packed.begin() + 3, packed.end());
  EXPECT_EQ(decodePng(pngFile(ihdr(2, 2, 8, 0), {{"IDAT", head}, {"tEXt", {'a', 0, 'b'}}, {"IDAT", tail}})).pixels,
            expected);
  // Nothing after IEND is looked at.
  Bytes withTrailer = pngFile(ihdr(2, 2, 8, 0), {{"IDAT", packed}});
  withTrailer.insert(withTrailer.end(), {0xff, 0xff, 0xff, 0xff, 'J', 'U', 'N', 'K'});
  EXPECT_TRUE(decodePng(withTrailer).valid);
  // Image data running on past the picture is cut at its size (libpng
  // warns and reads the picture too).
  Bytes longer = grey;
  longer.insert(longer.end(), 50, 1);
  EXPECT_EQ(decodePng(pngFile(ihdr(2, 2, 8, 0), {{"IDAT", zlibPacked(longer)}})).pixels, expected);
}

TEST(PngReader, RefusesWhatItCannotRead) {
  const Bytes grey{0, 9, 8, 0, 7, 6};
  const Bytes good = pngFile(ihdr(2, 2, 8, 0), {{"IDAT", zlibPacked(grey)}});
  ASSERT_TRUE(decodePng(good).valid);
  Bytes cutChunk = good;
  // IEND takes 12 bytes, so cutting 14 also removes the last two bytes of the IDAT's CRC.
  cutChunk.resize(cutChunk.size() - 14);  // IEND gone and the IDAT's CRC cut
  Bytes badSignature = good;
  badSignature[1] = 'p';
  Bytes shortHeader = good;
  // Byte 11 is the low byte of the IHDR length field, so the length reads 12 instead of 13.
  shortHeader[11] = 12;  // IHDR length 12
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"bad signature", badSignature},
      {"chunk past the end", cutChunk},
      {"IHDR of 12 bytes", shortHeader},
      {"no IHDR", [] { Bytes f{0x89, 'P', 'N', 'G', 0x0d, 0x0a, 0x1a, 0x0a}; appendChunk(f, "IDAT", zlibPacked({0, 1})); return f; }()},
      {"no IDAT", pngFile(ihdr(2, 2, 8, 0), {})},
      {"16-bit", pngFile(ihdr(2, 2, 16, 0), {{"IDAT", zlibPacked(Bytes(10, 0))}})},
      {"grey of 4 bits", pngFile(ihdr(2, 2, 4, 0), {{"IDAT", zlibPacked(Bytes(4, 0))}})},
      {"interlaced", pngFile(ihdr(2, 2, 8, 0, 1), {{"IDAT", zlibPacked(grey)}})},
      {"colour type 5", pngFile(ihdr(2, 2, 8, 5), {{"IDAT", zlibPacked(grey)}})},
      {"width 0", pngFile(ihdr(0, 2, 8, 0), {{"IDAT", zlibPacked({0, 0})}})},
      {"width 2^31", pngFile(ihdr(0x80000000u, 1, 8, 0), {{"IDAT", zlibPacked({0})}})},
      {"larger than a texture", pngFile(ihdr(20000, 1, 8, 0), {{"IDAT", zlibPacked(Bytes(20001, 0))}})},
      {"filter type 5", pngFile(ihdr(2, 2, 8, 0), {{"IDAT", zlibPacked({5, 9, 8, 0, 7, 6})}})},
      {"image data one byte short", pngFile(ihdr(2, 2, 8, 0), {{"IDAT", zlibPacked({0, 9, 8, 0, 7})}})},
      {"not a zlib stream", pngFile(ihdr(2, 2, 8, 0), {{"IDAT", {0x77, 0x9c, 1, 2, 3}}})},
  };
  // Every case must be refused, and any case that decodes fails under its own name.
  for (const auto& c : cases) EXPECT_FALSE(decodePng(c.file).valid) << c.what;
  // A path that cannot be opened gives an invalid image.
  EXPECT_FALSE(readPng("/nonexistent/picture.png").valid);
}

}  // namespace
}  // namespace lumen
