/*
 * Checks readZip and isSafeEntryName. Archives made by the zip program are read back and compared
 * file by file with what Info-ZIP's unzip extracts. Archives built by hand carry false sizes,
 * unknown methods, shared data, damaged headers and long comments. For each bad entry the reader
 * logs one error line to standard error and goes on with the rest, so the tests capture that
 * stream and compare it whole.
 */
#include "online/zip.h"

#include <gtest/gtest.h>

#include <map>

#include "base/bytes.h"
#include "sample_data.h"
#include "support/test_support.h"
#include "zip_builder.h"

namespace lumen {
namespace {

using test::HandEntry;
using test::handArchive;
using test::oneStreamArchive;
using test::stored;

using ::testing::internal::CaptureStderr;
using ::testing::internal::GetCapturedStderr;

// Keys entries by name; a later entry with the same name replaces an earlier one.
std::map<std::string, Bytes> asMap(const std::vector<ZipEntry>& entries) {
  std::map<std::string, Bytes> files;
  for (const auto& entry : entries) files[entry.name] = entry.bytes;
  return files;
}

// What Info-ZIP's unzip makes of an archive: every file below `dir`.
std::map<std::string, Bytes> unzipped(const std::filesystem::path& archive, const std::filesystem::path& dir) {
  EXPECT_EQ(test::runCommand("unzip -qq -o " + test::shellQuote(archive.string()) + " -d " +
                             test::shellQuote(dir.string())), 0);
  std::map<std::string, Bytes> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(dir)) {
    // Only regular files are kept, so folders, empty ones included, do not appear. Names use
    // forward slashes to match the entry names.
    if (entry.is_regular_file()) files[entry.path().lexically_relative(dir).generic_string()] = test::readBytes(entry.path());
  }
  return files;
}

TEST(ZipAgainstInfoZip, LevelsFoldersEmptyFilesAndComments) {
  test::TempDir dir;
  const auto source = dir / "TILTMANIA";
  // EMPTYDIR is a folder with nothing in it, and it shows up in neither map.
  std::filesystem::create_directories(source / "MUSIC" / "EMPTYDIR");
  test::writeBytes(source / "INTRO.PRG", test::mixedSample(400000));
  test::writeBytes(source / "MUSIC" / "TABLE1.MOD", test::randomBytes(70000, 3));
  test::writeBytes(source / "EMPTY.TXT", {});
  test::writeBytes(source / "ZEROS.BIN", Bytes(200000, 0));
  const struct {
    const char* name;
    const char* options;
  } variants[] = {{"stored", "-0"}, {"fast", "-1"}, {"normal", "-6"}, {"best", "-9"}, {"commented", "-9 -z"}};
  for (const auto& variant : variants) {
    const auto archive = dir / (std::string(variant.name) + ".zip");
    ASSERT_EQ(test::runCommand("cd " + test::shellQuote(dir.path().string()) + " && echo 'a comment' | zip -q -r " +
                               variant.options + " " + test::shellQuote(archive.string()) + " TILTMANIA"), 0);
    const auto ours = asMap(readZip(test::readBytes(archive)));
    EXPECT_EQ(ours, unzipped(archive, dir / variant.name)) << variant.name;
    // Four files, the empty EMPTY.TXT among them; folder entries are not returned.
    EXPECT_EQ(ours.size(), 4u) << variant.name;
    EXPECT_EQ(ours.at("TILTMANIA/ZEROS.BIN"), Bytes(200000, 0));
  }

  // With -fz the end record points to a ZIP64 directory (offset 0xffffffff),
  // which this reader does not read: nothing comes out, and nothing breaks.
  const auto zip64 = dir / "zip64.zip";
  ASSERT_EQ(test::runCommand("cd " + test::shellQuote(dir.path().string()) + " && zip -q -r -fz " +
                             test::shellQuote(zip64.string()) + " TILTMANIA"), 0);
  const Bytes bytes = test::readBytes(zip64);
  // The 32-bit directory offset, six bytes from the end, reads 0xffffffff.
  EXPECT_EQ(le32(&bytes[bytes.size() - 6]), 0xffffffffu);
  EXPECT_TRUE(readZip(bytes).empty());
  EXPECT_EQ(unzipped(zip64, dir / "zip64").size(), 4u);
}

TEST(ZipReader, ReportsAndSkipsBrokenEntries) {
  const Bytes text = test::mixedSample(5000);
  const Bytes packed = test::zlibDeflateRaw(text, 9);
  Bytes broken = packed;
  broken.resize(broken.size() / 2);
  // FOLDER/ is dropped without a log line and three entries survive; each other entry fails in its
  // own way, in the order of the log below.
  const Bytes archive = handArchive({
      stored("FOLDER/", {}),
      stored("GOOD.TXT", {'o', 'k'}),
      {"DEFLATED.TXT", packed, 8, static_cast<std::uint32_t>(text.size())},
      {"SIZES.TXT", {'a', 'b', 'c'}, 0, 4},
      {"BROKEN.TXT", broken, 8, static_cast<std::uint32_t>(text.size())},
      {"LONGER.TXT", packed, 8, 100},
      {"SHORTER.TXT", packed, 8, static_cast<std::uint32_t>(text.size() + 1)},
      {"BZIP2.TXT", {1, 2, 3}, 12, 3},
      {"HUGE.TXT", {0x03, 0x00}, 8, 0xffffffffu},
      stored("LAST.TXT", {'z'}),
  });
  CaptureStderr();
  const auto entries = readZip(archive);
  const std::string log = GetCapturedStderr();
  EXPECT_EQ(asMap(entries), (std::map<std::string, Bytes>{
                                {"GOOD.TXT", {'o', 'k'}}, {"DEFLATED.TXT", text}, {"LAST.TXT", {'z'}}}));
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_EQ(entries[2].name, "LAST.TXT");  // central-directory order
  // SIZES stores 3 bytes but claims 4, LONGER and SHORTER state sizes other than the 5000 the
  // stream gives, method 12 is unknown, and a stated size of 0xffffffff is refused.
  EXPECT_EQ(log,
            "[error] SIZES.TXT: unpacked to the wrong size\n"
            "[error] BROKEN.TXT: cannot be unpacked\n"
            "[error] LONGER.TXT: unpacked to the wrong size\n"
            "[error] SHORTER.TXT: unpacked to the wrong size\n"
            "[error] BZIP2.TXT: packed in a way this reader does not know\n"
            "[error] HUGE.TXT: too large to unpack\n");
}

TEST(ZipReader, UnwantedNamesAreNeverUnpacked) {
  const Bytes text = test::mixedSample(5000);
  Bytes broken = test::zlibDeflateRaw(text, 9);
  broken.resize(broken.size() / 2);
  const Bytes archive = handArchive({
      {"README.TXT", broken, 8, static_cast<std::uint32_t>(text.size())},
      {"HUGE.TXT", {0x03, 0x00}, 8, 0xffffffffu},
      stored("GAME.PRG", {'g'}),
  });
  CaptureStderr();
  // The name filter drops README.TXT and HUGE.TXT before any check, so neither logs, and a budget
  // of 1 byte is just enough for GAME.PRG.
  const auto entries = readZip(archive, [](std::string_view name) { return name.ends_with(".PRG"); }, 1);
  EXPECT_EQ(GetCapturedStderr(), "");
  EXPECT_EQ(asMap(entries), (std::map<std::string, Bytes>{{"GAME.PRG", {'g'}}}));
}

TEST(ZipReader, EveryUnpackedByteCountsAgainstTheBudget) {
  // Streams that run one byte past their stated size fail, but what the
  // decoder wrote for them still counts: after three, none fits.
  const Bytes packed = test::zlibDeflateRaw(Bytes(300001, 0), 9);
  std::vector<HandEntry> entries;
  for (char name = 'A'; name < 'A' + 6; ++name) entries.push_back({std::string(1, name), packed, 8, 300000});
  CaptureStderr();
  // An empty filter lets every name through.
  EXPECT_TRUE(readZip(handArchive(entries), {}, 1 << 20).empty());
  EXPECT_EQ(GetCapturedStderr(),
            "[error] A: unpacked to the wrong size\n[error] B: unpacked to the wrong size\n"
            "[error] C: unpacked to the wrong size\n[error] D: too large to unpack\n"
            "[error] E: too large to unpack\n[error] F: too large to unpack\n");
}

TEST(ZipReader, EntriesSharingDataAreRefused) {
  const Bytes zeros(16 << 20, 0);
  const HandEntry bomb{"TABLE1.PRG", test::zlibDeflateRaw(zeros, 9), 8, static_cast<std::uint32_t>(zeros.size())};
  // With 20 records and with 65535, the first record unpacks the 16 MiB and each other record logs
  // one line.
  for (const std::size_t records : {std::size_t{20}, std::size_t{65535}}) {
    CaptureStderr();
    const auto entries = readZip(oneStreamArchive(bomb, records));
    const std::string log = GetCapturedStderr();
    ASSERT_EQ(entries.size(), 1u) << records;
    EXPECT_EQ(entries[0].bytes, zeros);
    EXPECT_EQ(static_cast<std::size_t>(std::count(log.begin(), log.end(), '\n')), records - 1) << records;
    EXPECT_TRUE(log.starts_with("[error] TABLE1.PRG: shares its data with another entry\n")) << records;
  }

  // A record pointing inside the data of an entry before it, where that
  // data happens to hold a whole entry of its own.
  const Bytes inner = handArchive({stored("B", {'b'})});
  // The first 32 bytes of inner are exactly B's local header, name and data, and they become A's
  // data, which starts at offset 31.
  Bytes archive = handArchive({stored("A", Bytes(inner.begin(), inner.begin() + 32)), stored("B", {'b'})});
  const std::size_t directory = le32(&archive[archive.size() - 6]);
  // The second record begins 46 + 1 bytes into the directory. Its local offset at 42 is set to 31,
  // inside A's data, so B's header is well formed yet overlaps A.
  putLe32(&archive[directory + 46 + 1 + 42], 30 + 1);
  CaptureStderr();
  EXPECT_EQ(asMap(readZip(archive)), (std::map<std::string, Bytes>{{"A", Bytes(inner.begin(), inner.begin() + 32)}}));
  EXPECT_EQ(GetCapturedStderr(), "[error] B: shares its data with another entry\n");
}

TEST(ZipReader, EndRecordSearch) {
  const std::vector<HandEntry> one{stored("A", {'a'})};
  // A 65535-byte comment still leaves the end record within reach of the search.
  EXPECT_EQ(readZip(handArchive(one, 65535)).size(), 1u);
  CaptureStderr();
  // A 65536-byte comment pushes the end record out of reach, and its length field wraps to 0 as
  // well.
  EXPECT_TRUE(readZip(handArchive(one, 65536)).empty());
  // 21 bytes are one short of an end record.
  EXPECT_TRUE(readZip(Bytes(21, 0)).empty());
  EXPECT_TRUE(readZip(test::randomBytes(5000, 1)).empty());
  EXPECT_EQ(GetCapturedStderr(), "[error] not a zip archive\n[error] not a zip archive\n[error] not a zip archive\n");
}

TEST(ZipReader, DamagedDirectoryAndHeaders) {
  Bytes archive = handArchive({stored("A", {'a'}), stored("B", {'b'}), stored("C", {'c'})});
  EXPECT_EQ(readZip(archive).size(), 3u);
  // The second local header's signature broken: that entry alone is skipped.
  Bytes badLocal = archive;
  // Each entry takes 30 + 1 + 1 = 32 bytes, so byte 32 is the first signature byte of the second
  // local header.
  badLocal[32] = 'X';
  EXPECT_EQ(asMap(readZip(badLocal)), (std::map<std::string, Bytes>{{"A", {'a'}}, {"C", {'c'}}}));
  // The second directory record broken: reading stops there.
  const std::size_t directory = le32(&archive[archive.size() - 6]);
  Bytes badRecord = archive;
  // The first record is 46 + 1 bytes long, so this breaks the second record's signature, and no
  // record after it is read.
  badRecord[directory + 47] = 'X';
  EXPECT_EQ(asMap(readZip(badRecord)), (std::map<std::string, Bytes>{{"A", {'a'}}}));
  // A directory offset or local offset far outside the file.
  Bytes farDirectory = archive;
  putLe32(&farDirectory[farDirectory.size() - 6], 0xfffffff0u);
  EXPECT_TRUE(readZip(farDirectory).empty());
  Bytes farLocal = archive;
  // The first record's local offset points past the file, so only A is lost.
  putLe32(&farLocal[directory + 42], 0xfffffff0u);
  EXPECT_EQ(readZip(farLocal).size(), 2u);
  // Data running past the end of the file.
  Bytes farData = archive;
  // The first record's stored size at 20 runs past the file, so only A is lost, even though its
  // local header is untouched.
  putLe32(&farData[directory + 20], 0xfffffff0u);
  EXPECT_EQ(readZip(farData).size(), 2u);
}

TEST(ZipNames, SafeAndUnsafe) {
  // Dots inside a name part, as in a..b, are allowed.
  for (const char* name : {"TILTMANIA/INTRO.PRG", "A", "x/y/z.MOD", "a..b", "TILTMANIA/TABLE1.PRG"}) {
    EXPECT_TRUE(isSafeEntryName(name)) << name;
  }
  // Refused: empty names, absolute paths, drive letters, '.' or '..' parts, backslashes, empty or
  // trailing parts, parts starting with a dot (the ._ resource files among them), colons and
  // control characters.
  for (const char* name : {"", "/etc/passwd", "../x", "a/../../x", "./x", "C:/x", "C:x", "a\\b", "dir/", "a//b",
                           "__MACOSX/TILTMANIA/._INTRO.PRG", "TILTMANIA/._INTRO.PRG", ".hidden", "a/.git/config",
                           "a/b:stream", "tab\there"}) {
    EXPECT_FALSE(isSafeEntryName(name)) << name;
  }
  // A NUL byte inside the name is refused too, so the full length passed in counts, not just the
  // part up to the first NUL.
  EXPECT_FALSE(isSafeEntryName(std::string_view("a\0b", 3)));
}

}  // namespace
}  // namespace lumen
