#include <gtest/gtest.h>

#include "base/data_error.h"
#include "engine/engine.h"
#include "tests/engine/stand_ins.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::TableUnderTest;

constexpr std::uint8_t lit = 0x0F;
constexpr std::uint8_t unlit = 0x01;

// The test font: every row of glyph g is the byte g, so glyph 16 ("G") lights
// plane 2 one column left of the reference byte, glyph 1 ("1") plane 2 one
// column right of it, glyph 10 ("A") plane 0 at it and one column right.
class DisplayTest : public ::testing::Test {
 protected:
  static test::TableBuilder program() {
    auto b = test::carnivalForFrames();
    b.dataWord(0x3700, 0);
    // The large digit "0": one store of the first colour at its position.
    b.farByte(0x8300, 140, lit).farByte(0x8300, 141, 0x07);
    b.farByte(0x8300, 2000, 0x88).farByte(0x8300, 2001, 0x07).farByte(0x8300, 2002, 0xC3);
    b.dataWord(0x5100 + 2 * 48, 2000);
    return b;
  }
  DisplayTest() : t(program().build()) { t->selectFont(0); }
  std::uint8_t dot(int plane, int index) { return t->displayPlane(plane)[static_cast<std::size_t>(index)]; }
  void putBytes(std::uint16_t at, std::vector<std::uint8_t> bytes) {
    for (std::size_t i = 0; i < bytes.size(); ++i) t->dataByte(static_cast<std::uint16_t>(at + i)) = bytes[i];
  }
  void digits(std::uint16_t at, const char* twelve) {
    for (std::uint16_t i = 0; i < 12; ++i) t->dataByte(static_cast<std::uint16_t>(at + i)) = static_cast<std::uint8_t>(twelve[i] - '0');
  }
  TableUnderTest t;
};

TEST_F(DisplayTest, MessagesAreCentredAndUseDigitGlyphs) {
  t->showMessage("GAME PAUSED");  // first cell at 376 - 22 = 354
  EXPECT_EQ(dot(2, 355), lit);
  EXPECT_EQ(dot(0, 354), unlit);
  EXPECT_EQ(dot(2, 355 + 168 * 12), lit);
  EXPECT_EQ(dot(2, 355 + 168 * 13), unlit);  // cleared face, below the glyph
  t->showMessage("1");
  EXPECT_EQ(dot(2, 377), lit);
  EXPECT_EQ(dot(2, 355), unlit);
  t->showMessage("THIS MESSAGE IS LONGER THAN TWENTY");
  EXPECT_EQ(t->dataWord(0x447B), 0);
}

TEST_F(DisplayTest, SpaceAdvancesAndStarDrawsTheSpecialGlyph) {
  t->dataByte(0x371C) = 0xFF;  // the "*" glyph: every dot
  for (int r = 1; r < 13; ++r) t->dataByte(static_cast<std::uint16_t>(0x371C + r)) = 0xFF;
  putBytes(0x7000, {' ', '*', 0});
  t->drawText(0x7000, 500);
  EXPECT_EQ(dot(0, 500), 0);  // nothing drawn in the first cell
  EXPECT_EQ(dot(0, 504), lit);
  EXPECT_EQ(dot(2, 507), lit);
  EXPECT_EQ(t->drawGlyph(' ', 500), 500);
}

TEST_F(DisplayTest, NumbersSkipLeadingZerosAndUnchangedDigits) {
  digits(0x7000, "000000001234");
  t->resetLastDigits();
  t->dataByte(0x44A4) = 255;  // centred: 2 x 9 byte columns further left
  t->drawNumber(0x7000, 1000);
  EXPECT_EQ(dot(2, 982 + 32 + 3), lit);  // "1" in the ninth cell
  EXPECT_EQ(dot(0, 982), 0);             // leading zeros are left alone
  EXPECT_EQ(t->dataWord(0x44A2), 1);     // one comma
  EXPECT_EQ(dot(0, 982 + 2180 - 2348 + 2388), lit);
  EXPECT_EQ(dot(2, 982 + 2180 - 2348 + 2388 - 1), lit);

  // Drawn again unchanged, no cell is touched.
  t->displayPlane(2)[982 + 32 + 3] = 0x55;
  t->drawNumber(0x7000, 982);
  EXPECT_EQ(dot(2, 982 + 32 + 3), 0x55);
  // A changed digit is drawn.
  t->dataByte(0x7008) = 2;
  t->drawNumber(0x7000, 982);
  EXPECT_EQ(dot(2, 982 + 32 + 3), unlit);
}

TEST_F(DisplayTest, ALargeScoreOfZeroShowsOneDigit) {
  digits(0x45B6, "000000000000");
  t->resetLargeDigits();
  t->drawLargeNumber(0x45B6, 200);
  EXPECT_EQ(dot(0, 244), lit);
  EXPECT_EQ(dot(2, 244), lit);
  EXPECT_EQ(dot(0, 240), 0);
  EXPECT_EQ(t->dataByte(0x5410), 1);
  EXPECT_EQ(t->dataWord(0x5412), 244);
  EXPECT_EQ(t->dataByte(0x5414), 11);
  EXPECT_EQ(t->dataByte(0x45DA + 11), 0);
}

TEST_F(DisplayTest, PicturesAreRunsOfByteStores) {
  const std::vector<std::uint8_t> picture{0x88, 0x07,              // position
                                          0x88, 0x27,              // second colour
                                          0x88, 0x47, 0xFE,        // position - 2
                                          0x88, 0x67, 0x05,        // position + 5, second colour
                                          0x88, 0x87, 0x00, 0x01,  // position + 256
                                          0xC3};
  t->drawPicture(picture, 0, 1000, 2, 3, 4);
  EXPECT_EQ(dot(2, 1000), 4);
  EXPECT_EQ(dot(2, 998), 3);
  EXPECT_EQ(dot(2, 1005), 4);
  EXPECT_EQ(dot(2, 1256), 3);
  for (const std::vector<std::uint8_t>& bad : std::vector<std::vector<std::uint8_t>>{
           {0x89, 0x07, 0xC3}, {0x88, 0x06, 0xC3}, {0x88, 0x47}, {0x88, 0x07}}) {
    try {
      t->drawPicture(bad, 0, 0, 0, 1, 2);
      ADD_FAILURE();
    } catch (const DataError& e) {
      EXPECT_STREQ(e.what(), "a picture of the display's is not as expected");
    }
  }
}

TEST_F(DisplayTest, ASlidingTextShowsRowByRowFromBelowItsClip) {
  putBytes(0x7100, {'A', 0});
  t->setDataWord(0x7000, 0x48AF);  // slide down to row 0
  t->setDataWord(0x7002, 0x7100);
  t->setDataWord(0x7004, 0);
  t->setDataWord(0x7006, 0);
  t->runSequence(0x7000);
  EXPECT_EQ(t->dataWord(0x33E5), 0);  // nothing follows the slide
  t->displayTick();
  EXPECT_EQ(dot(0, 170), lit);  // only the glyph's last row
  EXPECT_EQ(dot(0, 170 + 168), 0);
  for (int frame = 1; frame < 12; ++frame) t->displayTick();
  EXPECT_EQ(t->dataWord(0x33E7), 0x4922);
  t->displayTick();
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x370A)), 0);
  EXPECT_EQ(dot(0, 170 + 168 * 12), lit);
  EXPECT_EQ(t->dataWord(0x33E7), 0x535B);  // done: the idle handler again
  EXPECT_EQ(t->dataWord(0x447B), 0);
}

TEST_F(DisplayTest, WipesClearTheFaceStepByStep) {
  for (auto& plane : {0, 2}) std::fill_n(t->displayPlane(plane).begin(), 2772, lit);
  t->setDataWord(0x7000, 0x4DF0);  // wipe downward
  t->setDataWord(0x7002, 0);
  t->runSequence(0x7000);
  int frames = 0;
  while (t->dataWord(0x33E7) == 0x4E04 && frames < 100) {
    t->displayTick();
    ++frames;
  }
  EXPECT_EQ(frames, 17);
  EXPECT_EQ(dot(0, 168), unlit);
  EXPECT_EQ(dot(2, 168 * 16 + 79), unlit);
  EXPECT_EQ(dot(0, 167), lit);
  EXPECT_EQ(dot(0, 0), lit);
}

TEST_F(DisplayTest, ACountdownTicksDownToStarAndZero) {
  t->setDataWord(0x36EC, 2);  // the period
  const std::vector<std::uint16_t> sequence{0x4780, 0, 1, 100, 0};
  for (std::size_t i = 0; i < sequence.size(); ++i) t->setDataWord(static_cast<std::uint16_t>(0x7000 + 2 * i), sequence[i]);
  t->runSequence(0x7000);
  EXPECT_EQ(t->dataByte(0x36F3), 55);
  EXPECT_EQ(t->dataByte(0x36F4), 57);
  std::vector<std::string> shown;
  for (int frame = 0; frame < 5; ++frame) {
    t->displayTick();
    shown.push_back({static_cast<char>(t->dataByte(0x36F3)), static_cast<char>(t->dataByte(0x36F4))});
  }
  EXPECT_EQ(shown, (std::vector<std::string>{"*8", "*8", "*7", "*7", "*7"}));
  EXPECT_EQ(t.log.count("R 2ddc"), 2u);
  EXPECT_EQ(t->dataWord(0x33E7), 0x535B);
}

TEST_F(DisplayTest, ADeltaAnimationPlaysItsFramesAndLoops) {
  // The animation's segment (segment word 2056) and its variables at
  // offsets 10 to 16 (the constants of routines 44F5, 44FB, 4504, 6FC3).
  const std::uint16_t segment = 0x0810 + 0x2056;
  for (const auto& [routine, offset] : {std::pair{0x44F5, 10}, {0x44FB, 12}, {0x4504, 14}, {0x6FC3, 16}}) {
    t->codeByte(static_cast<std::uint16_t>(routine + 2)) = static_cast<std::uint8_t>(offset);
  }
  t->codeByte(0x7001 + 1) = 0x0A;  // odd change bytes
  t->codeByte(0x7001 + 2) = 0x0B;  // even ones
  const auto word = [&](std::uint16_t at, std::uint16_t value) { t->setFarWord(segment, at, value); };
  // Loop back to 0, two loops, the end after the second frame; frames at
  // 0x200 (plane 0: dot 168, then only a move) and 0x210 (plane 2: dot 169).
  word(0x100 - 6, 0);
  word(0x100 - 4, 2);
  word(0x100 - 2, 8);
  word(0x100, 0x200);
  word(0x102, 1);
  word(0x104, 0x210);
  word(0x106, 2);
  word(0x200, 2);
  t->farByte(segment, 0x202) = 0x03;
  t->farByte(segment, 0x203) = 0xFF;
  word(0x204, 0);
  word(0x210, 0);
  word(0x212, 1);
  t->farByte(segment, 0x214) = 0x04;
  const std::vector<std::uint16_t> sequence{0x44DD, 0x100, 0};
  for (std::size_t i = 0; i < sequence.size(); ++i) t->setDataWord(static_cast<std::uint16_t>(0x7000 + 2 * i), sequence[i]);
  t->runSequence(0x7000);
  std::vector<std::pair<int, int>> frames;
  for (int frame = 0; frame < 8 && t->dataWord(0x33E7) == 0x6FB5; ++frame) {
    t->displayPlane(0)[168] = 0;
    t->displayPlane(2)[169] = 0;
    t->displayTick();
    frames.emplace_back(dot(0, 168), dot(2, 169));
  }
  EXPECT_EQ(frames, (std::vector<std::pair<int, int>>{{0x0A, 0}, {0, 0x0B}, {0, 0}, {0x0A, 0}, {0, 0x0B}, {0, 0}, {0, 0}}));
  EXPECT_EQ(t->farWord(segment, 16), 0x100);
  EXPECT_EQ(t->farWord(segment, 14), 0);
}

TEST_F(DisplayTest, TheIdleHandlerWatchesForANewHighScore) {
  t->dataByte(0x3713) = 0;
  t->codeByte(0x3475) = 255;
  digits(0x45B6, "000000001000");
  digits(0x5000, "000000000999");  // the top high score
  t->call(0x535B);
  EXPECT_EQ(t->dataByte(0x33F1), 255);
  EXPECT_EQ(t->dataByte(0x33E1), 255);
  EXPECT_EQ(t->dataWord(0x33E7), 0x5285);  // the high-score sequence waits
  EXPECT_EQ(t->dataWord(0x36F6), 1);
  // An equal score is not beaten.
  digits(0x5000, "000000001000");
  t->dataByte(0x33F1) = 0;
  t->call(0x535B);
  EXPECT_EQ(t->dataByte(0x33F1), 0);
  // Nothing happens while an attract text runs.
  t->codeByte(0x3475) = 0;
  t->call(0x535B);
  EXPECT_EQ(t->dataWord(0x36F6), 2);
}

TEST_F(DisplayTest, TheHighScoreBranchOfASequence) {
  std::vector<std::string> taken;
  t->bindOwn(0x0100, [&] { taken.push_back("beaten"); });
  t->bindOwn(0x0101, [&] { taken.push_back("not beaten"); });
  t->setDataWord(0x13CD, 0x0100);
  const std::vector<std::uint16_t> sequence{0x5456, 0x0101};
  for (std::size_t i = 0; i < sequence.size(); ++i) t->setDataWord(static_cast<std::uint16_t>(0x7000 + 2 * i), sequence[i]);
  digits(0x45B6, "000000000000");
  digits(0x5000, "000000000000");
  t->runSequence(0x7000);
  digits(0x45B6, "100000000000");
  t->runSequence(0x7000);
  t->runSequence(0x7000);  // only once per game
  EXPECT_EQ(taken, (std::vector<std::string>{"not beaten", "beaten", "not beaten"}));
}

TEST_F(DisplayTest, TheYesNoQuestionEndsTheTableOnY) {
  t->dataByte(0x3654 + 0x15) = 'Y';
  t->dataByte(0x3654 + 0x31) = 'N';
  struct Case {
    std::uint8_t key;
    std::uint16_t countdownAfter;
    std::uint8_t endMarker;
  };
  for (const Case c : {Case{255, 1, 0}, Case{0x02, 1, 0}, Case{0x31, 0, 0}, Case{0x15, 0, 255}}) {
    t->codeByte(0x3732) = 0;
    t->dataByte(0x36E9) = c.key;
    t->setDataWord(0x33E7, 0x5287);
    t->setDataWord(0x33E9, 9);
    t->displayTick();
    EXPECT_EQ(t->dataWord(0x33E9), c.countdownAfter) << int(c.key);
    EXPECT_EQ(t->codeByte(0x3732), c.endMarker) << int(c.key);
  }
}

TEST_F(DisplayTest, TheMarqueeScrollsItsTextDotByDot) {
  // Picture codes 1 in both layers: one store at the position.
  t->codeByte(0x70B0) = 0x88;
  t->codeByte(0x70B1) = 0x07;
  t->codeByte(0x70B2) = 0xC3;
  t->setDataWord(0x6002, 0x0010);                    // + 70A0
  t->setDataWord(0x5E02, static_cast<std::uint16_t>(0x70B0 - 0x7C10));  // + 7C10
  t->codeByte(0x6EAE + 1) = 0x0A;
  t->codeByte(0x6EAE + 2) = 0x0B;
  t->codeByte(0x6FB0) = 1;
  t->codeByte(0x6FAF) = 4;
  t->setCodeWord(0x6FB1, 168);
  t->setCodeWord(0x6FB3, 168);
  t->codeByte(0x6F97) = 8;
  for (std::uint16_t i = 0; i < 21; ++i) t->dataByte(static_cast<std::uint16_t>(0x7000 + i)) = 1;
  t->dataByte(0x7015) = 255;
  t->setDataWord(0x33E7, 0x6E9C);
  t->setDataWord(0x33E9, 0x7000);
  t->displayTick();
  EXPECT_EQ(dot(0, 168), 0x0A);
  EXPECT_EQ(dot(0, 168 + 80), 0x0A);  // the 21st character
  EXPECT_EQ(dot(2, 167), 0x0A);       // the second pass, one dot left
  EXPECT_EQ(t->codeWord(0x6FB1), 167);
  EXPECT_EQ(t->codeWord(0x6FB3), 167);
  EXPECT_EQ(t->codeByte(0x6F97), 6);
  EXPECT_EQ(t->dataWord(0x44A8), 0x7000);
  int frames = 1;
  while (t->dataWord(0x33E7) == 0x6E9C && frames < 20) {
    t->displayTick();
    ++frames;
  }
  EXPECT_EQ(frames, 5);  // four frames a character, then the end is in sight
  EXPECT_EQ(t->dataWord(0x44A8), 0x7002);
}

}  // namespace
}  // namespace lumen
