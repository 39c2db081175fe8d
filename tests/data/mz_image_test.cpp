#include "data/mz_image.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/data_error.h"
#include "support/test_support.h"

namespace lumen {
namespace {

// An MZ file written field by field: header of `headerParagraphs`, the
// relocation table at 28, then the image.
struct MzBuilder {
  std::uint16_t headerParagraphs = 2;
  std::uint16_t cs = 0, ip = 0;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations;  // offset, segment
  std::vector<std::uint8_t> image;
  std::optional<std::uint16_t> pages, lastPage;  // declared size; default: the real size

  void word(std::size_t at, std::uint16_t value) {
    if (image.size() < at + 2) image.resize(at + 2);
    putLe16(image.data() + at, value);
  }

  Bytes build() const {
    Bytes file(std::max<std::size_t>(std::size_t{headerParagraphs} * 16, 28), 0);
    file[0] = 'M';
    file[1] = 'Z';
    const std::size_t total = file.size() + image.size();
    putLe16(&file[2], lastPage ? *lastPage : static_cast<std::uint16_t>(total % 512));
    putLe16(&file[4], pages ? *pages : static_cast<std::uint16_t>((total + 511) / 512));
    putLe16(&file[6], static_cast<std::uint16_t>(relocations.size()));
    putLe16(&file[8], headerParagraphs);
    putLe16(&file[20], ip);
    putLe16(&file[22], cs);
    putLe16(&file[24], 28);
    for (std::size_t i = 0; i < relocations.size() && 28 + 4 * i + 4 <= file.size(); ++i) {
      putLe16(&file[28 + 4 * i], relocations[i].first);
      putLe16(&file[30 + 4 * i], relocations[i].second);
    }
    file.insert(file.end(), image.begin(), image.end());
    return file;
  }
};

std::vector<std::uint16_t> segmentValues(const MzImage& mz) {
  std::vector<std::uint16_t> values;
  for (const MzSegment& s : mz.segments()) values.push_back(s.value);
  return values;
}

std::string errorOf(const Bytes& file) {
  try {
    MzImage mz(file, "T.PRG");
  } catch (const DataError& error) {
    return error.what();
  }
  return "";
}

TEST(MzImage, SegmentsFromRelocatedWords) {
  MzBuilder b;
  b.headerParagraphs = 4;
  b.cs = 0x10;
  b.image.resize(0x400);
  b.word(0x02, 0x20);                       // a far call's segment
  b.word(0x106, 0x30);                      // a segment load
  b.word(0x10, 0x7000);                     // a segment far past the image: dropped
  b.relocations = {{0x02, 0}, {0x06, 0x10}, {0x10, 0}, {0x0, 0x5000}};  // the last points outside: ignored
  MzImage mz(b.build(), "T.PRG");
  ASSERT_EQ(segmentValues(mz), (std::vector<std::uint16_t>{0x10, 0x20, 0x30}));
  EXPECT_EQ(mz.segments()[0].offset, 0x100u);
  EXPECT_EQ(mz.segments()[0].size, 0x100u);
  EXPECT_EQ(mz.segments()[2].size, 0x100u);  // the last one runs to the image's end
  EXPECT_EQ(mz.imageSize(), 0x400u);
  EXPECT_EQ(mz.segmentBytes(0x20).size(), 0x100u);
  EXPECT_EQ(mz.farPointer(0x20, 0x10).size(), 0x400u - 0x210u);
  EXPECT_EQ(mz.farPointer(0x40, 0).size(), 0u);  // exactly at the end
  EXPECT_THROW(mz.farPointer(0x40, 1), DataError);
  try {
    mz.segmentBytes(0x11);
  } catch (const DataError& error) {
    EXPECT_STREQ(error.what(), "T.PRG: unknown segment");
  }
}

TEST(MzImage, DeclaredSizeAndHeaderChecks) {
  MzBuilder b;
  b.image.resize(1000);
  // A last-page count of 0 counts the last page as full: 2 pages = 1024 bytes, header 32.
  b.pages = 2;
  b.lastPage = 0;
  EXPECT_EQ(MzImage(b.build(), "T").imageSize(), 1024u - 32u);
  // The file's tail past the declared size is not part of the image.
  b.lastPage = 100;
  EXPECT_EQ(MzImage(b.build(), "T").imageSize(), 512u + 100u - 32u);
  // A shorter file than declared is taken as it is.
  b.pages = 40;
  b.lastPage = 0;
  EXPECT_EQ(MzImage(b.build(), "T").imageSize(), 1000u);

  const struct {
    std::uint16_t pages, lastPage, headerParagraphs;
    const char* error;
  } cases[] = {
      {1, 20, 2, "T.PRG: corrupt MZ header"},  // the program ends inside the header
      {0, 0, 2, "T.PRG: corrupt MZ header"},
      {0, 100, 2, "T.PRG: corrupt MZ header"},  // no pages but a partial last one
      {1, 0, 0, ""},                             // a header of 0 paragraphs is odd but readable
  };
  for (const auto& c : cases) {
    MzBuilder bad;
    bad.image.resize(600);
    bad.pages = c.pages;
    bad.lastPage = c.lastPage;
    bad.headerParagraphs = c.headerParagraphs;
    EXPECT_EQ(errorOf(bad.build()), c.error) << c.pages << " " << c.lastPage;
  }
  EXPECT_EQ(errorOf(Bytes{'M', 'Z', 0, 0}), "T.PRG: not an MZ executable");
  Bytes notMz = MzBuilder().build();
  notMz[0] = 'Z';
  EXPECT_EQ(errorOf(notMz), "T.PRG: not an MZ executable");
}

TEST(MzImage, RelocationTableStopsAtTheHeaderEnd) {
  MzBuilder b;
  b.headerParagraphs = 2;  // room for one entry after offset 28
  b.image.resize(0x300);
  b.word(0x00, 0x10);
  b.word(0x04, 0x20);
  b.relocations = {{0x00, 0}};
  Bytes file = b.build();
  putLe16(&file[6], 3);  // three entries claimed; only the first lies inside the header
  MzImage mz(file, "T");
  EXPECT_EQ(segmentValues(mz), (std::vector<std::uint16_t>{0x00, 0x10}));
}

// A program assembled by nasm (tests/data/fixtures/far_calls.asm), with
// relocations for a segment load, a far call and a segment constant. The
// assembled file is kept beside its source; where nasm runs it is assembled
// again and must come out the same.
TEST(MzImage, ReadsAProgramMadeByAnAssembler) {
  const std::filesystem::path fixtures = test::sourceDir() / "tests/data/fixtures";
  if (test::runCommand("nasm -v >/dev/null 2>&1") == 0) {
    test::TempDir dir;
    ASSERT_EQ(test::runCommand("nasm -f bin -o " + test::shellQuote((dir / "p.exe").string()) + " " +
                               test::shellQuote((fixtures / "far_calls.asm").string())),
              0);
    EXPECT_EQ(test::readBytes(dir / "p.exe"), test::readBytes(fixtures / "far_calls.exe"));
  }
  MzImage mz(fixtures / "far_calls.exe");
  EXPECT_EQ(mz.entryCs(), 0);
  EXPECT_EQ(segmentValues(mz), (std::vector<std::uint16_t>{0, 1, 2}));
  const auto data = mz.segmentBytes(2);
  EXPECT_EQ(std::string(data.begin(), data.begin() + 12), "hello, table");
  EXPECT_EQ(mz.segmentBytes(1)[0], 0xBB);  // mov bx, imm16
  EXPECT_EQ(mz.segmentBytes(0)[5], 0x9A);  // call far
}

// A real program without relocations and with data after its image.
TEST(MzImage, ReadsLoadlin) {
  test::TempDir dir;
  const auto gz = test::testDataDir() / "usr/lib/loadlin/loadlin.exe.gz";
  ASSERT_EQ(test::runCommand("zcat " + test::shellQuote(gz.string()) + " > " +
                             test::shellQuote((dir / "loadlin.exe").string())),
            0);
  MzImage mz(dir / "loadlin.exe");
  EXPECT_EQ(mz.imageSize(), 41274u);  // 82 pages, 314 in the last, 512 bytes of header; the file is 61952
  EXPECT_EQ(mz.entryCs(), 0);
  EXPECT_EQ(mz.entryIp(), 0x6A18);
  ASSERT_EQ(mz.segments().size(), 1u);
  EXPECT_EQ(mz.segments()[0].size, 41274u);
}

TEST(MzImage, UnreadableFileIsNamed) {
  try {
    MzImage mz(std::filesystem::path("/nonexistent/T.PRG"));
    FAIL();
  } catch (const DataError& error) {
    EXPECT_STREQ(error.what(), "cannot read /nonexistent/T.PRG");
  }
}

}  // namespace
}  // namespace lumen
