#include <gtest/gtest.h>
#include <unistd.h>

#include "app/files.h"
#include "app/log.h"
#include "support/test_support.h"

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
