// Turbo Jam's rules: the two target banks and their stage lamps, the timed
// targets and the multiplier awards they light, the holes, the lap pair
// with its lap value, milestones and lap record, the ladders and the modes,
// and the tasks that time their lamps and kick the ball out.
#include <algorithm>
#include <array>

#include "tables/turbo_jam.h"

namespace lumen {

namespace {
constexpr std::uint16_t score = 0x464D;
constexpr std::uint16_t bonus = 0x3361;
// The jackpot's 12-digit amount: jackpotReset refills it from 0982, shots add stepAmount or 03D0
// to it, and the lane hole pays it into the score.
constexpr std::uint16_t jackpot = 0x096A;
constexpr std::uint16_t stepAmount = 0x0976;  // what most shots add to the jackpot
constexpr std::uint8_t digitBase = 55;  // display character of the digit 0
constexpr std::uint8_t blankCell = 42;  // the display's blank digit cell
// Set to 255 by holdBall and by drain, and cleared when task 1A81 releases the ball.
constexpr std::uint16_t ballHeld = 0x2D3A;

// Bank 0 is lamps 16 to 18 and bank 1 is lamps 19 to 21. Each bank's hit flags sit next to one
// another, so a bank reaches its flags as firstHit + 0 to 2.
constexpr std::array<TurboJam::BankTarget, 6> bankTargets{{{0x11DE, 0x1067, 16, 0x120B, 0x366B, 0},
                                                           {0x1236, 0x1068, 17, 0x1263, 0x366D, 0},
                                                           {0x128E, 0x1069, 18, 0x12BB, 0x366F, 0},
                                                           {0x12E6, 0x106A, 19, 0x1313, 0x3671, 1},
                                                           {0x133E, 0x106B, 20, 0x136B, 0x3673, 1},
                                                           {0x1396, 0x106C, 21, 0x13C3, 0x3675, 1}}};
// Per bank: its first lamp and hit flag, its own lamp, its reset task with
// that task's counter.
struct Bank {
  std::uint16_t firstLamp, firstHit, lamp, reset, counter;
};
// Each bank's own lamp (24 or 25) is one of the four stage lamps 22 to 25 that stageCheck needs
// all lit.
constexpr std::array<Bank, 2> banks{{{16, 0x1067, 24, 0x1436, 0x3677}, {19, 0x106A, 25, 0x14D9, 0x3679}}};
// While a target's DW timer is not 0, hits on that target are ignored. perFrame counts the timer
// down from 20 and shows the lamp lit again when it reaches 0.
constexpr std::array<TurboJam::TimedTarget, 3> timedTargets{
    {{0x1EE3, 0x106D, 8}, {0x1F4F, 0x106F, 7}, {0x1FC0, 0x1071, 6}}};
}  // namespace

// Shows the lamp on whatever its state byte holds, whereas redraw shows each lamp by its state.
void TurboJam::stopShowLit(std::uint16_t lamp) {
  stopBlinking(lamp);
  showLamp(lamp, true);
}

// The range is inclusive. Each lamp stops blinking and shows on exactly when its state byte is
// 255, so state changes made without showLamp become visible here.
void TurboJam::redraw(std::uint16_t first, std::uint16_t last) {
  for (std::uint16_t n = first; n <= last; ++n) {
    stopBlinking(n);
    showLamp(n, lit(n));
  }
}

// When DW 378F holds 255, sequence 17FA runs once and the flag drops, so the sequence does not
// repeat on the next hit.
void TurboJam::scored() {
  d(0x33A6) = 255;
  setDw(0x378D, 0);
  if (dw(0x378F) == 255) {
    runSequence(0x17FA);
    setDw(0x378F, 0);
  }
}

// Adds the amount once per multiplier step in D 095D, and a multiplier of 0 counts as 1. With a
// multiplier of 3, for example, the amount is added three times.
void TurboJam::bonusUnits(std::uint16_t amount) {
  const std::uint16_t times = d(0x095D) == 0 ? 1 : d(0x095D);
  for (std::uint16_t i = 0; i < times; ++i) add(bonus, amount);
}

// Acts only while mode B's flag D 10A7 is 255. It grows the total at 1373, which step 2674 later
// adds to the bonus.
void TurboJam::jackpotCheck() {
  if (d(0x10A7) != 255) return;
  add(0x1373, 0x09E2);
  d(0x33A7) = 255;
}

// Acts only while mode A's flag D 10A8 is 255. It grows the total at 1424, which step 269E later
// adds to the bonus.
void TurboJam::secondAwardCheck() {
  if (d(0x10A8) != 255) return;
  add(0x1424, 0x09A6);
  d(0x33A7) = 255;
}

void TurboJam::jackpotReset() { copyDigits(*this, jackpot, 0x0982); }

// The hole tasks call this every time they run, so the ball stays pinned until the kick-out.
void TurboJam::holdBall() {
  d(ballHeld) = 255;
  putBall(256, 41);
}

void TurboJam::modeAStarts() {
  record(0x061E);
  d(0x33AA) = d(0x10A8) = 255;
}

void TurboJam::modeBStarts() {
  d(0x3351) = 0;
  playSong(0x0AA7);
  d(0x33AA) = 255;
  runSequence(0x12BC);
  d(0x10A7) = 255;
}

// A mode asked for while another runs waits in its task for that one to end.
void TurboJam::startModeA() {
  if (modeRuns()) {
    // Task 18BE retries until no mode runs, and it gives up once D 3396 is 255, which drain sets.
    startTask(0x18BE);
  } else {
    modeAStarts();
  }
}

void TurboJam::startModeB() {
  if (modeRuns()) {
    startTask(0x1903);
  } else {
    modeBStarts();
  }
}

// Emptying the ten-lamp ladder resets both its count and its limit, and it always asks for mode A.
void TurboJam::clearTenLampLadder() {
  for (std::uint16_t n = 41; n >= 32; --n) lampOff(n);
  setDw(0x1079, 0);
  setDw(0x107B, 0);
  startModeA();
}

// Lights the next lamp only while the count is below the limit. For example, count 3 and limit 4
// lights lamp 35 and makes the count 4; later steps then do nothing until tenLampExtend raises the
// limit.
void TurboJam::tenLampStep() {
  const std::uint16_t count = dw(0x1079);
  if (count >= dw(0x107B)) return;
  stopOn(static_cast<std::uint16_t>(32 + count));
  setDw(0x1079, static_cast<std::uint16_t>(count + 1));
  record(0x05E6);
  if (dw(0x1079) != 10) return;
  // The ladder is full: the release hole and the jackpot lane light.
  blinkLamp(9, otherPhase(), 15);
  lampOn(9);
  blinkLamp(15, phase(), 15);
  lampOn(15);
  // perFrame counts DW 1075 down and turns lamp 15 off at 0, so the jackpot lane stays lit for
  // 1200 frames.
  setDw(0x1075, 1200);
  record(0x0602);
}

// From 0 the limit rises 2, 4 and so on up to 10, and the two newly reachable lamps blink in
// opposite phases. Once the limit is 10, an extension pays record 0493 instead.
void TurboJam::tenLampExtend() {
  const std::uint16_t limit = dw(0x107B);
  if (limit == 10) {
    record(0x0493);
    return;
  }
  blinkLamp(static_cast<std::uint16_t>(32 + limit), phase(), 15);
  blinkLamp(static_cast<std::uint16_t>(33 + limit), otherPhase(), 15);
  setDw(0x107B, static_cast<std::uint16_t>(limit + 2));
}

// Counts 0 to 4 light lamps 26 to 30. At count 5 the count stays put: all six lamps fast-blink and
// DW 1089 is set to 30, so each further step restarts that window. perFrame calls sixLampReset
// when the window runs out.
void TurboJam::sixLampStep() {
  const std::uint16_t count = dw(0x1087);
  if (count != 5) {
    lampOn(static_cast<std::uint16_t>(26 + count));
    setDw(0x1087, static_cast<std::uint16_t>(count + 1));
    return;
  }
  setDw(0x1089, 30);
  for (std::uint16_t n = 26; n <= 31; ++n) blinkLamp(n, 0, 1);
}

// If lamp 2 (the release hole's bonus hold) is not already lit, the reset lights it blinking and
// clears D 10AB.
void TurboJam::sixLampReset() {
  setDw(0x1087, 0);
  stopGroupOff({26, 27, 28, 29, 30, 31});
  if (lit(2)) return;
  blinkLamp(2, phase(), 15);
  d(0x10AB) = 0;
  state(2) = 255;
}

// When all four stage lamps are lit, it extends and steps both ladders, then unlights the four,
// which blink fast until task 16B6 shows them dark after 45 frames. A true result tells the caller
// to skip its own lamp timer.
bool TurboJam::stageCheck() {
  for (std::uint16_t n = 22; n <= 25; ++n) {
    if (!lit(n)) return false;
  }
  tenLampExtend();
  sixLampStep();
  for (std::uint16_t n = 22; n <= 25; ++n) {
    state(n) = 0;
    blinkLamp(n, 0, 2);
  }
  startTask(0x16B6);
  record(0x05AE);
  return true;
}

// Once lamps 50 to 54 are all lit, they turn off and blink together until task 1BD9 stops them
// after 120 frames. DW 10A1 restarts at 0, so bonusLamp can light its five lamps again.
void TurboJam::topBankCheck() {
  for (std::uint16_t n = 50; n <= 54; ++n) {
    if (!lit(n)) return;
  }
  for (std::uint16_t n = 50; n <= 54; ++n) lampOff(n);
  stopGroupBlink({50, 51, 52, 53, 54}, 1);
  startTask(0x1BD9);
  setDw(0x10A1, 0);
}

void TurboJam::bonusLamp() {
  const std::uint16_t count = dw(0x10A1);
  if (count == 5) return;
  // Lamp numbers come from the game data, one every four bytes from 108F; for example, count 2
  // reads the byte at 1097.
  const std::uint8_t lamp = d(static_cast<std::uint16_t>(0x108F + 4 * count));
  setDw(0x10A1, static_cast<std::uint16_t>(count + 1));
  blinkLamp(lamp, phase(), 15);
  lampOn(lamp);
}

void TurboJam::stageAward() {
  // Requires all three conditions at 255: the lap pair sets 1081 and 1083, and the lane hole sets
  // 1085. All three then reset, so each award needs a fresh set.
  if (dw(0x1083) != 255 || dw(0x1081) != 255 || dw(0x1085) != 255) return;
  record(0x05CA);
  setDw(0x1083, 0);
  setDw(0x1081, 0);
  setDw(0x1085, 0);
  // The stage lamp is read from the count's low byte (D 108B) and the whole
  // word counts on: past 255 stages the lamps start again from 56.
  const auto lamp = static_cast<std::uint16_t>(d(0x108B) + 56);
  // The lamp number is odd for every second stage, starting with the second (count 1, lamp 57),
  // and those stages also light a bonus lamp.
  if (lamp % 2 != 0) bonusLamp();
  incDw(0x108B);
  // Counts 0 to 10 light lamps 56 to 66. From count 11 on, only lamp 67 is shown, and its state
  // byte is left as it was.
  if (lamp < 67) {
    lampOn(lamp);
  } else {
    showLamp(67, true);
  }
}

// Writes the value's last three decimal digits as display characters, hundreds first; 1042 shows
// as 042. With `blank`, a zero hundreds digit becomes the blank cell, so 42 gives blankCell, 59,
// 57.
void TurboJam::threeDigits(std::uint16_t value, std::uint16_t at, bool blank) {
  d(static_cast<std::uint16_t>(at + 2)) = static_cast<std::uint8_t>(value % 10 + digitBase);
  d(static_cast<std::uint16_t>(at + 1)) = static_cast<std::uint8_t>(value / 10 % 10 + digitBase);
  const std::uint16_t hundreds = value / 100 % 10;
  d(at) = blank && hundreds == 0 ? blankCell : static_cast<std::uint8_t>(hundreds + digitBase);
}

bool TurboJam::bankComplete(std::uint16_t bank) {
  jackpotCheck();
  add(score, 0x09B2);
  scored();
  bonusUnits(0x09CA);
  playSound(0x0A2A);
  const std::uint16_t first = banks[bank].firstLamp;
  // The caller sets the hit lamp's state before calling, so the current hit counts. Only the hit
  // that completes all three lamps adds 03D0 to the jackpot.
  const bool complete = lit(first) && lit(first + 1) && lit(first + 2);
  if (complete) add(jackpot, 0x03D0);
  return complete;
}

bool TurboJam::groupCheck() {
  jackpotCheck();
  playSound(0x0A2A);
  record(0x0690);
  // Needs lamps 6 to 8 all lit and no lockout running (DW 1073 at 0).
  if (!lit(6) || !lit(7) || !lit(8) || dw(0x1073) != 0) return false;
  record(0x06AD);
  // Awards waiting (D 1077) plus awards collected (D 1078) are capped at 8. The first award queued
  // lights lamp 4, and past the cap record 0704 pays instead.
  if (d(0x1077) + d(0x1078) < 8) {
    const std::uint8_t waiting = d(0x1077);
    d(0x1077) = static_cast<std::uint8_t>(waiting + 1);
    if (waiting == 0) {
      state(4) = 255;
      blinkLamp(4, 0, 10);
    }
  } else {
    record(0x0704);
  }
  for (std::uint16_t n = 6; n <= 8; ++n) blinkLamp(n, 0, 2);
  // For these 40 frames, rotation leaves lamps 6 to 8 alone. Afterwards perFrame stops them and
  // turns them off.
  setDw(0x1073, 40);
  return true;
}

void TurboJam::topBankLamp(std::uint16_t from, std::uint16_t scoreRecord, std::uint16_t to, bool inPhase) {
  stopOff(from);
  record(scoreRecord);
  state(to) = 255;
  blinkLamp(to, inPhase ? phase() : otherPhase(), 15);
  // The check runs after the new lamp's state is set, so lighting the fifth lamp completes the
  // bank in this same call.
  topBankCheck();
}

void TurboJam::bindRules() {
  bindOwn(0x11D1, [this] {
    setDw(0x2CFE, 0);
    d(0x331E) = 0;
  });
  bindBanks();
  bindTimed(0x16B6, 0x367B, 45, [this] {
    stopGroup({22, 23, 24, 25}, [this](std::uint16_t n) { showLamp(n, false); });
  });
  bindOwn(0x18BE, [this] {
    if (d(0x3396) == 255) {
      endTask();
    } else if (!modeRuns()) {
      modeAStarts();
      endTask();
    }
  });
  bindOwn(0x1903, [this] {
    if (d(0x3396) == 255) {
      endTask();
    } else if (!modeRuns()) {
      modeBStarts();
      endTask();
    }
  });
  bindOwn(0x193E, [this] { releaseHole(); });
  bindHoleTasks();
  bindOwn(0x1C04, [this] { upperHole(); });
  bindTimed(0x1CB4, 0x3687, 10, [this] { stopShowLit(23); });
  bindOwn(0x1D1F, [this] { laneHole(); });
  bindTimed(0x1EA9, 0x3689, 1200, [this] { stopOff(3); });
  // Empty routines: laneHole compares DW 331C against these two addresses to tell which lane the
  // ball came through.
  bindOwn(0x1EC5, [] {});
  bindOwn(0x1EC6, [] {});
  bindTimed(0x1EC7, 0x368B, 10, [this] { stopShowLit(22); });
  // Each lambda keeps a reference to an element of timedTargets, which has static storage
  // duration.
  for (const TimedTarget& t : timedTargets) bindOwn(t.routine, [this, &t] { timedTarget(t); });
  bindOwn(0x212F, [this] { record(0x0657); });
  bindOwn(0x2136, [this] {
    playSound(0x0A1A);
    record(0x0673);
  });
  bindOwn(0x2151, [this] { record(0x06C9); });
  bindOwn(0x2158, [this] {
    // The ball leaves the shooter lane (only when it came up the lane).
    if (dw(0x331C) != 0x11D1) return;
    d(0x33AB) = 0;
    playSong(0x0A44);
    d(0x2119) = 1;
    runSequence(0x12A4);
    d(0x33A8) = d(0x10AD) = d(0x3352) = 0;
  });
  bindOwn(0x218D, [this] { d(0x3352) = 0; });
  bindOwn(0x2194, [this] { d(0x3352) = 255; });
  bindOwn(0x2231, [this] { lapZone(0x107D, 0x107F); });
  bindOwn(0x224E, [this] { lapZone(0x107F, 0x107D); });
}

void TurboJam::bindBanks() {
  for (const BankTarget& t : bankTargets) {
    bindOwn(t.routine, [this, &t] { bankTarget(t); });
    // After 10 frames the blink ends. The lamp shows lit only if the hit flag is still 255, and
    // the flag then drops so the target can score again.
    bindTimed(t.timer, t.counter, 10, [this, &t] {
      stopBlinking(t.lamp);
      if (d(t.hit) != 255) return;
      showLamp(t.lamp, true);
      d(t.hit) = 0;
    });
  }
  for (const Bank& b : banks) {
    // After 40 frames the bank's own lamp shows lit, and its three targets' states and hit flags
    // clear, so the bank starts over.
    bindTimed(b.reset, b.counter, 40, [this, &b] {
      stopShowLit(b.lamp);
      const std::uint16_t first = b.firstLamp;
      for (std::uint16_t i = 0; i < 3; ++i) state(first + i) = 0;
      stopGroup({first, static_cast<std::uint16_t>(first + 1), static_cast<std::uint16_t>(first + 2)},
                [this](std::uint16_t n) { showLamp(n, false); });
      for (std::uint16_t i = 0; i < 3; ++i) d(static_cast<std::uint16_t>(b.firstHit + i)) = 0;
    });
  }
}

void TurboJam::bankTarget(const BankTarget& t) {
  // A repeat hit is ignored while the flag is set.
  if (d(t.hit) == 255) return;
  d(t.hit) = 255;
  state(t.lamp) = 255;
  const Bank& b = banks[t.bank];
  if (!bankComplete(t.bank)) {
    blinkLamp(t.lamp, 0, 1);
    startTask(t.timer);
    return;
  }
  for (std::uint16_t i = 0; i < 3; ++i) {
    // Raising all three flags blocks further hits until the bank's reset task runs.
    d(static_cast<std::uint16_t>(b.firstHit + i)) = 255;
    blinkLamp(b.firstLamp + i, 0, 1);
  }
  state(b.lamp) = 255;
  startTask(b.reset);
  if (!stageCheck()) blinkLamp(b.lamp, 0, 1);
}

void TurboJam::timedTarget(const TimedTarget& t) {
  // Ignored while the target's own 20-frame timer runs.
  if (dw(t.timer) != 0) return;
  if (t.lamp != 8) showLamp(t.lamp, true);
  state(t.lamp) = 255;
  if (groupCheck()) return;
  setDw(t.timer, 20);
  blinkLamp(t.lamp, 0, 1);
}

// The release hole: it holds the ball and kicks it out after a delay,
// collecting what its lamps offer.
void TurboJam::releaseHole() {
  // With lamps 3 and 9 both lit, it pays 045B and kicks out after task 1A29's 150 frames, leaving
  // lamps 9 and 2 for a later visit. Without lamp 9, D 33BF is set, which step 0618 uses to start
  // mode A.
  if (lit(3)) {
    stopOff(3);
    if (lit(9)) {
      record(0x045B);
      releaseDelay_ = 150;
      if (d(0x10A9) != 255) startTask(0x1A29);
      return;
    }
    d(0x33BF) = 255;
    d(0x3351) = 0;
    plainScoreRecord(*this, 0x0423);
  }
  if (lit(9)) {
    stopOff(9);
    clearTenLampLadder();
  }
  if (lit(2)) {
    record(0x0477);
    stopOff(2);
    d(0x10AA) = 255;  // the bonus is held
  }
  // Otherwise the ball is held 80 frames while a mode runs and 20 if not. No hold task starts
  // while D 10A9 is 255, and task 1B38 clears that flag 60 frames after a kick-out.
  releaseDelay_ = modeRuns() ? 80 : 20;
  if (d(0x10A9) != 255) startTask(0x19D1);
}

// A hole task: holds the ball until DW `counter` reaches `frames`, then
// starts the kick-out so that it runs in this same frame.
void TurboJam::kickOutAfter(std::uint16_t counter, std::uint16_t frames) {
  holdBall();
  if (!countTo(counter, frames)) return;
  setMarkTarget(true);
  startTask(0x1A81);
  // The flag is switched off right after, so it affects only this one startTask.
  setMarkTarget(false);
  endTask();
}

void TurboJam::bindHoleTasks() {
  bindOwn(0x19D1, [this] { kickOutAfter(0x367D, releaseDelay_); });
  bindOwn(0x1A29, [this] { kickOutAfter(0x367F, 150); });
  bindOwn(0x1A81, [this] {
    playSound(0x0A0E);
    holdBall();
    d(ballHeld) = 0;
    setDw(0x2CFE, 800);
    // The word stores -2100 as 63436.
    setDw(0x2CFC, static_cast<std::uint16_t>(-2100));
    startTask(0x1B38);
    endTask();
  });
  bindTimed(0x1B38, 0x3683, 60, [this] { d(0x10A9) = 0; });
  bindTimed(0x1BD9, 0x3685, 120, [this] {
    for (std::uint16_t n = 50; n <= 54; ++n) stopBlinking(n);
  });
}

void TurboJam::upperHole() {
  // During mode A the mode's record pays first.
  if (d(0x10A8) == 255) record(0x0393);
  secondAwardCheck();
  record(0x06E6);
  if (lit(11)) topBankLamp(11, 0x0522, 50, false);
  if (lit(12)) topBankLamp(12, 0x0576, 51, true);
  if (lit(4)) {
    // A multiplier award waits.
    d(0x2047) = static_cast<std::uint8_t>(d(0x2047) + 1);
    // D 1078 counts collected awards and D 1077 waiting ones, which groupCheck caps together. D
    // 095D is the multiplier, and D 2047 is its display character (56 at reset).
    d(0x1078) = static_cast<std::uint8_t>(d(0x1078) + 1);
    d(0x095D) = static_cast<std::uint8_t>(d(0x095D) + 1);
    const std::uint8_t waiting = d(0x1077);
    d(0x1077) = static_cast<std::uint8_t>(waiting - 1);
    if (waiting == 1) stopOff(4);
    // The ladder of lamps 42 to 48 takes the first seven awards; every later
    // one scores the last step and shows lamp 49.
    std::uint16_t i = 0;
    while (i < 7 && d(static_cast<std::uint16_t>(0x3647 + i)) != 0) ++i;
    // D 3647+i is the state byte of lamp 42+i, and the records are 28 bytes apart. For example,
    // the third award (i = 2) pays 08B5 and lights lamp 44.
    record(static_cast<std::uint16_t>(0x087D + 28 * i));
    d(static_cast<std::uint16_t>(0x3647 + i)) = 255;
    showLamp(42 + i, true);
  }
  // Unless this completes the stage set, lamp 23 blinks for task 1CB4's 10 frames and then shows
  // lit.
  state(23) = 255;
  add(jackpot, stepAmount);
  if (stageCheck()) return;
  blinkLamp(23, 0, 1);
  startTask(0x1CB4);
}

// The hole behind the two lanes acts by the lane the ball came through.
void TurboJam::laneHole() {
  const std::uint16_t lane = dw(0x331C);
  // Lane 1EC5 moves lamps 14 and 10 into the top bank and collects the extra ball that lamp 1
  // offers. Lane 1EC6 does the rest, and any other value does nothing.
  if (lane == 0x1EC5) {
    if (lit(14)) topBankLamp(14, 0x055A, 52, false);
    if (lit(10)) topBankLamp(10, 0x0592, 54, true);
    if (lit(1)) {
      record(0x04AF);
      stopOff(1);
      lampOn(55);
      d(0x0071) = static_cast<std::uint8_t>(d(0x0071) + 1);  // an extra ball
    }
    return;
  }
  if (lane != 0x1EC6) return;
  if (d(0x10A8) == 255) record(0x0393);
  secondAwardCheck();
  add(jackpot, stepAmount);
  if (lit(15)) {
    // The jackpot.
    add(score, jackpot);
    jackpotReset();
    // During mode A the jackpot record goes through plainScoreRecord, and D 33BF is set so that
    // step 0618 raises mode A's flag again.
    if (d(0x10A8) == 255) {
      d(0x3351) = 0;
      plainScoreRecord(*this, 0x043F);
      d(0x33BF) = 255;
    } else {
      record(0x043F);
    }
    stopOff(15);
    // Lamp 3, the release hole's next award, stays lit for task 1EA9's 1200 frames.
    lampOn(3);
    blinkLamp(3, phase(), 15);
    startTask(0x1EA9);
  }
  if (lit(5)) {
    record(0x04EA);
    stopOff(5);
  }
  if (lit(13)) topBankLamp(13, 0x053E, 53, true);
  // The lane hole supplies the third stage condition, and stageAward pays once the lap pair has
  // supplied the other two.
  setDw(0x1085, 255);
  stageAward();
  state(22) = 255;
  add(jackpot, stepAmount);
  if (stageCheck()) return;
  blinkLamp(22, 0, 1);
  startTask(0x1EC7);
}

// The two zones of the lap pair: passing one while the other's window is
// open steps the ten-lamp ladder and lights two stage conditions.
void TurboJam::lapZone(std::uint16_t own, std::uint16_t other) {
  // Each zone opens its own 390-frame window, which perFrame counts down. Reaching one zone while
  // the other's window is open closes that window.
  setDw(own, 390);
  if (dw(other) != 0) {
    setDw(other, 0);
    tenLampStep();
    record(0x0704);
    setDw(0x1083, 255);
    setDw(0x1081, 255);
  }
  lap();
}

void TurboJam::lap() {
  add(jackpot, stepAmount);
  // The records are 29 bytes apart from 0721, and the stage count is capped at 11. For example, 3
  // stages pay record 0778.
  record(static_cast<std::uint16_t>(0x0721 + 29 * std::min<std::uint16_t>(dw(0x108B), 11)));
  if (d(0x10A8) == 255) {
    record(0x0393);
    secondAwardCheck();
  }
  // The first lap counts twice.
  incDw(0x0056);
  add(0x0058, 0x098E);
  if (dw(0x0056) == 1) {
    incDw(0x0056);
    add(0x0058, 0x098E);
  }
  const std::uint16_t laps = dw(0x0056);
  // Laps up to 9 pay 03CC and lap 10 asks for mode B. Laps 11 to 20 pay 03E9, and lap 20 also
  // lights lamp 1. Past 20 none of these apply.
  if (laps <= 20) {
    if (laps > 10) {
      record(0x03E9);
      if (laps == 20) {
        blinkLamp(1, 0, 15);
        lampOn(1);
        record(0x04CB);
      }
    } else if (laps == 10) {
      startModeB();
    } else {
      record(0x03CC);
    }
  }
  const std::uint16_t milestone = dw(0x10A5);
  // The milestone starts at 30 and moves 20 further each time it is reached. Within ten laps
  // before it, the milestone is shown. A count past it wraps the unsigned difference to a large
  // value, so nothing is shown.
  if (laps == milestone) {
    setDw(0x10A5, static_cast<std::uint16_t>(milestone + 20));
    if (!lit(5)) {
      lampOn(5);
      blinkLamp(5, 0, 15);
      record(0x0506);
    }
  } else if (static_cast<std::uint16_t>(milestone - laps) < 10) {
    threeDigits(milestone, 0x1924, true);
    record(0x03AF);
  }
  const std::uint16_t lapRecord = dw(0x10A3);
  // The lap record starts at 40. From ten laps before it up to reaching it, the record is shown;
  // at 35 laps, for example, it shows 040. Reaching it moves it 20 further and asks for mode B.
  if (static_cast<std::uint16_t>(lapRecord - laps) <= 10) {
    if (laps == lapRecord) {
      setDw(0x10A3, static_cast<std::uint16_t>(lapRecord + 20));
      startModeB();
    }
    threeDigits(dw(0x10A3), 0x1937, true);
    record(0x0406);
  }
  threeDigits(laps, 0x19B5, false);
  // Leading zero cells become blank up to the first non-zero digit, so 7 laps gives blank, blank,
  // 7 and a count of 0 blanks all three cells.
  for (std::uint16_t i = 0; i < 3 && d(static_cast<std::uint16_t>(0x19B5 + i)) == digitBase; ++i) {
    d(static_cast<std::uint16_t>(0x19B5 + i)) = blankCell;
  }
}

}  // namespace lumen
