// Quiz Night's per-player state, its table reset, the routines its
// constructor binds (new game, cues, drain, tilt, the per-frame rule) and
// the steps of its own sequences.
#include "tables/quiz_night.h"

#include <utility>

namespace lumen {

namespace {
constexpr std::uint8_t digitBase = 55;  // display character of the digit 0
// The character written to leave a display cell empty; resetTable puts it before the multiplier's
// digit.
constexpr std::uint8_t blank = 32;
// Start of the eight players' saved records: at 40 bytes each they end just before 0x03A3, the
// live pass count's word.
constexpr std::uint16_t records = 0x0263;
// The fields fill a record exactly: score at 0, bonus at 12, the two set-done flags at 24 and 25,
// the pass value at 26 and the pass count's word at 38.
constexpr std::uint16_t recordBytes = 40;
// The live score's digit field; with bonus it is what the records keep and resetTable clears.
constexpr std::uint16_t score = 0x3E90;
constexpr std::uint16_t bonus = 0x2C2B;
}  // namespace

QuizNight::QuizNight(std::span<const std::uint8_t> file, std::shared_ptr<const OffsetMaps> maps)
    : Flow(file, 2, std::move(maps)) {
  bindRules();
  bindSteps();
  bindConstructorRoutines();
}

QuizNight::~QuizNight() = default;

// True when lamp 31's state byte is 255; zone19BD and the step at 0x2211 turn that lamp on.
bool QuizNight::hasExtraBall() { return lit(31); }
void QuizNight::matchStepDelay() { setCodeWord(0x0762, 14); }
std::uint16_t QuizNight::matchLength() { return 15; }
void QuizNight::gameOverLamps() {}
// Mirrors the digit: 3 becomes 6 and 9 becomes 0, and applying it twice gives the digit back.
std::uint8_t QuizNight::nextMatchDigit(std::uint8_t digit) { return static_cast<std::uint8_t>(9 - digit); }
// A new game (routine 0x00C6) sets this flag back to 0.
void QuizNight::awardMatch() { d(0x03BD) = 255; }
bool QuizNight::restoresOnPlayerChange() { return false; }
void QuizNight::ballStartSound() { playSong(0x08DE); }

// The same wall patch routine 0x10A9 applies, and the upper patch zone19BD applies when it opens
// the multiplier window.
void QuizNight::newBallLamps() {
  upperPatch(0x198E, 0x6484, 4, 20, 12);
  wallPatch(0x4FD8, 0x6624, 4, 14, 12);
}

void QuizNight::extraBall() {
  setDw(0x2FB2, 0);
  for (std::uint16_t x = 0x3EB4; x <= 0x3EBF; ++x) d(x) = 18;
  setDw(0x3EC0, 0);
  // The script pointer is set first; the routine called is the one whose offset is stored in the
  // word at 0x1738.
  scriptPointer = 0x1738;
  call(dw(0x1738));
}

// offset is a byte offset into the records, a multiple of 40; at() moves a field's offset in the
// first record into this one, so offset 40 gives r = 0x028B and at(0x026F) = 0x0297.
void QuizNight::savePlayer(std::uint16_t offset) {
  const auto r = static_cast<std::uint16_t>(records + offset);
  const auto at = [r](std::uint16_t field) { return static_cast<std::uint16_t>(r + field - records); };
  // Copies run from the live fields into the record; restorePlayer walks the same list the other
  // way.
  copy(at(0x0263), score);
  copy(at(0x026F), bonus);
  copy(at(0x027D), 0x03A5);
  setDw(at(0x0289), dw(0x03A3));
  d(at(0x027B)) = d(0x01BE);
  d(at(0x027C)) = d(0x01BF);
}

void QuizNight::restorePlayer() {
  // D 2FD6 is the 1-based player: player 1 reads offset 0, the record savePlayer(0) writes, and
  // player 3 reads 0x0263 + 80 = 0x02B3.
  const auto r = static_cast<std::uint16_t>(records + recordBytes * (d(0x2FD6) - 1));
  const auto at = [r](std::uint16_t field) { return static_cast<std::uint16_t>(r + field - records); };
  copy(score, at(0x0263));
  copy(bonus, at(0x026F));
  copy(0x03A5, at(0x027D));
  setDw(0x03A3, dw(at(0x0289)));
  d(0x01BE) = d(at(0x027B));
  d(0x01BF) = d(at(0x027C));
  // A set the player has completed shows collected again.
  if (d(0x01BE) == 0) return;
  // The first set's three flags go to 2 (collected); the second set is only looked at once the
  // first is done.
  d(0x01BA) = d(0x01B9) = d(0x01B7) = 2;
  for (const std::uint16_t lamp : {13, 14, 15}) lampOn(lamp);
  if (d(0x01BF) == 0) return;
  d(0x01BD) = d(0x01BB) = d(0x01BC) = 2;
  for (const std::uint16_t lamp : {28, 29, 30}) lampOn(lamp);
}

void QuizNight::resetTable() {
  // Score, bonus and the jackpot 0x15FC start empty, and 0x06CB is reloaded from 0x016D.
  for (const std::uint16_t x : {score, bonus, std::uint16_t{0x15FC}}) clearDigits(*this, x);
  d(0x2BE8) = 0;
  copy(0x06CB, 0x016D);
  // Both sets' question flags go back to dark (0).
  for (const std::uint16_t x : {0x01B7, 0x01B9, 0x01BA, 0x01BC, 0x01BD, 0x01BB}) d(x) = 0;
  // These window words count down in perFrame; zeroing them closes any window a shot had opened.
  for (const std::uint16_t x : {0x006A, 0x0072, 0x0074, 0x006C, 0x0070, 0x006E}) setDw(x, 0);
  d(0x01B8) = 0;
  d(0x01C0) = 0;
  // Multiplier 1, shown as a blank and the digit 1 in the same two cells multiplierStep writes.
  d(0x0854) = 1;
  d(0x1CF7) = blank;
  d(0x1CF8) = digitBase + 1;  // "1"
  clearBlinkTable();
  resetLamps();
  questionGate(false);
  // Lamp 7 + i belongs to drop target i, and targetUp draws that target standing in the wall mask.
  for (std::uint16_t i = 0; i < 4; ++i) {
    lampOn(static_cast<std::uint16_t>(7 + i));
    targetUp(i);
  }
  stopBlink(1, 15);
}

void QuizNight::bindConstructorRoutines() {
  bindOwn(0x0004, [this] { resetLamps(); });
  bindOwn(0x00C6, [this] {
    // A new game.
    d(0x03BD) = 0;
    clearDigits(*this, 0x03A5);
    setDw(0x03A3, 0);
    d(0x01BE) = d(0x01BF) = 0;
    resetLamps();
    clearBlinkTable();
    // resetTable runs before the eight savePlayer calls, so each record starts from the cleared
    // score, bonus, pass value, pass count and set flags.
    resetTable();
    for (std::uint16_t n = 0; n < 8; ++n) savePlayer(static_cast<std::uint16_t>(recordBytes * n));
    copy(0x0617, 0x0631);
    for (std::uint16_t i = 0; i < 16; ++i) {
      d(static_cast<std::uint16_t>(0x1A2E + i)) = blank;
      d(static_cast<std::uint16_t>(0x1A40 + i)) = blank;
    }
  });
  bindOwn(0x0124, [this] {
    playSong(0x08E1);
    // 0x1DCD takes the byte two past the song's offset; routine 0x013D does the same with its own
    // song.
    d(0x1DCD) = d(0x08E3);
    d(0x1DCB) = 9;
  });
  bindOwn(0x013D, [this] {
    playSong(0x08DE);
    d(0x1DCD) = d(0x08E0);
    d(0x1DCB) = 0;
  });
  bindOwn(0x0150, [this] { drain(); });
  // The task drain starts; its counter word is 0x2E86.
  bindTimed(0x01D2, 0x2E86, 5, [this] { playSound(0x0871); });
  bindOwn(0x0BD5, [this] {
    setDw(0x2FB2, 0);
    // 0x2C72 is cleared when the ball leaves the shooter lane (routine 0x1077).
    if (d(0x2C72) == 0) endTask();
  });
  bindOwn(0x0CD7, [this] {
    // Tilt: the flippers die, every lamp shows dark (their states are kept).
    d(0x2C61) = 0;
    playSong(0x08B3);
    d(0x1DCB) = 55;
    runSequence(0x1A0A);
    clearBlinkTable();
    darkenLamps();
  });
  bindOwn(0x0CF6, [this] { playSong(0x08B0); });
  // Nothing on this table turns with the flipper buttons.
  bindOwn(0x0CFD, [this] {
    // Only the value 255 is reset; any other value stays.
    if (d(0x2C1D) == 255) d(0x2C1D) = 0;
  });
  bindOwn(0x1D9D, [this] { perFrame(); });
  bindOwn(0x1F40, [this] {
    // Grows the first kind's jackpot by D 016D, as a drop target hit does.
    modeGrowth(0x016D, 255);
    setDw(0x2FB2, 0);
    if (dw(0x2FB4) == 255) {
      runSequence(0x19DC);
      setDw(0x2FB4, 0);
    }
  });
  bindOwn(0x21A4, [this] {
    // The countdown display has run out: the modes end.
    if (d(0x2FAF) != 42 || d(0x2FB0) != digitBase) return;
    // Each running mode (flag 255) plays the end song, so with both running it plays twice; the
    // flags and 0x2C1B are cleared even when neither ran.
    for (const std::uint16_t mode : {0x01B5, 0x01B6}) {
      if (d(mode) != 255) continue;
      d(0x1DCE) = 1;
      playSong(0x08FD);
      d(0x1DCB) = 3;
    }
    d(0x01B6) = d(0x01B5) = d(0x2C1B) = 0;
    d(0x1DCB) = 3;
    d(0x1DCE) = 1;
  });
}

void QuizNight::drain() {
  d(0x2C60) = 255;
  setDw(0x2C17, 369);
  putBall(135, 28);
  // The hold flag holdAtWheel sets and the releases clear.
  d(0x29EC) = 255;
  // Clearing 0x2C74 makes modeRuns false; 0x2C61 is cleared as tilt clears it.
  d(0x2C61) = d(0x2C74) = d(0x2C1B) = 0;
  record(0x0838);
  d(0x1DCB) = 55;
  startTask(0x01D2);
}

void QuizNight::countDown(std::uint16_t word) {
  // Stops at 0: a word at 1 reaches 0 and then stays there.
  if (dw(word) != 0) setDw(word, static_cast<std::uint16_t>(dw(word) - 1));
}

void QuizNight::perFrame() {
  // A lamp's timer: at 120 frames left the lamp hurries, at 0 it ends. The
  // timers of lamps 5 and 16 restart their lamp's blinking; those of lamps 12
  // and 4 only add the fast blink to the slow one their shots started, and
  // the end stops the first of the two.
  const auto timer = [this](std::uint16_t word, std::uint16_t lamp, std::uint8_t hurry, bool restart, bool keepState) {
    // A timer at 0 does nothing. One set below 120, as hole sets 0x0076 to 10, skips the hurry and
    // just ends, and one set to 1 ends its lamp on the next frame.
    if (dw(word) == 0) return;
    countDown(word);
    if (dw(word) == 120) {
      if (restart) stopBlinking(lamp);
      blinkLamp(lamp, 0, hurry);
    } else if (dw(word) == 0) {
      stopBlinking(lamp);
      if (keepState) {
        showLamp(lamp, false);
      } else {
        lampOff(lamp);
      }
    }
  };
  timer(0x0064, 5, 2, true, false);
  timer(0x0066, 16, 2, true, false);
  // The blink phase runs 0 to 19 and wraps; otherPhase adds 10 mod 20, half a cycle later.
  d(0x0060) = d(0x0060) >= 19 ? 0 : static_cast<std::uint8_t>(d(0x0060) + 1);
  // The wheel's current delay: when it runs out, wheelStep moves the lamp and loads the next
  // delay, or ends the spin.
  if (dw(0x0122) != 0) {
    countDown(0x0122);
    if (dw(0x0122) == 0) wheelStep();
  }
  for (const std::uint16_t window : {0x0068, 0x006A, 0x006C, 0x006E, 0x0070, 0x0072, 0x0074}) countDown(window);
  timer(0x0076, 12, 2, false, false);
  timer(0x0062, 4, 3, false, true);
}

void QuizNight::bindSteps() {
  bindWrapped(0x0678, [this] { startTaskInSequence(0x13A8); });
  bindWrapped(0x068F, [this] {
    d(0x2C74) = 0;
    stopOff(32);
    d(0x2C1B) = 0;
  });
  bindWrapped(0x06B6, [this] { blinkLamp(32, 0, 3); });
  bindOwn(0x06D0, [this] {
    // The match: its set-up runs at once.
    setDw(0x2C79, 0x06E5);
    // 0x2C79 and 0x2C7B take a routine offset and a count, as 0x201A and 0x203D also set them;
    // here the routine runs at once with countdown 1 and the count it leaves is stored back.
    setDw(0x2C7B, 1);
    d(0x2FD6) = 1;
    sequenceSkip(4);
    countdown = 1;
    call(0x06E5);
    setDw(0x2C7B, static_cast<std::uint16_t>(countdown));
  });
  // The current player as a digit: player 2 writes digitBase + 2.
  bindWrapped(0x1FE1, [this] { d(0x1AA8) = d(0x1A7B) = static_cast<std::uint8_t>(d(0x2FD6) + digitBase); });
  bindWrapped(0x1FFF, [this] { d(0x1A93) = static_cast<std::uint8_t>(d(0x2FD6) + digitBase); });
  bindOwn(0x455A, [] {});
  bindOwn(0x201A, [this] {
    d(0x005F) = 255;
    setDw(0x2C79, 0x455A);
    setDw(0x2C7B, 1);
    sequenceSkip(4);
  });
  bindWrapped(0x202E, [] {});
  bindOwn(0x203D, [this] {
    setDw(0x2C79, 0x204C);
    setDw(0x2C7B, 44);
    sequenceSkip(4);
  });
  // 0x2C75 is cleared when the ball leaves the shooter lane (routine 0x1077).
  bindOwn(0x204C, [this] { countdown = d(0x2C75) == 255 ? 34 : 0; });  // while players may still join
  bindOwn(0x205F, [this] { branchWhenZero(); });
  bindOwn(0x20A3, [] {});
  bindOwn(0x2155, [] {});
  bindWrapped(0x20A4, [this] {
    // The bonus times the multiplier, and the multiplier shown.
    copy(0x0855, bonus);
    // 0x0855 keeps the plain bonus, added multiplier - 1 more times: multiplier 3 triples the
    // bonus, and with 1 the loop does not run.
    for (int i = 1; i < d(0x0854); ++i) add(bonus, 0x0855);
    // Multipliers up to 9 keep the sum at or under 64 and show one digit; 10 or more shows 10.
    if (d(0x0854) + digitBase <= 64) {
      d(0x1AD0) = static_cast<std::uint8_t>(d(0x0854) + digitBase);
      d(0x1AD1) = blank;
    } else {
      d(0x1AD0) = digitBase + 1;  // "10"
      d(0x1AD1) = digitBase;
    }
  });
  bindOwn(0x20FC, [this] {
    // Multiplier 1 makes the script jump to the offset in its argument; otherwise it waits a frame
    // and moves on 4 bytes.
    if (d(0x0854) == 1) {
      sequenceJump(scriptArg(2));
      return;
    }
    waitFrames(1);
    sequenceSkip(4);
  });
  // The jackpot at 0x15FC joins the bonus.
  bindWaiting(0x2120, 2, [this] { add(bonus, 0x15FC); });
  bindOwn(0x214A, [this] { sequenceJump(scriptArg(2)); });
  bindOwn(0x2156, [this] { setDw(0x2C77, scriptPointer); });
  bindOwn(0x215B, [this] {
    // The pass value: D 01DF once for each pass of the ball.
    clearDigits(*this, 0x03B1);
    waitFrames(1);
    std::uint32_t times = dw(0x03A3);
    // A count of 0 runs the loop 65536 times; a count of 3 adds D 01DF three times before the
    // total joins the bonus.
    if (times == 0) times = 65536;
    for (std::uint32_t i = 0; i < times; ++i) add(0x03B1, 0x01DF);
    add(bonus, 0x03B1);
    sequenceSkip(2);
  });
  // Lamp 31 is the one hasExtraBall reads.
  bindWrapped(0x2211, [this] { lampOn(31); });
}

}  // namespace lumen
