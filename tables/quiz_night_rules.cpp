// Quiz Night's rules: the drop targets and the target pair, the shooter
// lane, the prize wheel and its question sets, the holding hole, the orbit
// and the passes that start the modes, and the tasks that time them.
#include <array>

#include "tables/quiz_night.h"

namespace lumen {

namespace {
constexpr std::uint16_t score = 0x3E90;
constexpr std::uint8_t digitBase = 55;  // display character of the digit 0
constexpr std::uint8_t blankCell = 42;  // the display's blank digit cell
constexpr std::uint16_t endOfList = 0xFFFF;
// Both 0xFFFF: the first ends the wheel's delay list, the second is written to 2C17 when the prize
// is paid.
constexpr std::uint16_t followBall = 0xFFFF;

// Each target's partner is the other of its pair; a pair shares a score record and a reset task,
// and index runs 0 to 3 so that lamp = 7 + index.
constexpr std::array<QuizNight::DropTarget, 4> dropTargets{{{0x0DEB, 7, 8, 0x0701, 0, 0x0E6B},
                                                            {0x0E2B, 8, 7, 0x0701, 1, 0x0E6B},
                                                            {0x0EA1, 9, 10, 0x071E, 2, 0x0F21},
                                                            {0x0EE1, 10, 9, 0x071E, 3, 0x0F21}}};
// Indexed as dropTargets; targetUp and targetDown pass the width as the stride, so each picture is
// stored as rows of its own width.
constexpr std::array<QuizNight::TargetPicture, 4> targetPictures{{{0x2389, 0x6370, 0x62D0, 2},
                                                                  {0x26A9, 0x6360, 0x62F0, 1},
                                                                  {0x2994, 0x6350, 0x6300, 1},
                                                                  {0x2CB3, 0x6330, 0x6310, 2}}};
constexpr std::uint16_t targetRows = 16;
// The wheel's places of the questions, in the order the wheel looks for a
// lit one.
constexpr std::array<std::array<std::uint16_t, 2>, 6> questionPlaces{
    {{0x01B7, 0}, {0x01B9, 1}, {0x01BA, 2}, {0x01BC, 6}, {0x01BB, 5}, {0x01BD, 4}}};
}  // namespace

// The masks the rules patch are the walls the ball meets: the playfield's
// and the ramps' wall masks (Quiz Night keeps them at paragraphs 32FF and
// 3E3F), found where the physics finds them.
void QuizNight::wallPatch(std::uint16_t at, std::uint16_t from, std::uint16_t width, std::uint16_t rows,
                          std::uint16_t stride) {
  patchMask(seg<0x3B74>(), at, from, width, rows, stride);
}

void QuizNight::upperPatch(std::uint16_t at, std::uint16_t from, std::uint16_t width, std::uint16_t rows,
                           std::uint16_t stride) {
  patchMask(seg<0x46B4>(), at, from, width, rows, stride);
}

void QuizNight::targetUp(std::uint16_t index) {
  const TargetPicture& p = targetPictures[index];
  wallPatch(p.at, p.up, p.width, targetRows, p.width);
}

void QuizNight::targetDown(std::uint16_t index) {
  const TargetPicture& p = targetPictures[index];
  wallPatch(p.at, p.down, p.width, targetRows, p.width);
}

// Three bytes wide and 25 rows at 0x0F00; lightQuestion and pairComplete open it, questionAward
// and a spin with lamp 17 dark close it, and resetTable closes it for a new table.
void QuizNight::questionGate(bool open) { upperPatch(0x0F00, open ? 0x6190 : 0x61E0, 3, 25, 3); }

// While the first mode runs, shots grow its jackpot: the amount D 016D when
// the mode is the first kind (D 005E not 255), D 0179 when the second (not
// 0).
void QuizNight::modeGrowth(std::uint16_t amount, std::uint8_t otherMode) {
  // Callers pair 0x016D with 255 and 0x0179 with 0, so a second-kind mode (D 005E 255) grows only
  // by 0x0179 and a first-kind one (0) only by 0x016D.
  if (modeRuns() && d(0x01B5) == 255 && d(0x005E) != otherMode) add(0x15FC, amount);
}

void QuizNight::lightQuestion(std::uint16_t flag, std::uint16_t scoreRecord, std::uint16_t lamp, bool otherPhase,
                              std::uint16_t x, std::uint16_t y) {
  // Flag 1 is lit; x and y are the set's other two flags, so the set is ready once both are
  // nonzero, lit or collected.
  d(flag) = 1;
  record(scoreRecord);
  // Neighbouring question lamps pass otherPhase alternately and blink half a cycle apart.
  blinkLamp(lamp, otherPhase ? this->otherPhase() : phase(), 10);
  if (d(x) == 0 || d(y) == 0) return;
  // The set's three are lit: the wheel hole gives the questions.
  blinkLamp(17, this->otherPhase(), 10);
  lampState(17) = 1;
  questionGate(true);
}

void QuizNight::collectQuestion(std::uint16_t lamp, std::uint16_t flag) {
  // The third question of a set: its lamp stays on, lamp 17 goes dark and the flag becomes 2.
  stopOn(lamp);
  stopOff(17);
  d(flag) = 2;
  d(0x2C1B) = 0;
}

void QuizNight::holdAtWheel() {
  d(0x29EC) = 255;
  // The same place wheelHole puts the ball on a spin.
  putBall(4, 529);
}

void QuizNight::releaseUp() {
  // Stores -3500 in 0x29B0 and clears the hold flag; both timed releases of the wheel hole end
  // here.
  setDw(0x29B0, static_cast<std::uint16_t>(-3500));
  playSound(0x0875);
  d(0x29EC) = 0;
}

// Ends the hold that the hole routines 0x15D8 and 0x166A keep at 103, 233, and turns off lamp 6
// they light.
void QuizNight::holeRelease() {
  lampOff(6);
  playSound(0x0881);
  putBall(103, 233);
  setDw(0x29B0, 1416);
  setDw(0x29AE, 83);
  d(0x29EC) = 0;
}

void QuizNight::threeDigits(std::uint16_t value, std::uint16_t at) {
  // Ones last: 36 gives the blank cell, 3 and 6; a value of 1000 or more loses its thousands.
  d(static_cast<std::uint16_t>(at + 2)) = static_cast<std::uint8_t>(value % 10 + digitBase);
  d(static_cast<std::uint16_t>(at + 1)) = static_cast<std::uint8_t>(value / 10 % 10 + digitBase);
  const std::uint16_t hundreds = value / 100 % 10;
  d(at) = hundreds == 0 ? blankCell : static_cast<std::uint8_t>(hundreds + digitBase);
}

void QuizNight::bindRules() {
  bindTargets();
  bindOwn(0x1077, [this] {
    // The ball leaves the shooter lane.
    if (dw(0x2BE6) != 0x10AD) return;
    wallPatch(0x2FCB, 0x6280, 2, 34, 2);
    // Closes the joining that step 0x204C checks.
    d(0x2C75) = 0;
    playSong(0x08D2);
    d(0x1DCB) = 1;
    runSequence(0x0E9E);
    d(0x2C72) = 0;
    d(0x005F) = 0;
  });
  bindOwn(0x10A9, [this] { wallPatch(0x4FD8, 0x6624, 4, 14, 12); });
  bindOwn(0x10AD, [this] {
    d(0x2C1C) = 0;
    wallPatch(0x2FCB, 0x6230, 2, 34, 2);
  });
  bindOwn(0x10B7, [this] { d(0x2C1C) = 255; });
  bindHoles();
  bindShots();
}

void QuizNight::bindTargets() {
  for (const DropTarget& target : dropTargets) bindOwn(target.routine, [this, &target] { dropTarget(target); });
  for (const auto& pair : std::array<std::array<std::uint16_t, 3>, 2>{{{0x0E6B, 0x2E90, 0}, {0x0F21, 0x2E92, 2}}}) {
    // The pair's targets come up again.
    const std::uint16_t first = pair[2];
    bindTimed(pair[0], pair[1], 60, [this, first] {
      playSound(0x0865);
      for (std::uint16_t i = first; i < first + 2; ++i) {
        lampOn(static_cast<std::uint16_t>(7 + i));
        targetUp(i);
      }
    });
  }
  // The pair's targets light lamps 2 and 3; each starts its own 25-count task.
  bindOwn(0x0F57, [this] { pairTarget(2, 3, 0x1019); });
  bindOwn(0x0F95, [this] { pairTarget(3, 2, 0x1035); });
  bindTimed(0x1019, 0x2E94, 25, [this] { stopOn(2); });
  bindTimed(0x1035, 0x2E96, 25, [this] { stopOn(3); });
  bindTimed(0x1051, 0x2E98, 60, [this] {
    // Ends the window pairComplete opens.
    pairFlag_ = false;
    stopGroupOff({2, 3});
  });
}

void QuizNight::dropTarget(const DropTarget& target) {
  // The jackpot grows even for a target already down, since the check comes after it.
  modeGrowth(0x016D, 255);
  if (!lit(target.lamp)) return;  // already down
  record(target.scoreRecord);
  playSound(0x089D);
  targetDown(target.index);
  lampOff(target.lamp);
  // With the partner already down both are down, so the pair's reset task starts; hitting lamp 7's
  // target while 8's stands starts nothing.
  if (!lit(target.partner)) startTask(target.reset);
}

void QuizNight::pairTarget(std::uint16_t ownLamp, std::uint16_t partnerLamp, std::uint16_t task) {
  modeGrowth(0x016D, 255);
  playSound(0x089D);
  // The partner's state 255 comes from its own hit; while the window is open every hit completes
  // the pair again.
  if (lit(partnerLamp) || pairFlag_) {
    pairComplete();
    return;
  }
  blinkLamp(ownLamp, 0, 6);
  lampState(ownLamp) = 255;
  startTask(task);
  record(0x073B);
}

void QuizNight::pairComplete() {
  blinkLamp(2, 0, 2);
  blinkLamp(3, 0, 2);
  // The window task starts only on the first completion, so later completions inside the window do
  // not restart it.
  if (!pairFlag_) startTask(0x1051);
  pairFlag_ = true;
  record(0x0758);
  stopBlinking(18);
  blinkLamp(18, otherPhase(), 10);
  // Lamp 18 stays on until the prize task 0x13A8 stops it.
  lampState(18) = 255;
  questionGate(true);
}

void QuizNight::bindHoles() {
  // Runs after wheelHole gives the final award; all eight flags, the set-done flags too, go to 0.
  bindTimed(0x111E, 0x2E9A, 250, [this] {
    // The final award is over: both sets start again.
    stopBlinking(27);
    for (const std::uint16_t lamp : {27, 13, 14, 15, 28, 29, 30}) lampOff(lamp);
    for (const std::uint16_t x : {0x01B7, 0x01B9, 0x01BA, 0x01BC, 0x01BD, 0x01BB, 0x01BE, 0x01BF}) d(x) = 0;
    releaseUp();
  });
  // During a mode the wheel hole only holds the ball, and this task lets it go.
  bindTimed(0x11E7, 0x2E9C, 30, [this] { releaseUp(); });
  bindOwn(0x1219, [this] { wheelHole(); });
  bindTimed(0x13A8, 0x2E9E, 100, [this] {
    // The wheel's prize; place 0 pays the amount kept before the list.
    setDw(0x2C17, followBall);
    // wheelStep writes 0x130B as 0x013D + 12 * place, so place 3 pays from 0x0161.
    if (dw(0x130B) == 0x013D) setDw(0x130B, 0x0131);
    add(score, dw(0x130B));
    runSequence(0x12F9);
    d(0x29EC) = 0;
    setDw(0x29B0, static_cast<std::uint16_t>(-2916));
    stopOff(18);
  });
  bindOwn(0x13F7, [this] {
    questionAward();
    endTask();
  });
  bindOwn(0x1587, [this] { hole(); });
  bindOwn(0x15D8, [this] {
    d(0x29EC) = 255;
    putBall(103, 233);
    // Until countTo on 2EA0 reaches 160 the ball is put back on each call; then lamp 6 lights, the
    // release task starts and the extra award 0x06E7 that hole built is cleared.
    if (!countTo(0x2EA0, 160)) return;
    lampOn(6);
    startTask(0x1643);
    clearDigits(*this, 0x06E7);
    endTask();
  });
  bindTimed(0x1643, 0x2EA2, 40, [this] { holeRelease(); });
  bindOwn(0x166A, [this] {
    putBall(103, 233);
    if (!countTo(0x2EA4, 30)) return;
    holeRelease();
    endTask();
  });
}

void QuizNight::wheelHole() {
  wallPatch(0x4FD8, 0x6574, 4, 14, 12);
  // During a mode or with D 1DD2 at 255 the wheel does not spin: the ball is held and task 0x11E7
  // releases it.
  if (modeRuns() || d(0x1DD2) == 255) {
    holdAtWheel();
    startTask(0x11E7);
    return;
  }
  // hole sets this once the second set is done.
  if (d(0x01B8) == 255) {
    // The final award.
    d(0x01B8) = 0;
    record(0x03DA);
    stopBlink(27, 4);
    startTask(0x111E);
    holdAtWheel();
    return;
  }
  d(0x29EC) = 255;
  // A spin with no set ready closes the gate.
  if (lampState(17) == 0) questionGate(false);
  putBall(4, 529);
  playSong(0x08C0);
  // 0x0078 walks the delay list from 0x00D0, and 0x0122, counted down by perFrame, takes its first
  // entry.
  setDw(0x0078, 0x00D0);
  setDw(0x0122, dw(0x00D0));
  runSequence(0x12FF);
  lampOff(static_cast<std::uint16_t>(19 + d(0x0124)));
  // The landing place: a lit question's place when a set is ready, else a
  // drawn one. The first delay only waits, so a list of `count` delays
  // steps the wheel count - 1 times.
  std::uint32_t steps = 0;
  std::uint16_t count = 0;
  for (auto at = std::uint16_t{0x00D0}; dw(at) != endOfList; at = static_cast<std::uint16_t>(at + 2)) {
    checkWalk(steps, 0x00D0);
    ++count;
  }
  std::uint16_t place = 0xFFFF;
  if (questionsReady()) {
    for (const auto& [flag, at] : questionPlaces) {
      if (d(flag) != 1) continue;
      place = at;
      break;
    }
  }
  // With no ready set or no lit question, a random place 0 to 7.
  if (place == 0xFFFF) place = static_cast<std::uint16_t>(random()() & 7);
  // The start lets count - 1 steps end on place: 5 delays and place 2 give (2 - 4) & 7 = 6,
  // stepping to 7, 0, 1 and 2.
  d(0x0124) = static_cast<std::uint8_t>((place - (count - 1)) & 7);
  setDw(0x2C17, 270);
}

void QuizNight::wheelStep() {
  // Each call moves to the next delay; the list's end starts the question task 0x13F7 when a set
  // is ready, otherwise the prize task 0x13A8.
  setDw(0x0078, static_cast<std::uint16_t>(dw(0x0078) + 2));
  const std::uint16_t delay = dw(dw(0x0078));
  if (delay == endOfList) {
    runSequence(0x12E7);
    startTask(questionsReady() ? 0x13F7 : 0x13A8);
    return;
  }
  setDw(0x0122, delay);
  lampOff(static_cast<std::uint16_t>(19 + d(0x0124)));
  d(0x0124) = static_cast<std::uint8_t>((d(0x0124) + 1) & 7);
  lampOn(static_cast<std::uint16_t>(19 + d(0x0124)));
  // The prize amounts sit in 12-byte entries from 0x013D; task 0x13A8 pays the one stored here.
  setDw(0x130B, static_cast<std::uint16_t>(0x013D + 12 * d(0x0124)));
  runSequence(0x1309);
}

// The wheel gives the ready set's questions one at a time, in their order;
// the third completes the set.
void QuizNight::questionAward() {
  struct Pick {
    std::uint16_t lamp, flag, scoreRecord;
  };
  // Once set one is done the wheel serves set two.
  const bool second = setOneDone();
  const std::array<Pick, 2> picks = second ? std::array<Pick, 2>{{{28, 0x01BC, 0x0589}, {29, 0x01BB, 0x05A5}}}
                                           : std::array<Pick, 2>{{{13, 0x01B7, 0x0535}, {14, 0x01B9, 0x0551}}};
  // The first of the first two questions not yet collected is given and the call ends; with 0x01B7
  // already 2 it collects lamp 14.
  for (const Pick& p : picks) {
    if (d(p.flag) == 2) continue;
    stopOn(p.lamp);
    d(p.flag) = 2;
    d(0x2C1B) = 0;
    record(p.scoreRecord);
    return;
  }
  // Both given: the third completes the set, and completing set one also starts lamp 16's
  // 1500-frame timer in perFrame.
  if (second) {
    collectQuestion(30, 0x01BD);
    record(0x05C1);
    d(0x01BF) = 255;
  } else {
    collectQuestion(15, 0x01BA);
    record(0x056D);
    blinkLamp(16, phase(), 10);
    lampState(16) = 1;
    setDw(0x0066, 1500);
    d(0x01BE) = 255;
  }
  questionGate(false);
}

void QuizNight::hole() {
  d(0x29EC) = 255;
  // During a mode the ball only waits out task 0x166A.
  if (modeRuns()) {
    lampOn(6);
    startTask(0x166A);
    return;
  }
  if (setTwoDone()) {
    // The final award waits at the wheel hole; the ball goes on at once.
    lampOn(6);
    blinkLamp(27, phase(), 10);
    record(0x03BE);
    d(0x1DCB) = 0;
    putBall(304, 535);
    setDw(0x29AE, 10);
    d(0x29EC) = 0;
    d(0x2C1B) = 0;
    questionGate(true);
    // Tells wheelHole the next visit pays the final award.
    d(0x01B8) = 255;
    return;
  }
  add(0x0617, 0x0155);
  // Lamp 12's timer (660 from rule1768) still running: cut to 10, below 120, it ends without the
  // hurry, and 0x06E7 gains five times 0x06CB.
  if (dw(0x0076) != 0) {
    setDw(0x0076, 10);
    for (int i = 0; i < 5; ++i) add(0x06E7, 0x06CB);
    record(0x06E5);
  } else {
    record(0x06C9);
  }
  startTask(0x15D8);
}

void QuizNight::bindShots() {
  bindOwn(0x1713, [this] {
    add(0x06CB, 0x019D);
    modeGrowth(0x0179, 0);
    record(0x0430);
    // Opens window 0x0074 for rule1768 and, below, 0x006A for rule1A67, 240 frames each.
    setDw(0x0074, 240);
    upperPatch(0x198E, 0x6394, 4, 20, 12);
    // Lamp 16's timer running: set to 1 it ends on the next frame, and lamp 5 starts its own
    // 300-frame timer.
    if (dw(0x0066) != 0) {
      setDw(0x0066, 1);
      record(0x0615);
      copy(0x0617, 0x0631);
      setDw(0x0064, 300);
      blinkLamp(5, 0, 10);
      playSong(0x08EB);
    }
    setDw(0x006A, 240);
  });
  bindOwn(0x1768, [this] { rule1768(); });
  bindOwn(0x18D6, [this] { zone18D6(); });
  bindOwn(0x19BD, [this] { zone19BD(); });
  bindOwn(0x1A66, [] {});
  bindOwn(0x1A67, [this] { rule1A67(); });
  for (const std::uint16_t routine : {0x1CD9, 0x1CF4}) {
    bindOwn(routine, [this] {
      record(0x03F6);
      soundDriver().playNote(d(0x0885), d(0x0886), 32, static_cast<std::uint8_t>(d(0x0888) + 1));
    });
  }
  for (const std::uint16_t routine : {0x1D0F, 0x1D2A}) {
    bindOwn(routine, [this] {
      record(0x0413);
      playSound(0x0889);
    });
  }
  for (const auto& rule : std::array<std::array<std::uint16_t, 2>, 3>{{{0x1D45, 0x0487}, {0x1D4C, 0x04A4}, {0x1D53, 0x0518}}}) {
    const std::uint16_t scoreRecord = rule[1];
    bindOwn(rule[0], [this, scoreRecord] { record(scoreRecord); });
  }
  bindOwn(0x1D5A, [this] { add(0x0617, 0x0155); });
  bindOwn(0x1D5E, [this] {
    add(0x06CB, 0x019D);
    record(0x044D);
    // A hit while lamp 4's 600-frame timer still runs also scores 0x0774.
    if (dw(0x0062) != 0) record(0x0774);
    setDw(0x0062, 600);
    if (questionsReady()) playSong(0x091E);
    stopBlinking(4);
    blinkLamp(4, phase(), 10);
  });
  bindOwn(0x1F85, [this] { add(0x06CB, 0x01A9); });
}

void QuizNight::rule1768() {
  add(0x06CB, 0x019D);
  add(0x0617, 0x0155);
  modeGrowth(0x0179, 0);
  record(0x046A);
  // Lamp 5's timer running: it scores and is set to 1, ending on the next frame.
  if (dw(0x0064) != 0) {
    record(0x063D);
    setDw(0x0064, 1);
  }
  setDw(0x0076, 660);
  stopBlinking(12);
  blinkLamp(12, otherPhase(), 10);
  const std::uint16_t window = dw(0x0074);
  // The window routine 0x1713 opened lights set one's third question (0x01BA, lamp 15) and closes.
  if (window != 0 && d(0x01BA) == 0) {
    setDw(0x0074, 0);
    lightQuestion(0x01BA, 0x07C8, 15, false, 0x01B9, 0x01B7);
    return;
  }
  // With set one done the same window opens 0x0070 for 600 frames instead, which zone19BD needs
  // for set two's third question; the sequence runs only outside a mode.
  if (d(0x01BD) == 0 && window != 0 && setOneDone()) {
    setDw(0x0074, 0);
    if (!setTwoDone()) {
      if (!modeRuns()) runSequence(0x10FD);
      setDw(0x0070, 600);
    }
    return;
  }
  multiplierStep();
}

void QuizNight::multiplierStep() {
  // Without the multiplier window the shot only counts up 0x012A and 0x067C, and only while window
  // 0x0074 is open.
  if (dw(0x0068) == 0) {
    if (dw(0x0074) == 0) return;
    d(0x012A) = static_cast<std::uint8_t>(d(0x012A) + 1);
    d(0x067C) = static_cast<std::uint8_t>(d(0x067C) + 1);
    record(0x0675);
    return;
  }
  // 0x01C0 steps 1 to 6 and then stops; step k reads the multiplier from byte 0x01C0 + k, the
  // sequence from word 0x01C5 + 2k, and lights lamp 32 + k.
  if (d(0x01C0) == 6) return;
  const std::uint16_t k = ++d(0x01C0);
  if (d(0x08EA) >= d(0x2C1B) && !modeRuns()) {
    runSequence(dw(static_cast<std::uint16_t>(0x01C5 + 2 * k)));
    playSong(0x08E8);
  }
  d(0x0854) = d(static_cast<std::uint16_t>(0x01C0 + k));
  d(0x1CF7) = 32;
  std::uint8_t digit = d(0x0854);
  // 10 takes both cells: 1, then 0.
  if (digit == 10) {
    d(0x1CF7) = digitBase + 1;
    digit = 0;
  }
  d(0x1CF8) = static_cast<std::uint8_t>(digit + digitBase);
  lampOn(static_cast<std::uint16_t>(32 + k));
}

void QuizNight::zone18D6() {
  record(0x04DE);
  // Past the score record it acts only when 2BE6 holds 0x19BD, the other orbit routine.
  if (dw(0x2BE6) != 0x19BD) return;
  if (dw(0x006C) != 0 && d(0x01BC) == 0) {
    setDw(0x006C, 0);
    lightQuestion(0x01BC, 0x07E4, 28, false, 0x01BB, 0x01BD);
  } else if (dw(0x006E) != 0 && d(0x01BB) == 0) {
    lightQuestion(0x01BB, 0x0800, 29, true, 0x01BD, 0x01BC);
  }
}

// The orbit the other way round: the extra ball, then the multiplier's and
// the second set's windows, or set 2's last question.
void QuizNight::zone19BD() {
  modeGrowth(0x0179, 0);
  record(0x04FB);
  if (dw(0x2BE6) != 0x18D6) return;
  // Lamp 11 lit by passCount's twelfth pass: the orbit awards the extra ball by lighting lamp 31.
  if (lampState(11) != 0) {
    record(0x0659);
    stopOff(11);
    lampOn(31);
  }
  // Without window 0x0070, or with set two's third already lit, the orbit opens the multiplier
  // window 0x0068 and window 0x0072, 240 frames each.
  if (dw(0x0070) == 0 || d(0x01BD) != 0) {
    upperPatch(0x198E, 0x6484, 4, 20, 12);
    setDw(0x0068, 240);
    setDw(0x0072, 240);
  } else {
    setDw(0x0070, 0);
    lightQuestion(0x01BD, 0x081C, 30, false, 0x01BB, 0x01BC);
  }
}

void QuizNight::rule1A67() {
  record(0x04C1);
  // Past the score record it acts only when 2BE6 holds 0x1A66, the empty routine.
  if (dw(0x2BE6) != 0x1A66) return;
  add(0x0617, 0x0155);
  add(0x06CB, 0x019D);
  modeGrowth(0x0179, 0);
  passCount();
  // Window 0x006A: set one's first question, or once set one is done, window 0x006C for zone18D6.
  if (dw(0x006A) != 0) {
    if (setTwoDone()) return;
    if (setOneDone()) {
      if (d(0x01BC) == 0) {
        if (!modeRuns()) runSequence(0x10EF);
        setDw(0x006C, 600);
      }
      return;
    }
    if (d(0x01B7) == 0) {
      setDw(0x006A, 0);
      lightQuestion(0x01B7, 0x0790, 13, false, 0x01BA, 0x01B9);
      return;
    }
  }
  // Window 0x0072 from zone19BD: set one's second question, or with set one done window 0x006E for
  // zone18D6.
  if (dw(0x0072) == 0 || setTwoDone()) return;
  if (!setOneDone()) {
    setDw(0x0072, 0);
    if (d(0x01B9) == 0) lightQuestion(0x01B9, 0x07AC, 14, true, 0x01BA, 0x01B7);
  } else if (d(0x01BB) == 0) {
    if (!modeRuns()) runSequence(0x10EF);
    setDw(0x006E, 600);
  }
}

// Every pass adds to the pass value; every sixth starts a mode, the twelfth
// lights the extra ball instead.
void QuizNight::passCount() {
  // The first pass takes the count from 0 to 2 and adds the pass value twice.
  for (int repeat = 0; repeat < 2; ++repeat) {
    add(0x03A5, 0x01D3);
    setDw(0x03A3, static_cast<std::uint16_t>(dw(0x03A3) + 1));
    if (dw(0x03A3) != 1) break;  // the first pass counts twice
  }
  const std::uint16_t a = dw(0x03A3);
  const std::uint16_t b = a / 6;
  // Between milestones passes 7 to 11 score 0x06AD; from 12 on the next milestone 6b + 6 is shown,
  // so pass 14 shows 18, one cell further on once it reaches 102.
  if (a % 6 != 0) {
    if (b == 1) {
      record(0x06AD);
      return;
    }
    if (b > 1) threeDigits(static_cast<std::uint16_t>(6 * b + 6), b > 15 ? 0x12A0 : 0x129F);
    record(0x0691);
    return;
  }
  // Pass 12 lights lamp 11 for zone19BD instead of a mode.
  if (b == 2) {
    playSong(0x0918);
    blinkLamp(11, otherPhase(), 10);
    lampState(11) = 1;
    return;
  }
  // Odd milestones from 18 on start the second kind (005E 255); 6 and even ones such as 24 start
  // the first. Both set 0x2C74, which drain and step 0x068F clear.
  const bool second = b % 2 == 1 && b != 1;
  record(second ? 0x05F9 : 0x05DD);
  d(0x01B5) = 255;
  d(0x2C74) = 255;
  d(0x005E) = second ? 255 : 0;
  lampOn(32);
}

}  // namespace lumen
