/*
 * Tests addScore, scoreRecord and plainScoreRecord on a CarnivalUnderTest. Scores are twelve
 * decimal digits, one byte each, written with putDigits and read back with digitsAt. The
 * ScoreRecordTest fixture zeroes the score digits at 0x45B6, the bonus digits at 0x3399 and
 * several flag bytes, then lays out a song and a waiting sequence at fixed addresses. Each test
 * writes a record at `record` in its song form or its priority form and checks the amounts, the
 * song priority byte 0x3389, the flags and the started sequence.
 */
#include <gtest/gtest.h>

#include <string>

#include "tables/scoring.h"
#include "tests/tables/carnival_under_test.h"

namespace lumen {
namespace {

using test::CarnivalUnderTest;
using test::digitsAt;
using test::putDigits;

// Scratch addresses: a and b are 16 bytes apart, enough for twelve digits each, and a record of up
// to 29 bytes at 0x9100 ends well before the song at 0x9180.
constexpr std::uint16_t a = 0x9000, b = 0x9010, record = 0x9100, song = 0x9180, sequence = 0x91C0;

TEST(AddScore, DecimalDigitsWithTheGamesCarry) {
  CarnivalUnderTest t;
  struct Case {
    const char* destination;
    const char* source;
    const char* sum;
  };
  // Only twelve digits are kept, so 123456789012 + 876543210988 = 1000000000000 wraps to all
  // zeros; 9 + 9 gives digit 8 and a carry into the tens.
  for (const Case& c : {Case{"000000000999", "000000000001", "000000001000"},
                        Case{"000000999999", "000000000001", "000001000000"},  // across the two runs of six
                        Case{"999999999999", "000000000001", "000000000000"},  // wraps, no error
                        Case{"123456789012", "876543210988", "000000000000"},
                        Case{"000000000009", "000000000009", "000000000018"}}) {
    putDigits(*t, a, c.destination);
    putDigits(*t, b, c.source);
    addScore(*t, a, b);
    EXPECT_EQ(digitsAt(*t, a), c.sum) << c.destination << " + " << c.source;
  }
  // Into itself: doubled, carries included.
  putDigits(*t, a, "000000005678");
  // Source and destination may alias: 5678 + 5678 = 11356.
  addScore(*t, a, a);
  EXPECT_EQ(digitsAt(*t, a), "000000011356");
  // A digit byte of 10 goes through the same adjustment: 0 and a carry.
  putDigits(*t, a, "000000000000");
  // An out-of-range units byte of 10 plus 0 becomes digit 0 with a carry into the tens, reading
  // back as 10.
  t->dataByte(a + 11) = 10;
  putDigits(*t, b, "000000000000");
  addScore(*t, a, b);
  EXPECT_EQ(digitsAt(*t, a), "000000000010");
}

class ScoreRecordTest : public ::testing::Test {
 protected:
  // Starts every test with zero amounts, no current song priority, no held-back award and no
  // running mode, so each test sets only the byte it varies.
  ScoreRecordTest() {
    clear(0x45B6);
    clear(0x3399);
    t->dataByte(0x3389) = 0;
    t->dataByte(0x3398) = 0;
    t->dataByte(0x33E2) = 0;
    t->dataByte(0x33F8) = 0;
    t->setDataWord(0x36F6, 100);
    t->setDataWord(0x36F8, 0);
    t->setDataWord(0x33E5, 0);
    // A song of priority 20 and a sequence that waits.
    t->dataByte(song) = 12;
    t->dataByte(song + 1) = 1;
    t->dataByte(song + 2) = 20;
    t->setDataWord(sequence, 0x4D52);
    t->setDataWord(sequence + 2, 10);
    t->setDataWord(sequence + 4, 0);
  }
  void clear(std::uint16_t at) { putDigits(*t, at, "000000000000"); }
  // {song, [priority], 12 score digits, 12 bonus digits, sequence}.
  void withSong(std::uint16_t songRecord, std::uint16_t sequenceAt) {
    t->setDataWord(record, songRecord);
    putDigits(*t, record + 2, "000000001500");
    putDigits(*t, record + 14, "000000000200");
    t->setDataWord(record + 26, sequenceAt);
  }
  // The priority form has a zero song word and a priority byte at +2, which shifts the digits and
  // the sequence word one byte later, making the record 29 bytes.
  void withPriority(std::uint8_t priority, std::uint16_t sequenceAt) {
    t->setDataWord(record, 0);
    t->dataByte(record + 2) = priority;
    putDigits(*t, record + 3, "000000001500");
    putDigits(*t, record + 15, "000000000200");
    t->setDataWord(record + 27, sequenceAt);
  }
  // Shared by every scoring case: the amounts land whether or not the song is accepted, 0x33DE
  // becomes 255 and the 100 placed at 0x36F6 is cleared.
  void expectScored() {
    EXPECT_EQ(digitsAt(*t, 0x45B6), "000000001500");
    EXPECT_EQ(digitsAt(*t, 0x3399), "000000000200");
    EXPECT_EQ(t->dataByte(0x33DE), 255);
    EXPECT_EQ(t->dataWord(0x36F6), 0);
  }
  CarnivalUnderTest t;
};

TEST_F(ScoreRecordTest, ASongOfLowerPriorityIsRefusedButTheAmountsCount) {
  // Current priority 21 outranks the song's 20.
  t->dataByte(0x3389) = 21;
  withSong(song, sequence);
  EXPECT_FALSE(scoreRecord(*t, record));
  expectScored();
  EXPECT_EQ(t->dataWord(0x33E5), 0);  // no sequence
  EXPECT_EQ(t->dataByte(0x33F8), 255);
  EXPECT_EQ(t->dataByte(0x3389), 21);
}

TEST_F(ScoreRecordTest, AnAcceptedSongStartsTheSequence) {
  t->dataByte(0x3389) = 20;  // equal priority replaces
  withSong(song, sequence);
  EXPECT_TRUE(scoreRecord(*t, record));
  expectScored();
  EXPECT_EQ(t->dataWord(0x33E7), t->R<0x5285>());  // the sequence waits
  EXPECT_EQ(t->dataByte(0x33F8), 0);
  // Without a sequence the record reports false even though its song played.
  withSong(song, 0);
  EXPECT_FALSE(scoreRecord(*t, record));
  EXPECT_EQ(t->dataByte(0x33F8), 255);
}

TEST_F(ScoreRecordTest, PriorityFormAndHeldBackAwards) {
  struct Case {
    std::uint8_t priority, current, heldBack, mode;
    bool started;
  };
  // Equal priority starts the sequence; a lower one, a held-back award or a running mode refuses
  // it. The amounts are cleared each round because they accumulate.
  for (const Case& c : {Case{5, 5, 0, 0, true}, Case{4, 5, 0, 0, false}, Case{5, 0, 255, 0, false}, Case{5, 0, 0, 255, false}}) {
    t->dataByte(0x3389) = c.current;
    t->dataByte(0x3398) = c.heldBack;
    t->dataByte(0x33E2) = c.mode;
    clear(0x45B6);
    clear(0x3399);
    withPriority(c.priority, sequence);
    EXPECT_EQ(scoreRecord(*t, record), c.started) << int(c.priority) << " " << int(c.current);
    expectScored();
  }
}

TEST_F(ScoreRecordTest, WhileAModeRunsOnlyItsOwnSongsPlay) {
  t->dataByte(0x33E2) = 255;
  withSong(song, sequence);
  EXPECT_FALSE(scoreRecord(*t, record));
  EXPECT_EQ(t->dataByte(0x3389), 0);  // not played
  // A song whose offset's low byte is D 0C84 plays even now.
  t->dataByte(0x0C84) = static_cast<std::uint8_t>(song);
  EXPECT_FALSE(scoreRecord(*t, record));
  EXPECT_EQ(t->dataByte(0x3389), 20);
}

TEST_F(ScoreRecordTest, TheIdleDisplayGivesWayToTheScore) {
  t->setDataWord(0x36F8, 255);
  t->dataByte(0x33E1) = 0;
  withPriority(0, 0);
  scoreRecord(*t, record);
  EXPECT_EQ(t->dataWord(0x36F8), 0);
  EXPECT_EQ(t->dataWord(0x36F6), 0);
  EXPECT_EQ(t->dataByte(0x33E1), 255);  // a sequence (D 1ACC) was run
}

TEST_F(ScoreRecordTest, ThePlainFormAlwaysPlaysAndStarts) {
  t->dataByte(0x3389) = 30;  // would refuse the song
  t->dataByte(0x33E2) = 255;
  withSong(song, sequence);
  EXPECT_TRUE(plainScoreRecord(*t, record));
  expectScored();
  EXPECT_EQ(t->dataByte(0x33F8), 0);
  withPriority(0, 0);
  EXPECT_FALSE(plainScoreRecord(*t, record));
}

}  // namespace
}  // namespace lumen
