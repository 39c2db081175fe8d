#include "data/settings.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace lumen {
namespace {

TEST(Settings, DecodesEachByteOfTheFile) {
  const struct {
    std::vector<std::uint8_t> file;
    std::array<std::uint8_t, 6> settings;  // balls, angle, scrolling, screen mode, music off, grey
  } cases[] = {
      {{1, 1, 0, 1, 3, 1}, {5, 0, 0, 3, 1, 1}},
      {{0, 2, 2, 0, 2, 0}, {3, 2, 2, 2, 0, 0}},
      {{9, 0, 7, 2, 7, 2}, {3, 1, 1, 0, 0, 0}},  // unknown values: 3 balls, angle 1, scrolling 1, mode 0
      {{1, 3, 1, 0, 1, 0}, {5, 1, 1, 1, 0, 0}},
  };
  for (const auto& c : cases) {
    std::optional<GameSettings> settings = decodeSettingsFile(c.file);
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->bytes, c.settings);
  }
  EXPECT_FALSE(decodeSettingsFile(std::vector<std::uint8_t>(7, 1)));
  EXPECT_FALSE(decodeSettingsFile(std::vector<std::uint8_t>(5, 1)));
}

TEST(Settings, EncodingRoundTrips) {
  GameSettings s;
  s.bytes = {5, 0, 2, 3, 1, 1};
  const auto file = encodeSettingsFile(s);
  EXPECT_EQ(file, (std::array<std::uint8_t, 6>{1, 1, 2, 1, 3, 1}));  // music before the screen mode
  EXPECT_EQ(decodeSettingsFile(file), s);
  EXPECT_EQ(encodeSettingsFile(*decodeSettingsFile(file)), file);
  GameSettings defaults;
  EXPECT_EQ(encodeSettingsFile(defaults), (std::array<std::uint8_t, 6>{1, 0, 1, 0, 0, 0}));
}

TEST(Settings, HighScoreFile) {
  std::vector<std::uint8_t> file(64, 0);
  for (int d = 0; d < 12; ++d) file[16 + d] = static_cast<std::uint8_t>(10 + d % 10);  // digits read modulo 10
  file[16 + 12] = 'A';
  file[16 + 13] = 'B';
  file[16 + 14] = 'C';
  file[16 + 15] = 0x77;  // ignored
  std::optional<TableHighScores> scores = decodeHighScoreFile(file);
  ASSERT_TRUE(scores);
  EXPECT_EQ((*scores)[1].digits, (std::array<std::uint8_t, 12>{0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1}));
  EXPECT_EQ((*scores)[1].name, (std::array<std::uint8_t, 3>{'A', 'B', 'C'}));
  const auto written = encodeHighScoreFile(*scores);
  EXPECT_EQ(written[16], 0);
  EXPECT_EQ(written[16 + 15], 0);
  EXPECT_EQ(decodeHighScoreFile(written), scores);
  EXPECT_FALSE(decodeHighScoreFile(std::vector<std::uint8_t>(63)));
}

TEST(Settings, DefaultHighScores) {
  const HighScores scores = defaultHighScores();
  // 100000000 right-aligned in twelve digits.
  EXPECT_EQ(scores[1][0].digits, (std::array<std::uint8_t, 12>{0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(scores[0][3].digits, (std::array<std::uint8_t, 12>{0, 0, 0, 0, 0, 5, 0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(scores[3][3].digits, scores[1][3].digits);
  EXPECT_EQ(scores[2][0].digits, scores[0][0].digits);
}

TEST(Settings, PerUserFilesFirstThenTheGameFolder) {
  test::TempDir dir;
  const auto perUser = dir / "user";
  const auto game = dir / "game";
  std::filesystem::create_directories(perUser);
  std::filesystem::create_directories(game);

  // Nothing anywhere: defaults.
  SavedGameState state = readSettings(perUser, game);
  EXPECT_EQ(state.settings, GameSettings{});
  EXPECT_EQ(state.highScores, defaultHighScores());

  // The game folder's files, found in any case, while the per-user folder has none.
  test::writeBytes(game / "pinball.cfg", {0, 2, 2, 1, 2, 0});
  std::vector<std::uint8_t> hi(64, 3);
  test::writeBytes(game / "Table2.Hi", hi);
  state = readSettings(perUser, game);
  EXPECT_EQ(state.settings.bytes, (std::array<std::uint8_t, 6>{3, 2, 2, 2, 1, 0}));
  EXPECT_EQ(state.highScores[1][0].digits[0], 3);
  EXPECT_EQ(state.highScores[0], defaultHighScores()[0]);
  EXPECT_EQ(readSettings(perUser, std::nullopt).settings, GameSettings{});

  // Written into the per-user folder, which then takes precedence.
  GameSettings mine;
  mine.bytes = {5, 0, 0, 3, 0, 1};
  EXPECT_TRUE(writeSettings(perUser, mine));
  EXPECT_TRUE(writeHighScores(perUser, 1, defaultHighScores()[0]));
  state = readSettings(perUser, game);
  EXPECT_EQ(state.settings, mine);
  EXPECT_EQ(state.highScores[1], defaultHighScores()[0]);

  // A wrongly sized per-user file is ignored: the defaults, not the game folder's.
  test::writeBytes(perUser / "PINBALL.CFG", std::vector<std::uint8_t>(7, 1));
  EXPECT_EQ(readSettings(perUser, game).settings, GameSettings{});
  EXPECT_FALSE(writeHighScores(perUser, 4, defaultHighScores()[0]));
}

// Without a per-user folder nothing is written, not even into the current
// folder, which may be the game's own install with its own files.
TEST(Settings, NoPerUserFolderWritesNothing) {
  test::TempDir game;
  test::writeBytes(game / "PINBALL.CFG", {0, 2, 2, 1, 2, 0});
  const std::filesystem::path before = std::filesystem::current_path();
  std::filesystem::current_path(game.path());
  GameSettings mine;
  mine.bytes = {5, 0, 0, 3, 0, 1};
  EXPECT_FALSE(writeSettings({}, mine));
  EXPECT_FALSE(writeHighScores({}, 0, defaultHighScores()[0]));
  EXPECT_EQ(readSettings({}, game.path()).settings.bytes, (std::array<std::uint8_t, 6>{3, 2, 2, 2, 1, 0}));
  std::filesystem::current_path(before);
  EXPECT_EQ(test::readBytes(game / "PINBALL.CFG"), (std::vector<std::uint8_t>{0, 2, 2, 1, 2, 0}));
  EXPECT_FALSE(std::filesystem::exists(game / "TABLE1.HI"));
}

}  // namespace
}  // namespace lumen
