#include <gtest/gtest.h>
#include <unistd.h>

#include "base/files.h"
#include "base/log.h"
#include "support/test_support.h"
#include "support/x_session.h"

namespace lumen {
namespace {

TEST(Log, LinesAndThreshold) {
  setLogThreshold(LogLevel::info);
  testing::internal::CaptureStderr();
  logDebug("hidden");
  logInfo("opened table 1");
  logWarn("careful");
  logError(std::string_view("two\nlines and more", 9));  // a length, not a terminator
  setLogThreshold(LogLevel::debug);
  logDebug("shown");
  setLogThreshold(LogLevel::info);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "[info ] opened table 1\n[warn ] careful\n[error] two\nlines\n[debug] shown\n");
}

TEST(Files, AtomicWriteReplacesOrLeavesAlone) {
  test::TempDir dir;
  const auto file = dir / "crt.txt";
  EXPECT_TRUE(writeSwitchFile(file, true));
  EXPECT_EQ(readFile(file), Bytes{'1'});
  EXPECT_TRUE(writeFileAtomically(file, Bytes{}));
  EXPECT_EQ(readFile(file), Bytes{});
  EXPECT_FALSE(std::filesystem::exists(dir / "crt.txt.tmp"));

  // A folder where the file cannot be written: the old file stays, no ".tmp" behind.
  const auto locked = dir / "locked";
  std::filesystem::create_directory(locked);
  writeSwitchFile(locked / "hd.txt", false);
  std::filesystem::permissions(locked, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
  if (getuid() != 0) {  // root writes anywhere
    EXPECT_FALSE(writeSwitchFile(locked / "hd.txt", true));
    EXPECT_EQ(readFile(locked / "hd.txt"), Bytes{'0'});
    EXPECT_FALSE(std::filesystem::exists(locked / "hd.txt.tmp"));
  }
  // The target is a folder: the rename fails and the ".tmp" file is removed.
  std::filesystem::create_directory(dir / "trail.txt");
  std::filesystem::create_directory(dir / "trail.txt" / "inside");
  EXPECT_FALSE(writeSwitchFile(dir / "trail.txt", true));
  EXPECT_FALSE(std::filesystem::exists(dir / "trail.txt.tmp"));
  EXPECT_FALSE(readFile(dir / "missing"));
}

// Only regular files are read: a FIFO under a game file's name would
// otherwise hang the reader until something writes to it.
TEST(Files, ReadsRegularFilesOnly) {
  test::TempDir dir;
  ASSERT_EQ(test::runCommand("mkfifo " + test::shellQuote((dir / "TABLE3.PRG").string())), 0);
  std::string reason;
  EXPECT_FALSE(readFile(dir / "TABLE3.PRG", &reason));
  EXPECT_EQ(reason, "not a regular file");
  EXPECT_FALSE(readFile(dir.path(), &reason));
  EXPECT_EQ(reason, "a folder, not a file");
  EXPECT_FALSE(readFile(dir / "missing", &reason));
  EXPECT_EQ(reason, "No such file or directory");
  test::writeBytes(dir / "file", {1, 2, 3});
  EXPECT_EQ(readFile(dir / "file"), (Bytes{1, 2, 3}));
}

// A target that exists and is not a regular file is written into, never
// replaced by one.
TEST(Files, WritesIntoAFifoWithoutReplacingIt) {
  test::TempDir dir;
  const auto fifo = dir / "hd.txt";
  ASSERT_EQ(test::runCommand("mkfifo " + test::shellQuote(fifo.string())), 0);
  test::RunningProgram reader("cat " + test::shellQuote(fifo.string()) + " > " +
                              test::shellQuote((dir / "read").string()));
  EXPECT_TRUE(writeSwitchFile(fifo, true));
  EXPECT_EQ(reader.waitForExit(std::chrono::seconds(10)), 0);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(test::readBytes(dir / "read"), (std::vector<std::uint8_t>{'1'}));
  EXPECT_FALSE(std::filesystem::exists(dir / "hd.txt.tmp"));
}

// An output abandoned before its commit leaves the old file and no ".tmp".
TEST(Files, UncommittedOutputLeavesTheOldFile) {
  test::TempDir dir;
  test::writeBytes(dir / "song.wav", {'o', 'l', 'd'});
  {
    OutputFile file(dir / "song.wav");
    EXPECT_TRUE(file.write(Bytes{'n', 'e', 'w'}));
    EXPECT_TRUE(std::filesystem::exists(dir / "song.wav.tmp"));
  }
  EXPECT_EQ(test::readBytes(dir / "song.wav"), (std::vector<std::uint8_t>{'o', 'l', 'd'}));
  EXPECT_FALSE(std::filesystem::exists(dir / "song.wav.tmp"));
  OutputFile file(dir / "song.wav");
  EXPECT_TRUE(file.write(Bytes{'n', 'e', 'w', '!'}));
  EXPECT_TRUE(file.rewriteStart(Bytes{'N'}));
  EXPECT_TRUE(file.commit());
  EXPECT_EQ(test::readBytes(dir / "song.wav"), (std::vector<std::uint8_t>{'N', 'e', 'w', '!'}));
  EXPECT_FALSE(std::filesystem::exists(dir / "song.wav.tmp"));
}

TEST(Files, SwitchFilesReadTheFirstCharacter) {
  test::TempDir dir;
  test::writeBytes(dir / "crt.txt", {'1', '\n'});
  test::writeBytes(dir / "hd.txt", {});
  EXPECT_EQ(readSwitchFile(dir / "crt.txt"), '1');
  EXPECT_FALSE(readSwitchFile(dir / "hd.txt"));  // empty: as if absent (hd counts as on)
  EXPECT_FALSE(readSwitchFile(dir / "trail.txt"));
}

}  // namespace
}  // namespace lumen
