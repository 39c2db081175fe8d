// Which font.png the start-up questions are drawn with: the --hd-dir folder's,
// the installed picture set's, or the one beside the game.
#include <gtest/gtest.h>

#include <algorithm>

#include "app/prompt_window.h"
#include "render/png.h"
#include "support/test_support.h"
#include "tools/builders/prompt_font.h"

namespace lumen {
namespace {

// none leaves the folder without font.png, while installed and demo write the two prompt font
// styles. set starts as the demo style and is recoloured afterwards, and broken writes bytes that
// are not a PNG.
enum class Font { none, installed, demo, set, broken };

// hd, set and beside say what each of the three folders holds. hdGiven and setGiven say whether
// that folder is passed to loadPromptLetters at all, and chosen names the file whose letters
// should load.
struct ChoiceCase {
  const char* what;
  Font hd, set, beside;
  bool hdGiven, setGiven;
  Font chosen;
};

TEST(PromptLettersChoice, FirstTheHdFolderThenTheSetThenBesideTheGame) {
  const std::vector<ChoiceCase> cases = {
      {"the --hd-dir folder's first", Font::demo, Font::set, Font::installed, true, true, Font::demo},
      {"then the set's", Font::none, Font::set, Font::installed, true, true, Font::set},
      {"the set's without --hd-dir", Font::demo, Font::set, Font::installed, false, true, Font::set},
      {"beside the game without either", Font::demo, Font::set, Font::installed, false, false, Font::installed},
      {"a broken choice falls back beside the game", Font::broken, Font::set, Font::installed, true, true,
       Font::installed},
      {"so does a broken set", Font::none, Font::broken, Font::installed, false, true, Font::installed},
      {"nothing readable at all", Font::broken, Font::none, Font::none, true, true, Font::none},
      {"a broken file beside the game", Font::none, Font::none, Font::broken, false, false, Font::none},
  };
  for (const ChoiceCase& c : cases) {
    // A fresh folder per case, so no file from an earlier case can be picked up.
    test::TempDir dir;
    const auto put = [](const std::filesystem::path& folder, Font font) {
      std::filesystem::create_directories(folder);
      if (font == Font::installed) test::writePromptFont(folder / "font.png", test::PromptFontStyle::installed);
      if (font == Font::demo || font == Font::set) test::writePromptFont(folder / "font.png", test::PromptFontStyle::demo);
      if (font == Font::broken) test::writeBytes(folder / "font.png", {'n', 'o', 't', ' ', 'a', ' ', 'P', 'N', 'G'});
    };
    put(dir / "hd", c.hd);
    put(dir / "set", c.set);
    put(dir / "game", c.beside);
    // The set's letters are told from the demo's by one changed colour.
    if (c.set == Font::set) {
      std::vector<std::uint8_t> rgb = test::promptFontPixels(test::PromptFontStyle::demo);
      // Every 255 byte of the demo pixels becomes 254, so the set's file differs in colour from a
      // demo file in the --hd-dir folder.
      std::replace(rgb.begin(), rgb.end(), std::uint8_t{255}, std::uint8_t{254});
      ASSERT_TRUE(writePng(dir / "set" / "font.png", rgb, test::promptFontWidth, test::promptFontHeight, false));
    }
    // A folder not given is passed as nullopt, so its font.png is skipped even when readable.
    const PromptLetters letters =
        loadPromptLetters(c.hdGiven ? std::optional(dir / "hd") : std::nullopt,
                          c.setGiven ? std::optional(dir / "set") : std::nullopt, dir / "game");
    std::optional<std::filesystem::path> expected;
    if (c.chosen == Font::demo) expected = dir / "hd" / "font.png";
    if (c.chosen == Font::set) expected = dir / "set" / "font.png";
    if (c.chosen == Font::installed) expected = dir / "game" / "font.png";
    if (!expected) {
      EXPECT_TRUE(letters.empty()) << c.what;
      continue;
    }
    // Only colours are compared, against letters loaded straight from the expected file, so the
    // candidates in a case must differ in colour for this to show which file was chosen.
    EXPECT_EQ(letters.colours(), PromptLetters(readPng(*expected)).colours()) << c.what;
  }
}

}  // namespace
}  // namespace lumen
