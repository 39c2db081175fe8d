/*
 * Checks that Program refuses malformed or too-short table programs, copies the code and data
 * segments out of the load image, adds the load segment 0x0810 to each relocated word, and maps
 * far segment:offset addresses onto either the live data segment or the image. Inputs come from
 * TableBuilder, sometimes with header fields patched afterwards. loadError turns the constructor's
 * outcome into a string, so each refusal is checked by its message.
 */
#include "engine/program.h"

#include <gtest/gtest.h>

#include "base/bytes.h"
#include "base/data_error.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::TableBuilder;

// Returns the message of the DataError the constructor throws, or "" when loading succeeds; other
// exception types propagate and fail the test.
std::string loadError(const std::vector<std::uint8_t>& file, int table = 0) {
  try {
    Program program(file, table);
  } catch (const DataError& e) {
    return e.what();
  }
  return "";
}

TEST(ProgramTest, RefusesFilesThatAreNotTablePrograms) {
  // The first file has the "MZ" signature but only 511 bytes. The second reaches 512 bytes but
  // starts "ZZ". Both are refused.
  std::vector<std::uint8_t> file(511, 0);
  file[0] = 'M';
  file[1] = 'Z';
  EXPECT_EQ(loadError(file), "not a table program");
  file.resize(512);
  file[0] = 'Z';
  EXPECT_EQ(loadError(file), "not a table program");

  // A header size or relocation table reaching past the file.
  auto header = TableBuilder(0, 1024).build();
  // Header offset 8 is the MZ header size in 16-byte paragraphs. 0x1000 paragraphs is 64 KB, far
  // past a file that holds a 1024-byte image.
  putLe16(&header[8], 0x1000);
  EXPECT_EQ(loadError(header), "not a table program");
  header = TableBuilder(0, 1024).build();
  // Header offset 6 is the MZ relocation count. 1000 entries of 4 bytes need 4000 bytes.
  putLe16(&header[6], 1000);
  EXPECT_EQ(loadError(header), "not a table program");
}

TEST(ProgramTest, RefusesAnImageThatDoesNotReachTheDataParagraph) {
  // Carnival's data starts at byte 0x19B50 of the image; with the 64 KB of
  // zeros after the image, 39760 image bytes are the least that reach it.
  EXPECT_EQ(loadError(TableBuilder(0, 39760).build()), "table program too short");
  // One more image byte makes 39761 + 65536 = 105297 bytes, past 0x19B50 = 105296, so the data
  // paragraph's first byte exists and loading succeeds with no error.
  EXPECT_EQ(loadError(TableBuilder(0, 39761).build()), "");
}

TEST(ProgramTest, CopiesTheSegmentsAndRelocatesSegmentWords) {
  TableBuilder b(1);
  b.dataWord(0x0010, 0x1234).code(0x0005, 0x77);
  // relocation(offset, segment) marks the words at image paragraphs 0x40 and 0x41, whose bytes are
  // set here little-endian.
  b.farByte(0x0040, 0, 0x00).farByte(0x0040, 1, 0xF8);  // F800 + 0810 wraps to 0010
  b.farByte(0x0041, 0, 0x34).farByte(0x0041, 1, 0x12);
  b.relocation(0, 0x0040).relocation(0, 0x0041);
  // An entry whose word's second byte lies past the image and its zero tail
  // is skipped.
  const std::size_t imageBytes = TableBuilder::defaultImageBytes + 65536;
  // This entry points at the last byte of the image and its zero tail, so its word would need one
  // byte past the end.
  b.relocation(static_cast<std::uint16_t>((imageBytes - 1) % 16), static_cast<std::uint16_t>((imageBytes - 1) / 16));
  Program program(b.build(), 5);  // table index is taken AND 3
  // 5 & 3 = 1.
  EXPECT_EQ(program.tableIndex(), 1);
  // Table 0's data paragraph is 0x19B5 (see the next test), so the paragraph depends on the table
  // index.
  EXPECT_EQ(program.dataParagraph(), 0x18CF);
  EXPECT_EQ(program.dataWord(0x0010), 0x1234);
  EXPECT_EQ(program.codeByte(0x0005), 0x77);
  // Relocated words are read back through image paragraph 0x40 plus the load segment 0x0810. Here
  // 0xF800 + 0x0810 = 0x10010, which is kept to 16 bits.
  EXPECT_EQ(program.farWord(0x0810 + 0x40, 0), 0x0010);
  // 0x1234 + 0x0810 = 0x1A44.
  EXPECT_EQ(program.farWord(0x0810 + 0x41, 0), 0x1A44);
  // The last loaded byte is still zero, so the out-of-range entry was not applied.
  EXPECT_EQ(program.loadImage().back(), 0);
}

TEST(ProgramTest, FarBytesReachTheLiveDataSegmentAndTheImage) {
  TableBuilder b(0);
  b.data(5, 0x11).code(5, 0x22);
  Program program(b.build(), 0);
  const std::uint16_t dataSegmentValue = 0x0810 + 0x19B5;
  // Both calls give the same address, so far accesses through this segment value read and write
  // the live data segment itself.
  EXPECT_EQ(&program.farByte(dataSegmentValue, 5), &program.dataByte(5));
  program.dataByte(5) = 0x33;
  EXPECT_EQ(program.farByte(dataSegmentValue, 5), 0x33);
  // The code segment's value reaches the image, not the code copy.
  EXPECT_EQ(&program.farByte(Program::codeSegmentValue, 5), &program.loadImage()[0x105]);
  program.farByte(Program::codeSegmentValue, 5) = 0x44;
  // Writing through the code segment value changed the image only; codeByte still reads the
  // separate code copy.
  EXPECT_EQ(program.codeByte(5), 0x22);
  // Addresses past the image wrap to its start.
  const std::size_t length = program.loadImage().size();
  // Segment 0x0810 + length / 16 with offset length % 16 is the linear address one past the image,
  // which wraps to image byte 0.
  EXPECT_EQ(&program.farByte(static_cast<std::uint16_t>(0x0810 + length / 16), static_cast<std::uint16_t>(length % 16)),
            &program.loadImage()[0]);
}

TEST(ProgramTest, RunsOfFarBytesReachWhatFarByteReaches) {
  Program program(TableBuilder(0).build(), 0);
  // The image's copy of the data segment differs from the live one.
  for (std::size_t i = 0; i < program.loadImage().size(); ++i) program.loadImage()[i] = static_cast<std::uint8_t>(i * 7);
  for (std::size_t i = 0; i < 65536; ++i) program.dataSegment()[i] = static_cast<std::uint8_t>(i * 3 + 1);
  const std::uint16_t imageEnd = static_cast<std::uint16_t>(0x0810 + program.loadImage().size() / 16 - 1);
  struct Run {
    const char* crossing;
    std::uint16_t segment, offset;
    std::size_t count;
  };
  // The first run starts at linear 0x19B40 and crosses the data start 0x19B50. The second starts
  // 0x10000 later and crosses the data segment's end at 0x29B50. The third wraps its offset from
  // 0xFFFF to 0. The fourth starts in the image's last paragraph.
  for (const Run& run : {Run{"into the data segment", 0x0810 + 0x19B0, 0x40, 0x30},
                         Run{"out of the data segment", 0x0810 + 0x29B0, 0x40, 0x30},
                         Run{"the offset's wrap", 0x0810 + 0x0100, 0xFFF0, 0x20},
                         Run{"the image's end", imageEnd, 0x08, 0x10},
                         Run{"a whole segment and more", 0x0810 + 0x1000, 0x0100, 0x10010}}) {
    std::vector<std::uint8_t> bytes(run.count);
    program.readFar(run.segment, run.offset, bytes);
    std::vector<std::uint8_t> expected;
    for (std::size_t i = 0; i < run.count; ++i) {
      // The offset is cut to 16 bits here, as readFar's runs must wrap within the segment.
      expected.push_back(program.farByte(run.segment, static_cast<std::uint16_t>(run.offset + i)));
    }
    EXPECT_EQ(bytes, expected) << run.crossing;
    // Complementing every byte makes each written value differ from the one already there, so a
    // write that lands elsewhere shows up.
    for (std::uint8_t& b : bytes) b = static_cast<std::uint8_t>(~b);
    program.writeFar(run.segment, run.offset, bytes);
    for (std::size_t i = 0; i < run.count; ++i) {
      ASSERT_EQ(program.farByte(run.segment, static_cast<std::uint16_t>(run.offset + i)), bytes[i]) << run.crossing << " " << i;
    }
  }
}

TEST(ProgramTest, WordsWrapAtTheEndOfASegment) {
  Program program(TableBuilder(0).build(), 0);
  // The low byte 0xEF goes to 0xFFFF and the high byte 0xBE wraps to offset 0.
  program.setDataWord(0xFFFF, 0xBEEF);
  EXPECT_EQ(program.dataByte(0xFFFF), 0xEF);
  EXPECT_EQ(program.dataByte(0x0000), 0xBE);
  EXPECT_EQ(program.dataWord(0xFFFF), 0xBEEF);
  // The code segment wraps the same way: the high byte 0x12 lands at offset 0.
  program.setCodeWord(0xFFFF, 0x1234);
  EXPECT_EQ(program.codeByte(0), 0x12);
}

}  // namespace
}  // namespace lumen
