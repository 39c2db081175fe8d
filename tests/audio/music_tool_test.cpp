// tiltmania-tool music: its arguments, files it refuses, and where it ends a song.
#include <gtest/gtest.h>

#include <string>

#include "base/bytes.h"
#include "support/test_support.h"
#include "tools/builders/module_builder.h"

namespace lumen {
namespace {

std::string tool() { return test::shellQuote((test::binaryDir() / "tiltmania-tool").string()); }

int runTool(const std::string& arguments, std::string* errors = nullptr) {
  std::string output;
  return test::runCommand(tool() + " music " + arguments + " 2>&1", errors ? errors : &output);
}

TEST(MusicTool, RefusesBadArgumentsAndFilesThatAreNotModules) {
  test::TempDir dir;
  const auto module = dir / "song.mod";
  test::writeBytes(module, test::ModuleBuilder().build());
  test::writeBytes(dir / "short.mod", std::vector<std::uint8_t>(500, 1));
  const std::string out = test::shellQuote((dir / "out.wav").string());
  const std::string song = test::shellQuote(module.string());
  struct Case {
    std::string arguments;
    int status;
    std::string says;
  } cases[] = {
      {"", 2, "usage:"},
      {song, 2, "usage:"},
      {song + " " + out + " --rate 100", 2, "--rate"},
      {song + " " + out + " --rate 44100.5", 2, "--rate"},
      {song + " " + out + " --seconds 0", 2, "--seconds"},
      {song + " " + out + " --seconds", 2, "--seconds"},
      {song + " " + out + " --loud", 2, "unknown option --loud"},
      {test::shellQuote((dir / "none.mod").string()) + " " + out, 1, "cannot read " + (dir / "none.mod").string() + ": No such file or directory"},
      {test::shellQuote(dir.path().string()) + " " + out, 1, "a folder, not a file"},
      {test::shellQuote((dir / "short.mod").string()) + " " + out, 1, "is not a module the game's player can play"},
  };
  for (const auto& c : cases) {
    std::string said;
    EXPECT_EQ(runTool(c.arguments, &said), c.status) << c.arguments;
    EXPECT_NE(said.find(c.says), std::string::npos) << c.arguments << ": " << said;
  }
  EXPECT_FALSE(std::filesystem::exists(dir / "out.wav"));
}

TEST(MusicTool, WritesTheSongUntilItRepeatsOrTheTimeRunsOut) {
  test::TempDir dir;
  // One pattern at 6 ticks a row: 384 ticks, 7.68 s. The second song jumps
  // back after row 3 at one tick a row: 4 ticks, 0.08 s.
  test::writeBytes(dir / "long.mod", test::ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, 428, 1).build());
  test::writeBytes(dir / "short.mod", test::ModuleBuilder()
                                          .sample(1, test::rampSample())
                                          .cell(0, 0, 1, 428, 1, 0xF, 1)
                                          .cell(0, 3, 2, 0, 0, 0xB, 0)
                                          .build());
  struct Case {
    const char* module;
    std::string options;
    std::uint32_t rate;
    std::uint32_t frames;
  } cases[] = {
      {"long.mod", "", 48000, 368640},
      {"long.mod", "--rate 22050", 22050, 169344},
      {"long.mod", "--seconds 2 --rate 11025", 11025, 22050},
      {"short.mod", "", 48000, 3840},
  };
  for (const auto& c : cases) {
    const auto wav = dir / "out.wav";
    ASSERT_EQ(runTool(test::shellQuote((dir / c.module).string()) + " " + test::shellQuote(wav.string()) + " " + c.options), 0);
    const auto bytes = test::readBytes(wav);
    ASSERT_GE(bytes.size(), 44u);
    EXPECT_EQ(std::string(bytes.begin() + 8, bytes.begin() + 16), "WAVEfmt ");
    EXPECT_EQ(le16(bytes.data() + 20), 1);
    EXPECT_EQ(le16(bytes.data() + 22), 2);
    EXPECT_EQ(le32(bytes.data() + 24), c.rate) << c.options;
    EXPECT_EQ(le32(bytes.data() + 40), c.frames * 4) << c.module << " " << c.options;
    EXPECT_EQ(bytes.size(), 44 + std::size_t{c.frames} * 4);
    // The ramp's first byte, −128, at full volume on the left: −0.25 of full scale.
    EXPECT_EQ(static_cast<std::int16_t>(le16(bytes.data() + 44)), -8192);
  }
}

// The sound goes out piece by piece: into a temporary name renamed at the
// end, straight into a FIFO (which stays one), or to standard output.
TEST(MusicTool, StreamsIntoFilesFifosAndStandardOutput) {
  test::TempDir dir;
  const auto module = test::shellQuote((dir / "song.mod").string());
  test::writeBytes(dir / "song.mod", test::ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, 428, 1).build());
  const auto wav = dir / "out.wav";
  ASSERT_EQ(runTool(module + " " + test::shellQuote(wav.string()) + " --seconds 2 --rate 11025"), 0);
  const auto written = test::readBytes(wav);
  ASSERT_EQ(written.size(), 44u + 22050 * 4);

  // Through a pipe, which cannot seek back to the header.
  ASSERT_EQ(test::runCommand(tool() + " music " + module + " - --seconds 2 --rate 11025 2>/dev/null | cat > " +
                             test::shellQuote((dir / "piped.wav").string())),
            0);
  EXPECT_EQ(test::readBytes(dir / "piped.wav"), written);

  // Standard output on a file: the header is written again with the real
  // length once a song ends before the time asked for.
  test::writeBytes(dir / "short.mod", test::ModuleBuilder()
                                          .sample(1, test::rampSample())
                                          .cell(0, 0, 1, 428, 1, 0xF, 1)
                                          .cell(0, 3, 2, 0, 0, 0xB, 0)
                                          .build());
  const auto shortModule = test::shellQuote((dir / "short.mod").string());
  ASSERT_EQ(runTool(shortModule + " " + test::shellQuote((dir / "short.wav").string())), 0);
  ASSERT_EQ(test::runCommand(tool() + " music " + shortModule + " - 2>/dev/null > " +
                             test::shellQuote((dir / "short-stdout.wav").string())),
            0);
  EXPECT_EQ(test::readBytes(dir / "short-stdout.wav"), test::readBytes(dir / "short.wav"));

  const auto fifo = dir / "out.fifo";
  ASSERT_EQ(test::runCommand("mkfifo " + test::shellQuote(fifo.string())), 0);
  ASSERT_EQ(test::runCommand("cat " + test::shellQuote(fifo.string()) + " > " +
                             test::shellQuote((dir / "from-fifo.wav").string()) + " & " + tool() + " music " +
                             module + " " + test::shellQuote(fifo.string()) +
                             " --seconds 2 --rate 11025 >/dev/null; status=$?; wait; exit $status"),
            0);
  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_EQ(test::readBytes(dir / "from-fifo.wav"), written);
  EXPECT_FALSE(std::filesystem::exists(dir / "out.fifo.tmp"));

  // A write that fails says why and leaves nothing behind.
  std::string said;
  EXPECT_EQ(runTool(module + " " + test::shellQuote((dir / "no" / "out.wav").string()), &said), 1);
  EXPECT_NE(said.find("cannot write " + (dir / "no" / "out.wav").string() + ": No such file or directory"),
            std::string::npos)
      << said;
  EXPECT_FALSE(std::filesystem::exists(dir / "no"));
}

}  // namespace
}  // namespace lumen
