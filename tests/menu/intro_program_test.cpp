// The menu program's texts: the settings as option labels, the high scores
// and the centred titles of the high-score pages.
#include <gtest/gtest.h>

#include <string>

#include "base/data_error.h"
#include "menu/intro_program.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// Data-segment bytes from at on, one char each, so written text compares as a string.
std::string dsChars(const IntroImage& image, std::uint16_t at, int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text.push_back(static_cast<char>(image.ds(static_cast<std::uint16_t>(at + i))));
  return text;
}

TEST(IntroProgram, SettingsShowAsTheirLabelsAndComeBack) {
  struct Case {
    std::array<std::uint8_t, 6> settings;
    std::array<const char*, 6> labels;
  };
  // Labels keep their trailing blanks, since both optionLabel and the stored line are compared at
  // the label's full length.
  const Case cases[] = {
      {{5, 0, 2, 3, 1, 1}, {"5", "LOW", "GENTLE", "OFF", "TALL  ", "GREY"}},
      {{3, 2, 0, 1, 0, 0}, {"3", "HIGHER", "QUICK", "ON", "HIGH", "COLOR"}},
      {{3, 1, 1, 2, 0, 0}, {"3", "HIGH", "MEDIUM", "ON", "FULL  ", "COLOR"}},
      {{5, 1, 1, 0, 0, 0}, {"5", "HIGH", "MEDIUM", "ON", "NORMAL", "COLOR"}},
  };
  const Bytes program = test::demoFile("INTRO.PRG");
  for (const Case& c : cases) {
    IntroImage image(program);
    GameSettings settings;
    settings.bytes = c.settings;
    writeSettingsTexts(image, settings, defaultHighScores());
    for (int k = 0; k < optionCount; ++k) {
      SCOPED_TRACE(k);
      EXPECT_EQ(optionLabel(image, k), c.labels[static_cast<std::size_t>(k)]);
      const std::string label = c.labels[static_cast<std::size_t>(k)];
      // Option k's line lies 24 bytes after option k - 1's, from optionLines on.
      EXPECT_EQ(dsChars(image, static_cast<std::uint16_t>(optionLines + 24 * k), static_cast<int>(label.size())), label);
    }
    EXPECT_EQ(settingsFromOptions(image), settings);
  }
}

TEST(IntroProgram, HighScoresAndTitlesAreWrittenIntoThePages) {
  Bytes program = test::demoFile("INTRO.PRG");
  const auto putTitle = [&](int table, const std::string& title) {
    // Table t's title is 24 bytes at 0x4F14 + 144 t in the data segment, which starts 1024 + 2048
    // bytes into the file.
    std::copy(title.begin(), title.end(), program.begin() + 1024 + 2048 + 0x4F14 + 144 * table);
  };
  // A blank title stays blank; "ABC" is recentred with 10 blanks before and 11 after, (24 - 3) / 2
  // rounded down.
  putTitle(1, std::string(24, ' '));
  putTitle(2, "  ABC" + std::string(19, ' '));
  HighScores scores = defaultHighScores();
  scores[0][0] = {{}, {'A', 'L', 'L'}};
  scores[3][2] = {{0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 0}, {'J', 'O', 'E'}};
  IntroImage image(program);
  writeSettingsTexts(image, GameSettings{}, scores);

  EXPECT_EQ(dsChars(image, 0x4F31, 3), "ALL");
  // Leading zero digits turn to blanks but the last digit always shows, so an all-zero score is a
  // lone 0.
  EXPECT_EQ(dsChars(image, 0x4F37, 12), std::string(11, ' ') + "0");
  // Each table's block is 144 bytes and each place 24 bytes after the last, so table 3's third
  // place is 144 * 3 + 48 on.
  EXPECT_EQ(dsChars(image, 0x4F31 + 144 * 3 + 48, 3), "JOE");
  EXPECT_EQ(dsChars(image, 0x4F37 + 144 * 3 + 48, 12), "     1234560");
  EXPECT_EQ(dsChars(image, 0x4F14, 24), std::string(8, ' ') + "CARNIVAL" + std::string(8, ' '));
  EXPECT_EQ(dsChars(image, 0x4FA4, 24), std::string(24, ' '));
  EXPECT_EQ(dsChars(image, 0x5034, 24), std::string(10, ' ') + "ABC" + std::string(11, ' '));
  // GRAVEYARD's nine letters leave 15 blanks: 7 before, the odd one after.
  EXPECT_EQ(dsChars(image, 0x50C4, 24), "       GRAVEYARD        ");
}

TEST(IntroProgram, AProgramShorterThanTheGamesIsRefused) {
  Bytes program = test::demoFile("INTRO.PRG");
  // One byte under shortestProgram, the longest size that must be refused.
  program.resize(IntroImage::shortestProgram - 1);
  try {
    IntroImage image(program);
    FAIL() << "a short program was taken";
  } catch (const DataError& error) {
    EXPECT_STREQ(error.what(), "INTRO.PRG is not the program it should be");
  }
}

}  // namespace
}  // namespace lumen
