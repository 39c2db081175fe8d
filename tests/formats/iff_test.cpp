/*
 * Checks the IFF picture decoder against two outside tools and against hand-built forms. Real
 * DeluxePaint files and files written by ppmtoilbm are decoded with decodeIff. Each picture is
 * expanded to RGB through its own colour map by coloured, then compared pixel by pixel with the
 * PPM that ilbmtoppm or ffmpeg prints for the same file, as read back by parsePpm. Forms assembled
 * with the form, bmhd and packing helpers pin down header fields, short bodies, chunk limits and
 * refusals. Further tests cover ByteRun1 unpacking on its own and the search for forms embedded in
 * a larger block of bytes.
 */
#include "data/iff.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "base/bytes.h"
#include "support/test_support.h"
#include "tools/builders/iff_builder.h"

namespace lumen {
namespace {

// A decoded PPM: the width and height from its header and the raw samples after it, three bytes
// per pixel for P6.
struct Rgb {
  int width = 0;
  int height = 0;
  Bytes pixels;
};

// A binary PPM (P6, maxval 255) as netpbm and ffmpeg write it.
Rgb parsePpm(const std::string& text) {
  Rgb image;
  // Starts past the two-character magic number. The three numbers read are width, height and
  // maxval, so for "P6\n37 23\n255\n" fields becomes 37, 23 and 255.
  std::size_t at = 2;
  int fields[3]{};
  for (int& field : fields) {
    while (at < text.size() && std::isspace(static_cast<unsigned char>(text[at]))) ++at;
    std::size_t used = 0;
    // stoi reports through used how many characters it consumed, and that count moves at past the
    // number.
    field = std::stoi(text.substr(at), &used);
    at += used;
  }
  // Skips the single whitespace byte after maxval; everything after it is sample data.
  ++at;
  image.width = fields[0];
  image.height = fields[1];
  image.pixels.assign(text.begin() + static_cast<std::ptrdiff_t>(at), text.end());
  return image;
}

// The picture in colours, through its own colour map.
Bytes coloured(const IffPicture& picture) {
  Bytes rgb;
  for (std::uint8_t index : picture.pixels) {
    // Indices at or past the map's end give black (three zero bytes), so the output always has
    // exactly three bytes per pixel.
    const auto colour = index < picture.colourMap.size() ? picture.colourMap[index] : std::array<std::uint8_t, 3>{};
    rgb.insert(rgb.end(), colour.begin(), colour.end());
  }
  return rgb;
}

using test::bmhd;
using test::form;
using test::packByteRun1;
using test::packRows;

std::string ffmpegRgb(const std::filesystem::path& file) {
  std::string out;
  // Uses ffmpeg's iff demuxer and pipes the picture out as one rgb24 PPM on standard output. A
  // nonzero exit fails the test, but the captured text is still returned.
  EXPECT_EQ(test::runCommand("ffmpeg -v error -f iff -i " + test::shellQuote(file.string()) +
                             " -f image2pipe -c:v ppm -pix_fmt rgb24 -", &out), 0) << file;
  return out;
}

std::string ilbmtoppm(const std::filesystem::path& file) {
  std::string out;
  // Standard error is discarded so that only the PPM lands in out.
  EXPECT_EQ(test::runCommand("ilbmtoppm " + test::shellQuote(file.string()) + " 2>/dev/null", &out), 0) << file;
  return out;
}

// Pixels whose index lies past the colour map are left out: the two
// references disagree there (some sprites use indices past their short maps).
void expectSameAs(const IffPicture& picture, const std::string& ppm, const std::string& what) {
  const Rgb reference = parsePpm(ppm);
  ASSERT_EQ(picture.width, reference.width) << what;
  ASSERT_EQ(picture.height, reference.height) << what;
  const Bytes ours = coloured(picture);
  // ours holds three bytes per decoded pixel, so equal sizes confirm the reference carries width ×
  // height pixels.
  ASSERT_EQ(ours.size(), reference.pixels.size()) << what;
  for (std::size_t i = 0; i < picture.pixels.size(); ++i) {
    if (picture.pixels[i] >= picture.colourMap.size()) continue;
    // Compares the three bytes of pixel i, found at offset i * 3 in both buffers.
    ASSERT_TRUE(std::equal(&ours[i * 3], &ours[i * 3 + 3], &reference.pixels[i * 3])) << what << " pixel " << i;
  }
}

TEST(IffAgainstReferences, DeluxePaintPictures) {
  std::vector<std::filesystem::path> files;
  // Collects every .lbm and .ilbm file from the two folders under the test data directory.
  for (const char* folder : {"usr/lib/games/xscavenger", "usr/share/rockdodger/images"}) {
    for (const auto& entry : std::filesystem::directory_iterator(test::testDataDir() / folder)) {
      const auto extension = entry.path().extension();
      if (extension == ".lbm" || extension == ".ilbm") files.push_back(entry.path());
    }
  }
  // At least 20 pictures must be found, so a missing or moved data set cannot pass silently.
  ASSERT_GE(files.size(), 20u);
  for (const auto& file : files) {
    const IffPicture picture = decodeIff(test::readBytes(file));
    ASSERT_TRUE(picture.valid) << file;
    // These are planar ILBM files, not chunky PBM ones.
    EXPECT_FALSE(picture.chunky);
    expectSameAs(picture, ilbmtoppm(file), file.string() + " (ilbmtoppm)");
    expectSameAs(picture, ffmpegRgb(file), file.string() + " (ffmpeg)");
  }
  // badguy.lbm is also checked for its colour-cycling data: 16 CRNG ranges, 8 planes and a full
  // 256-entry map.
  const IffPicture cycling = decodeIff(test::readBytes(test::testDataDir() / "usr/lib/games/xscavenger/badguy.lbm"));
  EXPECT_EQ(cycling.colourRanges.size(), 16u);
  EXPECT_EQ(cycling.planeCount, 8);
  EXPECT_EQ(cycling.colourMap.size(), 256u);
}

TEST(IffAgainstReferences, PicturesMadeByPpmtoilbm) {
  test::TempDir dir;
  // 37 x 23 (an odd width: plane rows are padded to 16 pixels), 12 colours
  // in blocks and noise, so that both repeats and literal runs occur.
  const int width = 37;
  const int height = 23;
  // Noise seeded with 11, one byte per pixel, picks the colours for rows 10 and below.
  const Bytes noise = test::randomBytes(width * height, 11);
  std::string ppm = "P6\n37 23\n255\n";
  std::string mask = "P1\n37 23\n";
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      // The top 10 rows repeat each colour over four columns (x = 9 gives 9 / 4 % 12 = 2), so the
      // packer finds repeats. Lower rows take noise modulo 12, which gives literal runs.
      const int colour = y < 10 ? x / 4 % 12 : noise[static_cast<std::size_t>(y * width + x)] % 12;
      // Colour c becomes (c * 20, 255 - c * 20, c * 7). For c = 2 that is (40, 215, 14), and all
      // twelve colours stay distinct.
      ppm += static_cast<char>(colour * 20);
      ppm += static_cast<char>(255 - colour * 20);
      ppm += static_cast<char>(colour * 7);
      // The mask holds 0 wherever x + y is a multiple of three and 1 elsewhere, written as ASCII
      // P1.
      mask += (x + y) % 3 ? "1 " : "0 ";
    }
  }
  test::writeBytes(dir / "in.ppm", Bytes(ppm.begin(), ppm.end()));
  test::writeBytes(dir / "mask.pbm", Bytes(mask.begin(), mask.end()));
  const Rgb original = parsePpm(ppm);
  const std::string in = test::shellQuote((dir / "in.ppm").string());
  const std::string maskFile = test::shellQuote((dir / "mask.pbm").string());
  const struct {
    const char* options;
    int compression;
    int masking;
  } variants[] = {{"", 1, 0}, {"-nocompress", 0, 0}, {"-maskfile ", 1, 1}};
  for (const auto& variant : variants) {
    std::string options = variant.options;
    if (variant.masking) options += maskFile;
    const auto out = dir / "out.ilbm";
    // Each variant overwrites the same out.ilbm.
    ASSERT_EQ(test::runCommand("ppmtoilbm " + options + " " + in + " > " + test::shellQuote(out.string()) + " 2>/dev/null"), 0);
    const Bytes bytes = test::readBytes(out);
    // Bytes 29 and 30 are read below, so the file must reach at least that far.
    ASSERT_GT(bytes.size(), 48u);
    // With BMHD as the form's first chunk, its data starts at byte 20 (a 12-byte FORM header plus
    // an 8-byte chunk header); masking and compression sit 9 and 10 bytes into it.
    EXPECT_EQ(bytes[30], variant.compression) << options;  // BMHD compression as the tool wrote it
    EXPECT_EQ(bytes[29], variant.masking) << options;
    const IffPicture picture = decodeIff(bytes);
    ASSERT_TRUE(picture.valid) << options;
    EXPECT_EQ(picture.masking, variant.masking);
    ASSERT_EQ(picture.width, width);
    ASSERT_EQ(picture.height, height);
    // Decoding must give back the original colours exactly, not merely agree with ffmpeg.
    EXPECT_EQ(coloured(picture), original.pixels) << options;
    expectSameAs(picture, ffmpegRgb(out), options + " (ffmpeg)");
  }
}

// A chunky picture of the given size whose pixel at (x, y) is x * 3 + y * 7.
Bytes chunkyBody(int width, int height) {
  // Rows are padded to an even byte count: width 31 gives a stride of 32, while width 6 stays 6.
  const int stride = (width + 1) & ~1;
  Bytes rows(static_cast<std::size_t>(stride * height), 0xee);  // the pad byte of odd widths is never shown
  for (int y = 0; y < height; ++y) {
    // The uint8_t cast wraps modulo 256. For 31 × 9 the largest value is 30 * 3 + 8 * 7 = 146, so
    // nothing wraps there.
    for (int x = 0; x < width; ++x) rows[static_cast<std::size_t>(y * stride + x)] = static_cast<std::uint8_t>(x * 3 + y * 7);
  }
  return rows;
}

Bytes greyMap() {
  Bytes map;
  // Entry i is (i, i, 255 - i), giving 256 distinct three-byte entries.
  for (int i = 0; i < 256; ++i) map.insert(map.end(), {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(255 - i)});
  return map;
}

TEST(IffAgainstReferences, ChunkyPicturesAgainstFfmpeg) {
  test::TempDir dir;
  for (int compression : {0, 1}) {
    const Bytes rows = chunkyBody(31, 9);
    // A PBM form with 8 planes and no masking. Compression 1 hands the padded rows and their
    // 32-byte stride to packRows, while compression 0 stores the padded rows unchanged.
    const Bytes file = form("PBM ", {{"BMHD", bmhd(31, 9, 8, 0, compression)},
                                     {"CMAP", greyMap()},
                                     {"BODY", compression ? packRows(rows, 32) : rows}});
    const IffPicture picture = decodeIff(file);
    ASSERT_TRUE(picture.valid);
    EXPECT_TRUE(picture.chunky);
    for (int y = 0; y < 9; ++y) {
      // Pixels come back without the pad byte, so row y starts at y * 31, not y * 32.
      for (int x = 0; x < 31; ++x) ASSERT_EQ(picture.pixels[static_cast<std::size_t>(y * 31 + x)], static_cast<std::uint8_t>(x * 3 + y * 7));
    }
    test::writeBytes(dir / "chunky.lbm", file);
    // ffmpeg reads the same bytes from a file, once per compression setting.
    expectSameAs(picture, ffmpegRgb(dir / "chunky.lbm"), "compression " + std::to_string(compression));
  }
}

TEST(IffReader, ShortChunkyBodies) {
  const Bytes rows = chunkyBody(6, 10);
  // Four whole rows (of six bytes) packed: the picture is four rows tall.
  const Bytes fourRows(rows.begin(), rows.begin() + 24);
  // A packed body that ends on a row boundary shrinks the picture to the rows it holds.
  IffPicture picture = decodeIff(form("PBM ", {{"BMHD", bmhd(6, 10, 8, 0, 1)}, {"BODY", packByteRun1(fourRows)}}));
  ASSERT_TRUE(picture.valid);
  EXPECT_EQ(picture.height, 4);
  EXPECT_EQ(picture.pixels, fourRows);
  // Four rows and a half: the header's height, the rest zeros.
  const Bytes partRows(rows.begin(), rows.begin() + 27);
  picture = decodeIff(form("PBM ", {{"BMHD", bmhd(6, 10, 8, 0, 1)}, {"BODY", packByteRun1(partRows)}}));
  ASSERT_TRUE(picture.valid);
  // 27 bytes are four rows and three pixels. The picture keeps height 10, and the remaining 33
  // pixels are zero, 60 bytes in all.
  EXPECT_EQ(picture.height, 10);
  Bytes padded = partRows;
  padded.resize(60, 0);
  EXPECT_EQ(picture.pixels, padded);
  // Stored (not packed) bodies keep the header's height.
  picture = decodeIff(form("PBM ", {{"BMHD", bmhd(6, 10, 8, 0, 0)}, {"BODY", fourRows}}));
  EXPECT_EQ(picture.height, 10);
  // A packed body of no rows at all is no picture.
  EXPECT_FALSE(decodeIff(form("PBM ", {{"BMHD", bmhd(6, 10, 8, 0, 1)}, {"BODY", {0x80}}})).valid);
}

TEST(IffReader, HeaderFieldsRangesAndChunkLimits) {
  // The CRNG bytes are two padding bytes, a rate of 0x0aaa, flags 1, and the low and high indices
  // 3 and 9, eight bytes in all; the second CRNG has only seven.
  Bytes crng{0, 0, 0x0a, 0xaa, 0, 1, 3, 9};
  // Width 8, height 1, two planes, masking 2, no compression and transparent colour 0x0105, of
  // which only 5 is expected back.
  const Bytes file = form("ILBM", {{"BMHD", bmhd(8, 1, 2, 2, 0, 0x0105)},
                                   {"CMAP", {1, 2, 3, 4, 5, 6, 7, 8}},  // two whole entries
                                   {"CRNG", crng},
                                   {"CRNG", {0, 0, 1, 2, 3, 4, 5}},     // too short: skipped
                                   {"ANNO", {'x'}},                     // odd size, padded
                                   {"BODY", {0xf0, 0, 0xcc, 0}}});
  // Each eight-pixel plane row takes two bytes, padded to 16 pixels. Pixel x takes bit 0 from
  // plane 0 and bit 1 from plane 1, so pixel 0 is 1 + 2 = 3, pixel 2 is 1, pixel 4 is 2 and pixel
  // 6 is 0.
  const IffPicture picture = decodeIff(file);
  ASSERT_TRUE(picture.valid);
  EXPECT_EQ(picture.planeCount, 2);
  EXPECT_EQ(picture.masking, 2);
  EXPECT_EQ(picture.transparent, 5);
  // Eight CMAP bytes make two whole three-byte entries; the last two bytes are dropped.
  ASSERT_EQ(picture.colourMap.size(), 2u);
  EXPECT_EQ(picture.colourMap[1], (std::array<std::uint8_t, 3>{4, 5, 6}));
  ASSERT_EQ(picture.colourRanges.size(), 1u);
  EXPECT_EQ(picture.colourRanges[0].rate, 0x0aaa);
  EXPECT_EQ(picture.colourRanges[0].flags, 1);
  EXPECT_EQ(picture.colourRanges[0].low, 3);
  EXPECT_EQ(picture.colourRanges[0].high, 9);
  // Plane 0 row 11110000, plane 1 row 11001100.
  EXPECT_EQ(picture.pixels, (Bytes{3, 3, 1, 1, 2, 2, 0, 0}));

  // No planes at all: every pixel is colour 0.
  const IffPicture blank = decodeIff(form("ILBM", {{"BMHD", bmhd(3, 2, 0, 0, 0)}, {"BODY", {}}}));
  ASSERT_TRUE(blank.valid);
  // A 3 × 2 picture with no planes gives six zero bytes from an empty body.
  EXPECT_EQ(blank.pixels, Bytes(6, 0));

  // A body chunk whose size runs past the end of the form is read up to it.
  Bytes cut = form("PBM ", {{"BMHD", bmhd(2, 2, 8, 0, 0)}, {"BODY", {1, 2, 3, 4}}});
  // The last eight bytes are the BODY's size field and its four data bytes (even, so unpadded), so
  // this declares a body size of 1000.
  putBe32(&cut[cut.size() - 8], 1000);
  const IffPicture partial = decodeIff(cut);
  ASSERT_TRUE(partial.valid);
  EXPECT_EQ(partial.pixels, (Bytes{1, 2, 3, 4}));
}

TEST(IffReader, RefusesUnusablePictures) {
  const Bytes body{0, 0, 0, 0};
  Bytes shortHeader = bmhd(2, 2, 1, 0, 0);
  // Nineteen bytes is one short of a complete BMHD.
  shortHeader.resize(19);
  const struct {
    const char* what;
    Bytes file;
  } cases[] = {
      {"empty", {}},
      {"not a FORM", [] { Bytes f = form("ILBM", {{"BMHD", bmhd(2, 2, 1, 0, 0)}}); f[0] = 'X'; return f; }()},
      {"an 8SVX form", form("8SVX", {{"BMHD", bmhd(2, 2, 1, 0, 0)}, {"BODY", body}})},
      {"only the form header", Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B'}},
      {"no BMHD", form("ILBM", {{"BODY", body}})},
      {"BMHD of 19 bytes", form("ILBM", {{"BMHD", shortHeader}, {"BODY", body}})},
      {"width 0", form("ILBM", {{"BMHD", bmhd(0, 2, 1, 0, 0)}, {"BODY", body}})},
      {"height 0", form("PBM ", {{"BMHD", bmhd(2, 0, 8, 0, 0)}, {"BODY", body}})},
      {"no BODY", form("ILBM", {{"BMHD", bmhd(2, 2, 1, 0, 0)}})},
      {"24 planes", form("ILBM", {{"BMHD", bmhd(2, 2, 24, 0, 0)}, {"BODY", body}})},
      {"65535 x 65535", form("ILBM", {{"BMHD", bmhd(65535, 65535, 1, 0, 1)}, {"BODY", body}})},
  };
  // Every case must be refused, and any case that decodes is reported under its own name.
  for (const auto& c : cases) EXPECT_FALSE(decodeIff(c.file).valid) << c.what;
}

TEST(ByteRun1, Rules) {
  // Control bytes 0 to 127 copy n + 1 literals. Bytes 0x81 to 0xff, read as signed n, repeat the
  // next byte 1 - n times (0xfe gives 3 copies, 0x81 gives 128), and 0x80 does nothing. Output
  // stops at size and is zero-filled up to it; a repeat with no byte after it writes nothing.
  const struct {
    const char* what;
    Bytes packed;
    std::size_t size;
    Bytes expected;
  } cases[] = {
      {"literal and repeat", {2, 'a', 'b', 'c', 0xfe, 'x'}, 6, {'a', 'b', 'c', 'x', 'x', 'x'}},
      {"128 is no operation", {0x80, 0, 'q', 0x80}, 1, {'q'}},
      {"repeat at the very end", {0, 'a', 0xfd}, 4, {'a', 0, 0, 0}},
      {"literal cut by the input", {5, 'a', 'b'}, 4, {'a', 'b', 0, 0}},
      {"output cut at the size", {0x81, 'z'}, 5, {'z', 'z', 'z', 'z', 'z'}},
      {"longest repeat", {0x81, 'z'}, 200, [] { Bytes b(128, 'z'); b.resize(200, 0); return b; }()},
      {"nothing", {}, 3, {0, 0, 0}},
  };
  for (const auto& c : cases) EXPECT_EQ(unpackByteRun1(c.packed, c.size), c.expected) << c.what;
}

TEST(FindIffPictures, InsideAProgram) {
  const Bytes first = form("ILBM", {{"BMHD", bmhd(8, 1, 1, 0, 0)}, {"BODY", {0xff, 0}}});
  const Bytes second = form("PBM ", {{"BMHD", bmhd(2, 1, 8, 0, 0)}, {"BODY", {1, 2}}});
  // 100 random bytes seeded with 1 come before the first form, so firstAt is 100.
  Bytes program = test::randomBytes(100, 1);
  const std::size_t firstAt = program.size();
  program.insert(program.end(), first.begin(), first.end());
  // A form whose size runs past the end of the block: skipped, and the
  // search goes on one byte later, finding the picture inside it.
  Bytes broken{'F', 'O', 'R', 'M', 0x7f, 0, 0, 0, 'P', 'B', 'M', ' '};
  program.insert(program.end(), broken.begin(), broken.end());
  const std::size_t secondAt = program.size();
  program.insert(program.end(), second.begin(), second.end());
  // A final 8SVX form, cut short, is not a picture type and must not be reported.
  program.insert(program.end(), {'F', 'O', 'R', 'M', 0, 0, 0, 4, '8', 'S', 'V', 'X', 0, 0, 0});
  EXPECT_EQ(findIffPictures(program),
            (std::vector<IffLocation>{{firstAt, first.size()}, {secondAt, second.size()}}));
  // Eleven bytes cannot hold the 12 bytes of FORM tag, size and type, so nothing is found.
  EXPECT_TRUE(findIffPictures(Bytes{'F', 'O', 'R', 'M', 0, 0, 0, 4, 'I', 'L', 'B'}).empty());
}

}  // namespace
}  // namespace lumen
