/*
 * These tests drive the engine's kernel through a test table that logs the parts it calls by name.
 * They cover flipper and extended keys, the pause question, Escape, player keys, nudging, music,
 * typed codes, the order of steps in a frame, the view, and starting a table. Each test first sets
 * the data or code bytes it needs, then feeds PC scan codes through keyboard(), usually followed
 * by one tick. It then checks bytes, the palette or the call log.
 */
#include <gtest/gtest.h>

#include "engine/engine.h"
#include "tests/engine/stand_ins.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::TableUnderTest;

// PC scan codes for key presses. A release is the same code with the top bit set, as 0xAA for 0x2A
// below.
constexpr std::uint8_t escape = 0x01, keyP = 0x19, keyM = 0x32, keyN = 0x31, keyY = 0x15, keyA = 0x1E, keyB = 0x30,
                       keyC = 0x2E, keyX = 0x2D;

// Copies the characters before the terminating zero into data bytes. The '$' that callers end
// their texts with is copied like any other character.
void putText(Engine& engine, std::uint16_t offset, const char* text) {
  for (std::uint16_t i = 0; text[i] != 0; ++i) engine.dataByte(static_cast<std::uint16_t>(offset + i)) = static_cast<std::uint8_t>(text[i]);
}

// A table in the middle of a game: live, a ball in play, keys taken.
class KernelTest : public ::testing::Test {
 protected:
  static test::TableBuilder program() {
    auto b = test::carnivalForFrames();
    // Puts the characters Y and N at 3654 plus their scan codes (0x15 and 0x31), the two keys the
    // pause question takes as answers.
    b.data(0x3654 + 0x15, 'Y').data(0x3654 + 0x31, 'N');
    // The log line expected for this sound is "playNote 7 12 0 3", not these four bytes as they
    // stand.
    b.dataBytes(0x0C2D, {7, 12, 0, 2});  // the flipper sound
    return b;
  }
  // Every test starts in the middle of a game, with the bytes that inGame() sets.
  KernelTest() : t(program().build()) { inGame(); }
  // 3713 = 0 means in a game (attract mode is 255), 338A = 0 means the ball has been launched, and
  // 33CE = 0 means it has not drained.
  void inGame() {
    t->dataByte(0x2F29) = 255;
    t->dataByte(0x3713) = 0;
    t->codeByte(0x3475) = 255;
    t->dataByte(0x33CE) = 0;
    t->dataByte(0x338A) = 0;
    t->dataByte(0x33CF) = 255;
  }
  // The flipper and extended-key tests call keyboard() alone. The pause, Escape, player-key and
  // typed-code tests rely on the tick that follows here.
  void press(std::uint8_t key) {
    t->keyboard(key);
    t->tick();
  }
  TableUnderTest t;
};

// Left Shift (2A) sets 2F28 to 2 and Right Shift (36) sets it to 1. Each release code clears it
// back to 0.
TEST_F(KernelTest, AFlipperKeyHeldDownActsOnce) {
  t->keyboard(0x2A);
  t->keyboard(0x2A);  // the key repeats
  EXPECT_EQ(t->dataByte(0x2F28), 2);
  // The repeated press plays the note only once.
  EXPECT_EQ(t.log.count("playNote 7 12 0 3"), 1u);
  EXPECT_EQ(t->dataByte(0x338B), 255);
  t->keyboard(0xAA);
  EXPECT_EQ(t->dataByte(0x2F28), 0);
  t->keyboard(0x36);
  EXPECT_EQ(t->dataByte(0x2F28), 1);
  t->keyboard(0xB6);
  EXPECT_EQ(t->dataByte(0x2F28), 0);
}

// Each extended key arrives as the prefix E0 followed by its code. E0 1D (Right Ctrl) is ignored
// while 3713 is 255. In a game it sets 2F28 to 1, and E0 9D clears it.
TEST_F(KernelTest, ExtendedKeysPlayOnlyInAGame) {
  t->dataByte(0x3713) = 255;  // attract mode
  t->keyboard(0xE0);
  t->keyboard(0x1D);
  EXPECT_EQ(t->dataByte(0x2F28), 0);
  EXPECT_EQ(t->codeByte(0x3F89), 0);
  t->dataByte(0x3713) = 0;
  t->keyboard(0xE0);
  t->keyboard(0x1D);
  EXPECT_EQ(t->dataByte(0x2F28), 1);
  t->keyboard(0xE0);
  t->keyboard(0x9D);
  EXPECT_EQ(t->dataByte(0x2F28), 0);
  // Releasing Down selects the release routine even without a press.
  t->keyboard(0xE0);
  // E0 D0 is the release of Down and stores 5E6A in 23A7. The press, E0 50, stores 5E0D and sets
  // 354F to 255.
  t->keyboard(0xD0);
  EXPECT_EQ(t->dataWord(0x23A7), 0x5E6A);
  t->keyboard(0xE0);
  t->keyboard(0x50);
  EXPECT_EQ(t->dataWord(0x23A7), 0x5E0D);
  EXPECT_EQ(t->dataByte(0x354F), 255);
}

// P gives pause state 1, clears 2F29 and logs "stop", and a frame then runs no ball steps. Escape
// moves to state 2, the question. N returns to state 0, sets 33F0 to 30 and restores 2F29. Y stops
// the table and logs "setVolume 0".
TEST_F(KernelTest, PauseQuestionAndAnswers) {
  press(keyP);
  EXPECT_EQ(t->pauseState(), 1);
  EXPECT_EQ(t->dataByte(0x2F29), 0);
  EXPECT_EQ(t.log.count("stop"), 1u);
  t->frame();  // no steps while paused
  EXPECT_EQ(t.log.count("ballSteps"), 0u);
  press(escape);
  EXPECT_EQ(t->pauseState(), 2);
  press(keyN);
  EXPECT_EQ(t->pauseState(), 0);
  EXPECT_EQ(t->dataByte(0x33F0), 30);
  EXPECT_EQ(t->dataByte(0x2F29), 255);
  EXPECT_FALSE(t->stopped());

  press(keyP);
  press(escape);
  press(keyY);
  EXPECT_TRUE(t->stopped());
  EXPECT_EQ(t->pauseState(), 0);
  EXPECT_EQ(t.log.count("setVolume 0"), 1u);

  // Any key but Escape resumes from the first pause state.
  TableUnderTest other(program().build());
  // With 230F at 255, one tick enters pause state 1 without any key. The later A then resumes from
  // that state.
  other->dataByte(0x230F) = 255;
  other->dataByte(0x2F29) = 255;
  other->dataByte(0x3713) = 0;
  other->codeByte(0x3475) = 255;
  other->dataByte(0x338A) = 0;
  other->tick();
  EXPECT_EQ(other->pauseState(), 1);
  other->keyboard(keyA);
  other->tick();
  EXPECT_EQ(other->pauseState(), 0);
}

// Display rows here are 168 bytes apart. The byte at 168 + 5 is cleared while paused and reads
// 0x0F again after N, so resuming writes back what the pause kept. Plane 2 keeps its byte too.
TEST_F(KernelTest, PausingKeepsTheDotsOfTheFace) {
  t->displayPlane(0)[168 + 5] = 0x0F;
  t->displayPlane(2)[168 * 16 + 79] = 0x0F;
  press(keyP);
  t->displayPlane(0)[168 + 5] = 0;
  press(keyN);
  EXPECT_EQ(t->displayPlane(0)[168 + 5], 0x0F);
  EXPECT_EQ(t->displayPlane(2)[168 * 16 + 79], 0x0F);
  EXPECT_EQ(t->displayPlane(0)[168 + 6], 0x01);
  EXPECT_EQ(t->dataWord(0x33FA), 0x33FD + 320);
}

// While 338A is 0, Escape starts no task. At 255 it puts task 0B73 in slot 0, calls routine 01CD
// once, puts 300 in 2EE0 and sets the waiting key 36E9 to 255.
TEST_F(KernelTest, EscapeEndsAGameOnlyBeforeTheLaunch) {
  press(escape);
  EXPECT_EQ(t->dataWord(0x337F), 0);
  t->dataByte(0x338A) = 255;
  press(escape);
  EXPECT_EQ(t->dataWord(0x337F), 1);
  EXPECT_EQ(t->dataWord(0x331B), 0x0B73);
  EXPECT_EQ(t.log.count("R 01cd"), 1u);
  EXPECT_EQ(t->dataWord(0x2EE0), 300);
  EXPECT_EQ(t->dataByte(0x36E9), 255);
}

// 33E3 = 255 allows player keys, and 371A is the current player, 3 here. F2 asks for two players,
// fewer than three, so 3714 stays 0 and 33E3 stays 255. F3 is taken: 3714 holds its scan code and
// 33E3 is cleared.
TEST_F(KernelTest, PlayersKeysDuringTheFirstBall) {
  t->dataByte(0x338A) = 255;
  t->dataByte(0x33E3) = 255;
  t->dataByte(0x371A) = 3;
  press(0x3C);  // F2: fewer players than the current player
  EXPECT_EQ(t->dataByte(0x3714), 0);
  EXPECT_EQ(t->dataByte(0x33E3), 255);
  press(0x3D);  // F3
  EXPECT_EQ(t->dataByte(0x3714), 0x3D);
  EXPECT_EQ(t->dataByte(0x33E3), 0);

  // Return counts up to eight players.
  t->dataByte(0x371A) = 1;
  // Return (1C) adds a player: 7 becomes 8. A second Return leaves 8, the limit.
  t->dataByte(0x3716) = 7;
  t->dataByte(0x33E3) = 255;
  press(0x1C);
  EXPECT_EQ(t->dataByte(0x3716), 8);
  t->dataByte(0x33E3) = 255;
  press(0x1C);
  EXPECT_EQ(t->dataByte(0x3716), 8);
}

// Space (39) marks a nudge in 2310 and its release (B9) clears it. The next mainStep logs one
// "nudge".
TEST_F(KernelTest, SpaceMarksANudgeAndMTogglesTheMusic) {
  press(0x39);
  EXPECT_EQ(t->dataByte(0x2310), 255);
  press(keyM);
  EXPECT_EQ(t.log.count("toggleMusic"), 1u);
  t->dataByte(0x36E9) = 0x42;
  t->mainStep();
  EXPECT_EQ(t.log.count("nudge"), 1u);
  EXPECT_EQ(t->dataByte(0x36E9), 0x42);  // the nudge leaves the waiting key
  t->keyboard(0xB9);
  EXPECT_EQ(t->dataByte(0x2310), 0);
}

// With 33CE at 255, P neither pauses nor is kept as a letter: 36E9 reads 255. Once 33E7 holds
// 0609, M is stored in 36E9 as its scan code instead of toggling the music.
TEST_F(KernelTest, AfterTheDrainPAndMAreLettersOnlyInTheNameEntry) {
  t->dataByte(0x33CE) = 255;
  press(keyP);
  EXPECT_EQ(t->dataByte(0x36E9), 255);
  EXPECT_EQ(t->pauseState(), 0);
  t->setDataWord(0x33E7, 0x0609);
  press(keyM);
  EXPECT_EQ(t->dataByte(0x36E9), keyM);
  EXPECT_EQ(t.log.count("toggleMusic"), 0u);
}

// The code list at 373D holds a routine word followed by its text, entry after entry: 0500 with
// "ABC$", then 0501 with sixteen A's and '$' at 3745. The word 255 at 3756, right after that text,
// ends the list. 372D counts the typed characters, and they are stored from 372F.
TEST_F(KernelTest, TypedCodes) {
  t->dataByte(0x3713) = 255;
  t->setDataWord(0x373D, 0x0500);
  putText(*t, 0x373F, "ABC$");
  t->setDataWord(0x3743, 0x0501);
  putText(*t, 0x3745, "AAAAAAAAAAAAAAAA$");
  t->setDataWord(0x3756, 255);
  int found = 0;
  t->bindOwn(0x0500, [&] { ++found; });
  press(keyA);
  press(keyB);
  press(keyX);  // a wrong letter: typing restarts from it
  // After A, B and the wrong X, only "X" remains: the count is 1 and the next byte is blank.
  EXPECT_EQ(t->dataWord(0x372D), 1);
  EXPECT_EQ(t->dataByte(0x372F), 'X');
  EXPECT_EQ(t->dataByte(0x3730), ' ');
  press(keyA);  // "XA" starts no code: the typing restarts from "A"
  EXPECT_EQ(t->dataWord(0x372D), 1);
  press(keyB);
  EXPECT_EQ(found, 0);
  press(keyC);
  EXPECT_EQ(found, 1);
  EXPECT_EQ(t->dataWord(0x372D), 0);
  // Thirteen characters without a match clear the typing.
  for (int i = 0; i < 13; ++i) press(keyA);
  // The thirteenth unmatched A clears the typing, so the sixteen-A code is never reached this way.
  EXPECT_EQ(t->dataWord(0x372D), 0);
  EXPECT_EQ(t->dataByte(0x372F), ' ');
}

TEST_F(KernelTest, TypedCodeActions) {
  struct Case {
    std::uint16_t routine;
    std::uint8_t keyBits;
    std::uint8_t cheat;
    std::uint8_t balls;
  };
  t->dataByte(0x33DD) = 3;
  t->bindOwn(0x0000, [] {});  // the codes' text sequences are empty here
  // Each case lists a code routine with the key bits, cheat byte (372A) and ball count (33DD)
  // expected after it runs. 6B8F raises the balls from 3 to 5.
  for (const Case c : {Case{0x6B49, 0, 255, 3}, Case{0x6B7E, 4, 255, 3}, Case{0x6B8F, 4, 255, 5},
                       Case{0x6BA0, 0, 0, 3}, Case{0x6B01, 0, 0, 3}}) {
    // Only 372C is reset between cases. The 0 key bits, 0 cheat byte and 3 balls expected after
    // 6B8F show that 6BA0 sets these back rather than keeping the earlier values.
    t->dataByte(0x372C) = 0;
    t->call(c.routine);
    EXPECT_EQ(t->dataByte(0x372C), 255) << std::hex << c.routine;
    EXPECT_EQ(t->dataByte(0x2F28), c.keyBits) << std::hex << c.routine;
    EXPECT_EQ(t->dataByte(0x372A), c.cheat) << std::hex << c.routine;
    EXPECT_EQ(t->dataByte(0x33DD), c.balls) << std::hex << c.routine;
  }
}

// In attract mode, Escape calls the routine whose word is at 4414, clears code byte 3475 and sets
// 3195 to 255. With 3195 still set, a second Escape calls nothing and leaves 36E9 at 255.
TEST_F(KernelTest, EscapeInAttractModeAsksForTheHighScores) {
  t->dataByte(0x3713) = 255;
  t->setDataWord(0x4414, 0x0100);
  int shown = 0;
  t->bindOwn(0x0100, [&] { ++shown; });
  press(escape);
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(t->codeByte(0x3475), 0);
  EXPECT_EQ(t->codeByte(0x3195), 255);
  t->codeByte(0x3475) = 255;
  press(escape);  // asked for already
  EXPECT_EQ(shown, 1);
  EXPECT_EQ(t->dataByte(0x36E9), 255);
}

// One frame logs two ball steps, then the per-frame part, routine 2AB1, zones and contacts, and
// routine 0FCC, in that order.
TEST_F(KernelTest, AFrameRunsTheStepsInOrder) {
  t->frame();
  EXPECT_EQ(t.log.calls, (std::vector<std::string>{"ballSteps", "ballSteps", "perFrame", "R 2ab1",
                                                   "zonesAndContacts", "R 0fcc"}));
  t->frame();
  EXPECT_EQ(t.log.count("R 0fcc"), 2u);
  // The table's end marker stops it at the next tick.
  t->codeByte(0x3732) = 255;
  // With code byte 3732 at 255, this tick stops the table.
  t->tick();
  EXPECT_TRUE(t->stopped());
}

// FFFF in 3383 and 3385 makes the view follow the ball, whose line is 300 in 2EE2. Code byte 444B
// is set to 255 before each secondStep.
TEST_F(KernelTest, TheViewFollowsTheBall) {
  t->setDataWord(0x3383, 0xFFFF);
  t->setDataWord(0x3385, 0xFFFF);
  t->setDataWord(0x2EE2, 300);
  t->setDataWord(0x23AC, 11);
  t->codeByte(0x444B) = 255;
  t->secondStep();
  // 2F04 keeps the view in sixteenths of a line: 2293 is 143 lines and 5 sixteenths. The fixed
  // target 369 below gives exactly 402 × 16.
  EXPECT_EQ(t->dataWord(0x2F04), 2293);
  EXPECT_EQ(t->viewLine(), 143);
  EXPECT_EQ(t->dataWord(0x2F02), 110);
  // A fixed target.
  t->setDataWord(0x3383, 369);
  t->codeByte(0x444B) = 255;
  t->dataByte(0x23A9) = 0;
  t->secondStep();
  EXPECT_EQ(t->viewLine(), 402);
  EXPECT_EQ(t->dataWord(0x2F04), 402 * 16);
}

// F2 in attract mode starts a two-player game at the second step. It clears 3713, sets player 1,
// makes the view follow the ball and starts task 61E9 in slot 0. Routines 000B, 0202 and 0BCA are
// logged three times in total.
TEST_F(KernelTest, APlayersKeyInAttractModeStartsAGame) {
  t->dataByte(0x3713) = 255;
  t->dataByte(0x33E3) = 255;
  press(0x3C);  // F2: two players
  t->secondStep();
  EXPECT_EQ(t->dataByte(0x3713), 0);
  EXPECT_EQ(t->dataByte(0x3716), 2);
  EXPECT_EQ(t->dataByte(0x1D9B), 0x39);
  EXPECT_EQ(t->dataWord(0x3383), 0xFFFF);
  EXPECT_EQ(t->dataByte(0x371A), 1);
  EXPECT_EQ(t->dataWord(0x331B), 0x61E9);
  EXPECT_EQ(t.log.count("R 000b") + t.log.count("R 0202") + t.log.count("R 0bca"), 3u);
  // More players may be added once the task has counted 15 frames.
  for (int frame = 0; frame < 16; ++frame) t->runTasks();
  // After 16 passes the task has counted its 15 frames and ended, which frees slot 0 and allows
  // player keys again.
  EXPECT_EQ(t->dataByte(0x33E3), 255);
  EXPECT_EQ(t->dataWord(0x331B), 0x69FC);
}

class StartTest : public ::testing::Test {
 protected:
  static test::TableBuilder program() {
    auto b = test::carnivalForFrames();
    // The slope table: two entries whose downhill pull is 100.
    b.immw(0x30E9, 1, 0x7000).immw(0x30F9, 1, 2).dataWord(0x7002, 100).dataWord(0x7006, 100);
    b.dataWord(0x68A2, 0xFF00).dataWord(0x68A4, 400);  // flipper strengths -256 and 400
    // The last picture strip's colours.
    const char* tag = "CMAP";
    for (int i = 0; i < 4; ++i) b.farByte(0x6A9C, 100 + i, static_cast<std::uint8_t>(tag[i]));
    for (int i = 0; i < 768; ++i) b.farByte(0x6A9C, 108 + i, static_cast<std::uint8_t>(4 * (i % 64)));
    b.farByte(0x6A9C, 108, 0xFC);
    // A strip without a colour map: the bytes after its first 32 KB are taken.
    b.farByte(0x5224, 32776, 0x80).farByte(0x5224, 32776 + 767, 0x40);
    // Cover mask rows and a colour list to dim.
    b.farByte(0x2F94, 0x0580 + 40, 0xAB).farByte(0x358C, 0x0480 + 40 * 575 + 39, 0xCD);
    b.dataBytes(0x1079, {1, 2, 100, 200, 50, 10, 20, 30, 0});
    // A timed lamp whose off- and on-times are durations.
    b.dataWord(0x0F41, 0).dataWord(0x0F43, 5).dataWord(0x0F45, 10).dataWord(0x0F47, 20).dataWord(0x0F4B, 0xFFFF);
    return b;
  }
  StartTest() : t(program().build()) {}
  TableUnderTest t;
};

TEST_F(StartTest, StartPreparesTheTableAndEntersAttractMode) {
  Engine::HighScoreBytes scores{};
  scores[0].fill(9);
  scores[3][14] = 'Z';
  t->start({1, 1, 0, 1, 0, 0}, &scores);
  EXPECT_EQ(t->dataByte(0x33DD), 5);
  EXPECT_EQ(t->angle(), 0);
  // At angle 0 the pull of 100 becomes 97.
  EXPECT_EQ(t->dataWord(0x7002), 97);
  EXPECT_EQ(t->dataWord(0x23AC), 20);
  EXPECT_EQ(t.log.count("toggleMusic"), 1u);
  EXPECT_EQ(t->dataByte(0x3713), 255);
  EXPECT_EQ(t->codeByte(0x3475), 255);
  EXPECT_EQ(t->dataWord(0x3383), 369);
  EXPECT_EQ(t->viewLine(), 402);
  EXPECT_EQ(t->dataByte(0x2F29), 255);
  EXPECT_EQ(t->palette()[0], 63);
  EXPECT_EQ(t->palette()[1], 1);
  // After start, the loaded segments are read at 0810 plus their paragraph.
  EXPECT_EQ(t->farByte(0x0810 + 0x2F94, 0x0100 + 42), 0xAB);
  EXPECT_EQ(t->farByte(0x0810 + 0x358C, 42 * 575 + 39), 0xCD);
  // Bytes of a strip without a colour map are divided by four, as colour-map bytes are: 0x80
  // becomes 0x20 and 0x40 becomes 0x10. In the same way 0xFC gives palette entry 63 and 4 gives 1.
  EXPECT_EQ(t->farByte(0x0810 + 0x5224, 32776), 0x20);
  EXPECT_EQ(t->farByte(0x0810 + 0x5224, 32776 + 767), 0x10);
  EXPECT_EQ(t->dataByte(0x5000), 9);
  EXPECT_EQ(t->dataByte(0x5000 + 48 + 14), 'Z');
  EXPECT_EQ(t->dataByte(0x107A), 6);
  // Each colour byte is scaled by 162/256: 100 × 162 / 256 = 63.
  EXPECT_EQ(t->dataByte(0x107B), 100 * 162 / 256);
  for (const char* part : {"prepare", "fillFlipperFrames", "startFlippers", "R 0004", "R 01cd", "start"}) {
    EXPECT_EQ(t.log.count(part), 1u) << part;
  }
  // The task table has 50 two-byte slots, so 331B + 98 is the last one, still free.
  EXPECT_EQ(t->dataWord(0x331B + 98), 0x69FC);
  // The timed lamp's durations become running times from the restart value 5: 5 + 10 = 15, then 15
  // + 20 = 35.
  EXPECT_EQ(t->dataWord(0x0F45), 15);
  EXPECT_EQ(t->dataWord(0x0F47), 35);

  // ANGLE higher raises the pull and makes the flippers a quarter stronger.
  t->setAngle(2);
  // Angle 2 raises the pull to 103 and multiplies each flipper strength by 5/4: −256 becomes −320
  // and 400 becomes 500. 362F reads 0 at angle 2 and 1 at angle 0.
  EXPECT_EQ(t->dataWord(0x7002), 103);
  EXPECT_EQ(static_cast<std::int16_t>(t->dataWord(0x68A2)), -320);
  EXPECT_EQ(t->dataWord(0x68A4), 500);
  EXPECT_EQ(t->dataByte(0x362F), 0);
  t->setAngle(7);  // clamped
  EXPECT_EQ(t->angle(), 2);
  t->setAngle(0);
  EXPECT_EQ(t->dataWord(0x7002), 97);
  EXPECT_EQ(t->dataWord(0x68A4), 400);
  EXPECT_EQ(t->dataByte(0x362F), 1);
}

TEST(StartBytesTest, AreMadeFromTheGameSettings) {
  using Bytes = std::array<std::uint8_t, 6>;
  // The first byte is 1 for five balls and 0 for three, which matches start() giving five balls
  // for a first byte of 1. The second setting is inverted: 1 gives 0 and 0 gives 1.
  EXPECT_EQ(Engine::startBytesFromSettings({5, 1, 2, 3, 1, 1}), (Bytes{1, 0, 2, 1, 0, 1}));
  EXPECT_EQ(Engine::startBytesFromSettings({3, 0, 0, 0, 0, 0}), (Bytes{0, 1, 0, 0, 0, 0}));
}

TEST_F(StartTest, GreyColoursAverageEveryTriple) {
  t->codeByte(0x6A34 + 1) = 1;  // one colour list
  t->start({0, 0, 1, 0, 0, 1}, nullptr);
  // The dimmed triple 63, 126, 31 (100, 200 and 50 × 162/256) averages to 73, and every byte of
  // the triple is set to it.
  EXPECT_EQ(t->dataByte(0x107B), (63 + 126 + 31) / 3);
  EXPECT_EQ(t->dataByte(0x107D), (63 + 126 + 31) / 3);
  EXPECT_EQ(t->palette()[0], t->palette()[2]);
}

}  // namespace
}  // namespace lumen
