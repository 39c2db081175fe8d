/*
 * Checks the demo folder builder from several sides. Running the tool's demo command and calling
 * writeDemoFolder in-process must give the same game files, and both must match demoFile. The hd/
 * picture set from each path must also match, and the tool's check command must accept the folder.
 * Further tests play each module through MusicDriver, decode the IFF pictures and labels in the
 * menu program, and load each table program into Program and Engine. Each test builds its own
 * files in a TempDir or in memory, so no state is shared.
 */
#include "tools/builders/demo_folder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>

#include "audio/music_driver.h"
#include "base/bytes.h"
#include "data/game_files.h"
#include "data/iff.h"
#include "data/mz_image.h"
#include "data/sha256.h"
#include "engine/engine.h"
#include "render/png.h"
#include "support/test_support.h"
#include "tools/builders/demo_intro.h"
#include "tools/builders/demo_pictures.h"

namespace lumen {
namespace {

// The binary path is shell-quoted so that a build directory containing spaces still forms a single
// argument.
std::string tool() { return test::shellQuote((test::binaryDir() / "tiltmania-tool").string()); }

TEST(DemoFolder, TheToolWritesElevenFilesTheSameEveryTimeAndTheGameTakesThem) {
  test::TempDir dir;
  const std::filesystem::path first = dir / "first";
  const std::filesystem::path second = dir / "second";
  ASSERT_EQ(test::runCommand(tool() + " demo " + test::shellQuote(first.string())), 0);
  std::filesystem::create_directories(second);
  test::writeBytes(second / "TABLE2.PRG", {1, 2, 3});  // an old file is replaced
  // The second folder is written in-process, so the comparisons below tie the command-line path
  // and the library path to the same bytes.
  test::writeDemoFolder(second);
  for (std::string_view name : gameFileNames) {
    const Bytes bytes = test::readBytes(first / name);
    EXPECT_FALSE(bytes.empty()) << name;
    EXPECT_EQ(bytes, test::readBytes(second / name)) << name;
    EXPECT_EQ(bytes, test::demoFile(name)) << name;
  }
  // Beside them only the picture set for --hd-dir, with its own letters: the
  // game derives the maps of tables 2 to 4 from the programs' code.
  EXPECT_EQ(std::count_if(std::filesystem::directory_iterator(first), std::filesystem::directory_iterator(),
                          [](const std::filesystem::directory_entry& entry) { return entry.is_regular_file(); }),
            static_cast<std::ptrdiff_t>(gameFileNames.size()));
  // Carnival's demo keeps its bytes while the shared code names the same
  // offsets.
  EXPECT_EQ(sha256Hex(test::readBytes(first / "TABLE1.PRG")), "720188293aa30d0eecfd1608def27b9148d91935ad1d491e4ee02d4cd551d716");
  // The picture set in hd/ comes out the same as well, file for file.
  test::writeDemoPictures(second / "hd");
  int pictures = 0;
  for (const auto& entry : std::filesystem::directory_iterator(first / "hd")) {
    const std::string name = entry.path().filename().string();
    EXPECT_TRUE(readPng(entry.path()).valid) << name;
    EXPECT_EQ(test::readBytes(entry.path()), test::readBytes(second / "hd" / name)) << name;
    ++pictures;
  }
  // Requires at least one picture, so an empty hd/ directory cannot pass the loop above without
  // checking anything.
  EXPECT_GT(pictures, 0);
  std::string out;
  // The 2>&1 merges stderr into the captured text, so both messages are found whichever stream
  // carries them.
  EXPECT_EQ(test::runCommand(tool() + " check " + test::shellQuote(first.string()) + " 2>&1", &out), 0);
  EXPECT_NE(out.find("accepted: the game will start from this folder"), std::string::npos) << out;
  EXPECT_NE(out.find("the game files could not be checked against the supported release"), std::string::npos) << out;

  // Without a folder argument the tool must exit with status 2; its message is discarded.
  EXPECT_EQ(test::runCommand(tool() + " demo 2>/dev/null"), 2);
  EXPECT_THROW(test::demoFile("TABLE5.PRG"), std::invalid_argument);
}

TEST(DemoFolder, EachModuleIsItsOwnTuneOnAllFourVoices) {
  std::set<Bytes> different;
  for (const char* name : {"INTRO.MOD", "MOD2.MOD", "TABLE1.MOD", "TABLE2.MOD", "TABLE3.MOD", "TABLE4.MOD"}) {
    const Bytes module = test::demoFile(name);
    different.insert(module);
    // Bytes 1080 to 1083 hold the four-letter module signature, placed after the sample headers
    // and the order table.
    ASSERT_EQ(std::string(module.begin() + 1080, module.begin() + 1084), "M.K.") << name;
    MusicDriver driver(48000);
    ASSERT_TRUE(driver.load(module.data(), module.size())) << name;
    driver.start();
    // Interleaved stereo: 2 channels × 48000 Hz × 4 s gives 384000 floats, while render takes
    // 192000 frames.
    std::vector<float> sound(2 * 48000 * 4);
    driver.render(sound.data(), 48000 * 4);
    double power = 0;
    float peak = 0;
    for (float s : sound) {
      power += double{s} * s;
      peak = std::max(peak, std::abs(s));
    }
    // The RMS level over every sample in the four seconds must exceed 0.02.
    EXPECT_GT(std::sqrt(power / static_cast<double>(sound.size())), 0.02) << name << " is too quiet";
    EXPECT_LE(peak, 1.0f) << name;
    for (std::int16_t period : driver.voicePeriods()) EXPECT_NE(period, 0) << name << ": a voice never played";
    // The song runs through its verse, chorus, verse and variation, and
    // comes round again.
    driver.renderFor(60);
    EXPECT_LT(driver.playPoint().position, 4) << name;
  }
  // Six distinct byte strings in the set mean no two modules are identical.
  EXPECT_EQ(different.size(), 6u);
}

TEST(DemoFolder, TheMenuProgramHoldsItsPicturesWhereTheIntroLoadsThem) {
  const Bytes intro = test::demoFile("INTRO.PRG");
  ASSERT_GE(intro.size(), test::introShortestFile);
  EXPECT_NO_THROW(MzImage(intro, "INTRO.PRG"));
  // Paragraph numbers count 16-byte units from the end of the header, not from the start of the
  // file.
  const std::span<const std::uint8_t> image = std::span(intro).subspan(test::introHeaderBytes);
  std::set<std::uint16_t> starts;
  for (const auto& picture : test::demoMenuPictures) starts.insert(picture.paragraph);
  for (const auto& picture : test::demoMenuPictures) {
    // For example, paragraph 0x100 gives byte offset 4096.
    const std::size_t at = std::size_t{picture.paragraph} * 16;
    const IffPicture decoded = decodeIff(image.subspan(at));
    ASSERT_TRUE(decoded.valid) << picture.paragraph;
    EXPECT_TRUE(decoded.chunky);
    EXPECT_EQ(decoded.width, 320);
    // Each row holds 320 pixels, so a count of 8000 needs a height of at least 100.
    EXPECT_GE(decoded.height * 320, 4 * picture.count) << picture.paragraph;
    EXPECT_EQ(decoded.colourMap.size(), 256u);
    // The whole form ends before the next picture starts.
    const auto next = starts.upper_bound(picture.paragraph);
    if (next != starts.end()) {
      // An IFF form is a tag and a big-endian length, followed by that many bytes, so it spans 8 +
      // length bytes.
      EXPECT_LE(at + 8 + be32(&image[at + 4]), std::size_t{*next} * 16) << picture.paragraph;
    }
  }
  // The menu's option labels are zero-ended texts; the scrolling labels are
  // named by the words at 0x4E24.
  const auto text = [&](std::uint16_t offset) {
    // Label offsets are relative to 2048 bytes into the image; the string is read up to its zero
    // byte.
    return std::string(reinterpret_cast<const char*>(&image[2048 + offset]));
  };
  for (std::uint16_t label : {0x4DF6, 0x4DF8, 0x4DFA, 0x4E01, 0x4E08, 0x4E2A, 0x4E2E, 0x4E32, 0x4E38}) {
    EXPECT_FALSE(text(label).empty()) << std::hex << label;
  }
  // Each of the three little-endian words at 0x4E24 is itself an offset, and must point to a
  // non-empty text.
  for (std::uint16_t k = 0; k < 3; ++k) EXPECT_FALSE(text(le16(&image[2048 + 0x4E24 + 2 * k])).empty()) << k;
  // A fixed 24-byte field padded with spaces, compared without relying on a terminator.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&image[2048 + 0x4FA4]), 24), "TURBO JAM" + std::string(15, ' '));
}

TEST(DemoFolder, TheTableProgramsLoad) {
  for (int table = 1; table <= 4; ++table) {
    const Bytes bytes = test::demoTable(table);
    // Program takes a zero-based table index, so demo table 1 is index 0.
    EXPECT_NO_THROW(Program(bytes, table - 1)) << table;
  }
  EXPECT_NO_THROW(Engine(test::demoTable(1), 0));
}

}  // namespace
}  // namespace lumen
