/*
 * These tests check the lamp queue, blinking, the attract flasher, sequences, timed lamps and ball
 * placement. Lamp changes are queued as colour entries and reach the palette only at
 * flushLampQueue(). Each step method is followed by a flush, so the palette reflects that step.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/engine/stand_ins.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::TableUnderTest;

class LampsTest : public ::testing::Test {
 protected:
  // Each lamp's word points to its colour number, byte count and lit bytes. Colour c is written to
  // palette bytes from 3 × c.
  static std::vector<std::uint8_t> program() {
    auto b = test::carnivalForFrames();
    // Lamp 1: colour 2, bytes 10 20 30; lamp 2: colour 255, bytes 63 62 61 60.
    b.dataWord(0x12BD, 0x6000).dataBytes(0x6000, {2, 3, 10, 20, 30});
    b.dataWord(0x12BF, 0x6010).dataBytes(0x6010, {255, 4, 0x7F, 62, 61, 60});
    b.dataBytes(0x12B7, {0, 3, 1, 2, 3}).dataBytes(0x132D, {0, 3, 4, 5, 6});
    return b.build();
  }
  LampsTest() : t(program()) {}
  TableUnderTest t;
};

// lampOn(1) sets 3592 and lampOff(2) clears 3593 at once. The queue pointer in 3314 moves 5 bytes
// for lamp 1's entry and 6 for lamp 2's, while the palette waits for the flush.
TEST_F(LampsTest, QueuedColoursReachThePaletteAtTheFlush) {
  t->lampOn(1);
  t->lampOff(2);
  EXPECT_EQ(t->dataByte(0x3592), 255);
  EXPECT_EQ(t->dataByte(0x3593), 0);
  EXPECT_EQ(t->palette()[6], 0);
  EXPECT_EQ(t->dataWord(0x3314), 0x2F2C + 5 + 6);
  t->flushLampQueue();
  EXPECT_EQ(t->palette()[6], 10);
  EXPECT_EQ(t->palette()[8], 30);
  // Colour 255's second to fourth bytes wrap to the palette's start;
  // unlit bytes are halved and every byte is kept to 6 bits.
  EXPECT_EQ(t->palette()[765], 0x3F);
  // Colour 255 starts at byte 765. Unlit, the bytes 0x7F, 62, 61 and 60 become 63, 31, 30 and 30,
  // and the fourth wraps to byte 0.
  EXPECT_EQ(t->palette()[766], 31);
  EXPECT_EQ(t->palette()[0], 30);
  EXPECT_EQ(t->dataWord(0x3314), 0x2F2C);

  // While CV 4F23 is 255 the queue is kept.
  t->codeByte(0x4F23) = 255;
  // The queue keeps the 5 bytes of this entry and the palette keeps the lit value 10.
  t->lampOff(1);
  t->flushLampQueue();
  EXPECT_EQ(t->palette()[6], 10);
  EXPECT_EQ(t->dataWord(0x3314), 0x2F2C + 5);
}

TEST_F(LampsTest, AFullQueueIsFlushedRatherThanOverrunningItsEnd) {
  for (int i = 0; i < 250; ++i) t->lampOn(1);  // 1250 bytes into a 1000-byte queue
  // The pointer never passes the queue's end at 3314, and lamp 1 is lit by a flush it set off
  // itself.
  EXPECT_LE(t->dataWord(0x3314), 0x3314);
  EXPECT_EQ(t->palette()[6], 10);
}

// blinkLamp stores the lamp in 3555 and the period, twice the on-time, in 3558. The palette
// alternates lit 10 and unlit 5, two steps each. clearBlinkTable empties both entries.
TEST_F(LampsTest, BlinkingShowsTheLampLitAndUnlitInTurn) {
  t->blinkLamp(1, 0, 2);  // on-time 2, period 4
  EXPECT_EQ(t->dataByte(0x3555), 1);
  EXPECT_EQ(t->dataByte(0x3558), 4);
  std::vector<int> shown;
  for (int frame = 0; frame < 7; ++frame) {
    t->blinkStep();
    t->flushLampQueue();
    shown.push_back(t->palette()[6]);
  }
  EXPECT_EQ(shown, (std::vector<int>{10, 10, 5, 5, 10, 10, 5}));
  t->stopBlinking(1);
  EXPECT_EQ(t->dataByte(0x3555), 0);
  t->blinkLamp(2, 0, 1);
  t->blinkLamp(1, 0, 1);
  t->clearBlinkTable();
  EXPECT_EQ(t->dataByte(0x3555), 0);
  EXPECT_EQ(t->dataByte(0x3559), 0);
}

TEST_F(LampsTest, TheAttractFlasherAlternatesItsTwoColourLists) {
  t->setDataWord(0x3390, 2);
  t->setDataWord(0x3392, 2);
  t->setDataWord(0x3394, 255);
  t->dataByte(0x3396) = 255;
  std::vector<int> shown;
  for (int frame = 0; frame < 6; ++frame) {
    t->flasherStep();
    t->flushLampQueue();
    shown.push_back(t->palette()[0]);
  }
  // Both colour lists at 12B7 and 132D write colour 0, with first bytes 1 and 4. The first step
  // shows nothing, then each list shows for two steps in turn. flasherOff leaves the last list
  // shown.
  EXPECT_EQ(shown, (std::vector<int>{0, 4, 4, 1, 1, 4}));
  t->flasherOff();
  t->flushLampQueue();
  EXPECT_EQ(t->dataByte(0x3396), 0);
  EXPECT_EQ(t->palette()[0], 1);
}

TEST_F(LampsTest, SequencesRunSkipAndJump) {
  std::vector<std::uint16_t> pointers;
  t->bindOwn(0x0100, [&] { pointers.push_back(t->dataWord(0x33E5)); });
  // A sequence at 7000: 0100, an argument, 0100, then the end.
  t->setDataWord(0x7000, 0x0100);
  t->setDataWord(0x7002, 0x0100);
  t->setDataWord(0x7004, 0);
  t->runSequence(0x7000);
  EXPECT_EQ(t->dataByte(0x45DA), 18);
  t->sequenceNext();
  // The bound routine records the sequence pointer 33E5 each time it runs: 0 on the run started by
  // runSequence, then 7002, the argument word. The 0 at 7004 ends the sequence and sets the
  // pointer back to 0.
  EXPECT_EQ(pointers, (std::vector<std::uint16_t>{0, 0x7002}));
  t->sequenceNext();
  EXPECT_EQ(t->dataWord(0x33E5), 0);
  t->sequenceJump(0x7002);
  EXPECT_EQ(t->dataWord(0x33E5), 0x7002);
  t->sequenceSkip(2);
  EXPECT_EQ(t->dataWord(0x33E5), 0);  // the word there is 0: the sequence ends
}

TEST_F(LampsTest, TimedLampsCountBetweenTheirTimes) {
  // counter 0, restart 0, off at 2, on at 3, lamp 1; then the end.
  t->setDataWord(0x0F41, 0);
  t->setDataWord(0x0F43, 0);
  t->setDataWord(0x0F45, 2);
  t->setDataWord(0x0F47, 3);
  t->dataByte(0x0F49) = 1;
  t->setDataWord(0x0F4B, 0xFFFF);
  std::vector<int> shown;
  for (int frame = 0; frame < 6; ++frame) {
    t->timedLampStep();
    t->flushLampQueue();
    shown.push_back(t->palette()[6]);
  }
  // The first step shows nothing. The lamp then repeats unlit 5 once and lit 10 twice, so with
  // restart 0 the pattern repeats every three steps.
  EXPECT_EQ(shown, (std::vector<int>{0, 5, 10, 10, 5, 10}));
}

TEST_F(LampsTest, PlacingTheBallSetsItsFixedPointPosition) {
  t->dataByte(0x331A) = 255;
  t->setDataWord(0x2EEC, 77);
  t->putBall(300, 570);
  EXPECT_EQ(t->dataWord(0x2EE0), 300);
  // Positions are 32-bit fixed point with 10 fractional bits, low word first: 300 is stored as 300
  // × 1024.
  EXPECT_EQ(t->dataWord(0x2EE4) | t->dataWord(0x2EE6) << 16, 300 * 1024);
  EXPECT_EQ(t->dataWord(0x2EE8) | t->dataWord(0x2EEA) << 16, 570 * 1024);
  EXPECT_EQ(t->dataByte(0x331A), 0);
  EXPECT_EQ(t->dataWord(0x2EEC), 0);
  EXPECT_TRUE(t->teleportPending());
}

}  // namespace
}  // namespace lumen
