// Graveyard's rules: the bank of nine targets, the skill lanes, the upper
// targets, the three holes and the awards they collect, the ramp and its
// milestones, and the tasks that time their lamps.
#include <array>
#include <cstdio>

#include "base/data_error.h"
#include "tables/graveyard.h"

namespace lumen {

namespace {
// The score digits: scoreAmount and the hole and ramp routines add into them.
constexpr std::uint16_t score = 0x4BA4;
constexpr std::uint16_t bonus = 0x38B1;
constexpr std::uint16_t held = 0x38B0;  // later score records start no sequence
constexpr std::uint16_t wallMask = 0x345B;
constexpr std::uint16_t upperMask = 0x3F9B;
// Forty bytes a row holds 320 one-bit pixels; picture rejects any record wider than this or taller
// than maskRows.
constexpr std::uint16_t maskRowBytes = 40;  // a mask is 320 x 576 pixels
constexpr std::uint16_t maskRows = 576;
// A digit d shows as character 55 + d, so threeDigits and rightHole build display cells by adding
// this base.
constexpr std::uint8_t digitBase = 55;  // display character of the digit 0
constexpr std::uint8_t blankCell = 42;  // the display's blank digit cell
constexpr std::array<std::uint16_t, 9> bankLamps{20, 21, 22, 23, 26, 27, 28, 29, 30};

// Fields are routine, hit flag, lamp, timer task, timer counter and group; group 1 picks the note
// and amounts of the last five targets. The hit flags fill 0x023C to 0x0246, the eleven bytes a
// completed bank clears. Lambdas keep references into this static table, so they stay valid.
constexpr std::array<Graveyard::BankTarget, 9> bankTargets{{{0x103E, 0x023C, 20, 0x1082, 0x3BA2, 0},
                                                            {0x10BA, 0x023D, 21, 0x10FE, 0x3BA4, 0},
                                                            {0x1136, 0x023E, 22, 0x117A, 0x3BA6, 0},
                                                            {0x11B2, 0x023F, 23, 0x11F6, 0x3BA8, 0},
                                                            {0x122E, 0x0242, 26, 0x1272, 0x3BAA, 1},
                                                            {0x12AA, 0x0243, 27, 0x12EE, 0x3BAC, 1},
                                                            {0x1326, 0x0244, 28, 0x136A, 0x3BAE, 1},
                                                            {0x13A2, 0x0245, 29, 0x13E6, 0x3BB0, 1},
                                                            {0x141E, 0x0246, 30, 0x1462, 0x3BB2, 1}}};
constexpr std::array<Graveyard::TimedLamp, 3> lanes{
    {{0x17CD, 1, 0x18AF, 0x3BB8}, {0x18DA, 2, 0x19BC, 0x3BBA}, {0x19E7, 3, 0x1AC9, 0x3BBC}}};
constexpr std::array<Graveyard::TimedLamp, 3> upperTargets{
    {{0x2B5A, 4, 0x2BE1, 0x3BCE}, {0x2C19, 5, 0x2CA0, 0x3BD0}, {0x2CD8, 6, 0x2D5F, 0x3BD2}}};
}  // namespace

// Drops any blink and shows the lamp as its state byte says, lit only when that byte is 255.
void Graveyard::redraw(std::uint16_t lamp) {
  stopBlinking(lamp);
  showLamp(lamp, lit(lamp));
}

// Returns true when the task should end: at once when the group flag is 255 (the completed group
// has taken over the blink), or once countTo reports the counter has reached frames, leaving the
// lamp on.
bool Graveyard::settleLamp(std::uint16_t done, std::uint16_t lamp, std::uint16_t counter, std::uint16_t frames) {
  if (d(done) == 255) {
    stopBlinking(lamp);
    return true;
  }
  if (!countTo(counter, frames)) return false;
  stopOn(lamp);
  return true;
}

void Graveyard::lampHit(std::uint16_t amount, std::uint16_t units, std::uint16_t lamp) {
  playSound(0x08D0);
  scoreAmount(amount);
  bonusUnits(units);
  // Lamp states sit at 0x3B6D + lamp; 255 is what lit() reads as on, so a lane or target counts as
  // made from here on.
  d(static_cast<std::uint16_t>(0x3B6D + lamp)) = 255;
}

void Graveyard::counted(bool started) {
  // Only sequence-starting records count; the hole routines zero D 024A first and start their own
  // kick-out task only when it stays 0.
  if (started) d(0x024A) = static_cast<std::uint8_t>(d(0x024A) + 1);
}

void Graveyard::picture(std::uint16_t paragraph, std::uint16_t recordAt, std::uint16_t k) {
  // The record is a run of words: words 0 and 1 are the frames that k picks, word 2 goes to
  // patchMask as it stands, word 3 is the width in bytes and word 4 the height in rows.
  const auto word = [this, recordAt](std::uint16_t i) { return dw(static_cast<std::uint16_t>(recordAt + 2 * i)); };
  const std::uint16_t width = word(3);
  // A width over 40 or height over 576 would reach past the mask, so the record is refused with a
  // DataError naming its offset.
  if (width > maskRowBytes || word(4) > maskRows) {
    char message[80];
    std::snprintf(message, sizeof message, "table 4: the picture record at %04x is damaged", recordAt);
    throw DataError(message);
  }
  patchMask(static_cast<std::uint16_t>(paragraph + loadSegment), word(2), static_cast<std::uint16_t>(word(k) + width),
            width, word(4), static_cast<std::uint16_t>(3 * width));
}

// Every scored amount also sets D 38F6 and zeroes word 3CC6. When word 3CC8 is 255, sequence 22FC
// runs once and the word is cleared, so the next score does not run it again.
void Graveyard::scoreAmount(std::uint16_t amount) {
  add(score, amount);
  d(0x38F6) = 255;
  setDw(0x3CC6, 0);
  if (dw(0x3CC8) == 255) {
    runSequence(0x22FC);
    setDw(0x3CC8, 0);
  }
}

void Graveyard::bonusUnits(std::uint16_t amount) {
  // Word 38C9 multiplies the bonus, with 0 treated as 1: at 3, an amount is added three times.
  const std::uint16_t times = dw(0x38C9) == 0 ? 1 : dw(0x38C9);
  for (std::uint16_t i = 0; i < times; ++i) add(bonus, amount);
}

void Graveyard::collect(std::uint16_t flag, std::uint16_t lamp, std::uint16_t scoreRecord) {
  // Clears the award's flag and lamp first, then plays its record, counting it if it started a
  // sequence.
  d(flag) = 0;
  stopOff(lamp);
  counted(record(scoreRecord));
}

void Graveyard::modeOneGrowth() {
  // Only the jackpot whose flag D 126F is 255 grows, by the amount at 01C6; D 38F7 marks that it
  // grew.
  if (d(0x126F) != 255) return;
  add(0x1D3B, 0x01C6);
  d(0x38F7) = 255;
}

void Graveyard::modeTwoGrowth() {
  if (d(0x1270) != 255) return;
  add(0x1E30, 0x01D2);
  d(0x38F7) = 255;
}

void Graveyard::holeLampOn() {
  // D 0210 remembers the hole lamp is already on, so repeated calls leave its blink alone.
  if (d(0x0210) == 255) return;
  stopBlink(7, 20);
  d(0x0210) = 255;
}

void Graveyard::kickOut(std::uint16_t x, std::uint16_t y, std::uint16_t vx, std::uint16_t vy) {
  // D 33B6 is cleared before the ball is placed and given its velocity words 3378 (x) and 337A
  // (y).
  d(0x33B6) = 0;
  putBall(x, y);
  setDw(0x3378, vx);
  setDw(0x337A, vy);
}

void Graveyard::upperKickOut() {
  playSound(0x08CC);
  d(0x33B6) = 0;
  putBall(141, 143);
  d(0x386E) = 255;
  // -3333 wraps to 0xF2FB as an unsigned word; the ball leaves the upper hole straight up.
  setDw(0x337A, static_cast<std::uint16_t>(-3333));
  setDw(0x3378, 0);
  d(0x0274) = 0;
}

bool Graveyard::holeAwardCheck() {
  // True as soon as any of the seven hole-award flags still waits.
  for (const std::uint16_t x : {0x0229, 0x022B, 0x022C, 0x022A, 0x022D, 0x0228, 0x0227}) {
    if (d(x) == 255) return true;
  }
  // Nothing waits: the hole lamp's flag, the wall picture (frame 0) and lamp 7 all go back to off.
  d(0x0210) = 0;
  picture(wallMask, 0x123D, 0);
  stopOff(7);
  return false;
}

// A hole award lit by the ramp: its lamp blinks with the others in phase
// B, and the hole's lamp shows that an award waits.
void Graveyard::holeAward(std::uint16_t flag, std::uint16_t lamp, std::uint16_t scoreRecord) {
  // An award already waiting is left as it is, so its record plays only when it is first lit.
  if (d(flag) == 255) return;
  d(flag) = 255;
  blinkPhaseB(lamp, 18);
  picture(wallMask, 0x123D, 1);
  d(0x0210) = 255;
  blinkLamp(7, 0, 20);
  record(scoreRecord);
}

void Graveyard::threeDigits(std::uint16_t value, std::uint16_t at) {
  d(static_cast<std::uint16_t>(at + 2)) = static_cast<std::uint8_t>(value % 10 + digitBase);
  d(static_cast<std::uint16_t>(at + 1)) = static_cast<std::uint8_t>(value / 10 % 10 + digitBase);
  d(at) = static_cast<std::uint8_t>(value / 100 % 10 + digitBase);
  // Leading zeros show blank.
  for (std::uint16_t i = 0; i < 3 && d(static_cast<std::uint16_t>(at + i)) == digitBase; ++i) {
    d(static_cast<std::uint16_t>(at + i)) = blankCell;
  }
}

void Graveyard::bindRules() {
  bindBank();
  bindOwn(0x1738, [this] {
    // The ball leaves the shooter lane.
    runSequence(0x1C0F);
    d(0x386E) = 0;
    // Clears D 025D, D 38FB and D 38A1 together; the lock collection sets D 025D and clears D 38A1
    // itself.
    d(0x025D) = d(0x38FB) = d(0x38A1) = 0;
    playSong(0x08F5);
    d(0x2795) = 1;
    d(0x38F8) = 0;
  });
  bindOwn(0x1768, [this] {
    picture(wallMask, 0x1233, 0);
    // A lit D 0222 (lamp 19, set by the timed shot) first grows the value at 022F by the amount at
    // 01C6 and then pays it, so each collection pays more than the last.
    if (d(0x0222) == 255) {
      add(0x022F, 0x01C6);
      add(score, 0x022F);
      record(0x074C);
      stopOff(19);
      d(0x0222) = 0;
    }
    d(0x025C) = 0;
    add(score, 0x015A);
    add(bonus, 0x0112);
  });
  // Bound to an empty body, so a call to this routine does nothing; the same holds for 23C9, 2825
  // and 29F6.
  bindOwn(0x1783, [] {});
  bindOwn(0x1784, [this] {
    picture(wallMask, 0x1233, 1);
    modeTwoGrowth();
  });
  bindOwn(0x178E, [this] { picture(wallMask, 0x1233, 1); });
  bindLanes();
  bindHoles();
  bindOwn(0x23C9, [] {});
  // Both record families share one body: the same sound, score and bonus.
  for (const std::uint16_t family : {0x23CA, 0x2425}) {
    bindOwn(family, [this] {
      playSound(0x08D4);
      scoreAmount(0x018A);
      bonusUnits(0x014E);
    });
  }
  bindOwn(0x2480, [this] {
    playSound(0x08D0);
    scoreAmount(0x01AE);
  });
  bindOwn(0x24C3, [this] {
    playSound(0x08D0);
    scoreAmount(0x01BA);
  });
  // Runs after the ladder's last step blinks lamps 31 to 38: it stops the blinks, turns them off
  // and clears D 0260, which again lets the bank targets score.
  bindTimed(0x2738, 0x3BC6, 240, [this] {
    for (std::uint16_t lamp = 31; lamp <= 38; ++lamp) stopBlinking(lamp);
    flushLampQueue();
    for (std::uint16_t lamp = 31; lamp <= 38; ++lamp) lampOff(lamp);
    flushLampQueue();
    d(0x0260) = 0;
  });
  bindOwn(0x27E8, [this] {
    if (d(0x022A) == 255) return;
    d(0x022A) = 255;
    blinkPhaseB(9, 18);
    picture(wallMask, 0x123D, 1);
    holeLampOn();
  });
  bindOwn(0x27A5, [this] {
    d(0x2798) = 0;
    // Clears D 2798, then lights the award of 27E8, which does nothing when D 022A already waits.
    call(0x27E8);
  });
  bindOwn(0x2825, [] {});
  bindOwn(0x2826, [this] {
    // The ramp lock is lit for a while.
    d(0x0259) = 255;
    // The lock stays lit while word 0257 is non-zero; the ramp sets it to 1 when it collects D
    // 025E. D 025A and D 025B arm the left and right lock collections.
    setDw(0x0257, 2100);
    d(0x025A) = d(0x025B) = 255;
    d(0x025C) = 0;
    stopGroupBlink({15, 25}, 18);
    d(0x025E) = 255;
    blinkLamp(18, 0, 18);
  });
  bindOwn(0x286B, [this] {
    if (d(0x0229) == 255) return;
    d(0x0229) = 255;
    blinkPhaseB(8, 18);
    picture(wallMask, 0x123D, 1);
    d(0x0210) = 255;
    stopBlink(7, 20);
  });
  bindOwn(0x289E, [this] {
    picture(wallMask, 0x123D, 1);
    d(0x0254) = 1;
    d(0x0252) = 255;
    // D 0254 at 1 starts the three-step cycle the upper hole awards while D 0252 is 255.
    setDw(0x0255, 2400);
    d(0x2795) = 46;
    holeLampOn();
  });
  bindTimed(0x2919, 0x3BC8, 10, [this] {
    playSound(0x08CC);
    picture(wallMask, 0x1265, 1);
    // The left hole's kick-out places the ball at (2, 532) and sends it up with y velocity -2880.
    kickOut(2, 532, 0, static_cast<std::uint16_t>(-2880));
    d(0x0272) = 0;
    startTask(0x2990);
  });
  bindTimed(0x2990, 0x3BCA, 30, [this] {
    // The left hole's picture stays at frame 1 while the upper targets' award (D 021E) waits.
    if (d(0x021E) != 255) picture(wallMask, 0x1265, 0);
    d(0x0247) = 0;
  });
  bindOwn(0x29F6, [] {});
  bindOwn(0x29F7, [this] { d(0x38A2) = 255; });
  bindOwn(0x29FE, [this] { d(0x38A2) = 0; });
  bindOwn(0x2A05, [this] {
    modeTwoGrowth();
    add(0x02BD, 0x02D5);
    // A second shot in the combination only counts while word 024F is non-zero and the ramp has
    // moved D 0251 to 2.
    if (dw(0x024F) != 0 && d(0x0251) == 2) {
      // The combination's second shot.
      record(0x0537);
      d(0x0251) = 0;
    }
    // Word 020E is read before it is set to 300, so a second hit while it is non-zero plays record
    // 0618 instead of scoring.
    const bool combination = dw(0x020E) != 0;
    setDw(0x020E, 300);
    if (combination) {
      record(0x0618);
    } else {
      playSound(0x08D0);
      scoreAmount(0x0166);
      bonusUnits(0x012A);
    }
  });
  bindTimed(0x2AFB, 0x3BCC, 70, [this] {
    stopGroupOff({4, 5, 6});
    d(0x0209) = d(0x020B) = 0;
  });
  for (const TimedLamp& target : upperTargets) {
    // References into the static upperTargets table stay valid for the life of the program.
    bindOwn(target.routine, [this, &target] { upperTarget(target); });
    bindOwn(target.timer, [this, &target] {
      // Upper targets use D 0209 as their group flag and time out after 20 frames.
      if (!settleLamp(0x0209, target.lamp, target.counter, 20)) return;
      d(0x020B) = 0;
      endTask();
    });
  }
  bindOwn(0x2D97, [this] { setDw(0x020E, 300); });
  bindOwn(0x2D9E, [this] { ramp(); });
  bindTimed(0x2F48, 0x3BD4, 2, [this] { ramp(); });
  bindOwn(0x2FF7, [this] { timedShot(); });
  bindOwn(0x30F5, [this] {
    if (!tilted()) {
      modeTwoGrowth();
      playSound(0x08D0);
      scoreAmount(0x0172);
      bonusUnits(0x011E);
    }
    picture(upperMask, 0x1247, 0);
  });
  bindOwn(0x3164, [this] { picture(upperMask, 0x1251, 1); });
  bindOwn(0x316B, [this] { picture(upperMask, 0x1251, 0); });
  bindOwn(0x3172, [this] { picture(upperMask, 0x125B, 1); });
  bindOwn(0x3179, [this] { picture(upperMask, 0x125B, 0); });
  bindOwn(0x3180, [this] {
    d(0x0247) = 255;
    add(0x02BD, 0x02D5);
  });
  // The loop variable refers into a temporary array, so the record is copied into the lambda
  // rather than captured by reference.
  for (const auto& task : std::array<std::array<std::uint16_t, 2>, 2>{{{0x35B5, 0x05E0}, {0x35DA, 0x05C4}}}) {
    // The scoop's mode awards, given once no mode runs.
    const std::uint16_t scoreRecord = task[1];
    bindOwn(task[0], [this, scoreRecord] {
      // The task keeps running each step until no mode runs; then the award is recorded unless D
      // 38E6 is 255.
      if (!modeRuns()) {
        if (d(0x38E6) != 255) {
          d(0x025F) = 255;
          record(scoreRecord);
        }
        endTask();
      }
    });
  }
}

void Graveyard::bindBank() {
  for (const BankTarget& target : bankTargets) {
    bindOwn(target.routine, [this, &target] { bankTarget(target); });
    bindOwn(target.timer, [this, &target] {
      // Bank targets settle on the bank flag D 0208 after 10 frames, then clear their own hit flag
      // so the target can score again.
      if (!settleLamp(0x0208, target.lamp, target.counter, 10)) return;
      d(target.hit) = 0;
      endTask();
    });
  }
  // After completion all nine bank lamps blink, then task 1630 turns them off and clears D 0208,
  // reopening the bank.
  bindTimed(0x15C7, 0x3BB4, 2, [this] {
    for (const std::uint16_t lamp : bankLamps) blinkLamp(lamp, 0, 2);
    startTask(0x1630);
  });
  bindTimed(0x1630, 0x3BB6, 70, [this] {
    for (const std::uint16_t lamp : bankLamps) stopBlinking(lamp);
    for (const std::uint16_t lamp : bankLamps) lampOff(lamp);
    d(0x0208) = 0;
  });
}

void Graveyard::bankTarget(const BankTarget& target) {
  // Hits are ignored while the ladder's lamps run (D 0260), while the bank is completing (D 0208)
  // or when this target was already hit.
  if (d(0x0260) == 255 || d(0x0208) == 255 || d(target.hit) == 255) return;
  d(target.hit) = 255;
  modeOneGrowth();
  if (target.group == 1) {
    soundDriver().playNote(d(0x08D8), d(0x08D9), 40, static_cast<std::uint8_t>(d(0x08DB) + 1));
    scoreAmount(0x0196);
    bonusUnits(0x0106);
  } else {
    playSound(0x08DC);
    scoreAmount(0x01A2);
    bonusUnits(0x00FA);
  }
  d(static_cast<std::uint16_t>(0x3B6D + target.lamp)) = 255;
  // The first unlit bank lamp means the bank is not complete: only this target's timer starts and
  // its lamp blinks.
  for (const std::uint16_t lamp : bankLamps) {
    if (lit(lamp)) continue;
    startTask(target.timer);
    blinkLamp(target.lamp, 0, 2);
    return;
  }
  // The bank is complete: the scoop's award is lit.
  add(0x0275, 0x0281);
  d(0x0208) = 255;
  // Clears all eleven bytes from 023C to 0246, including 0240 and 0241, which no target in the
  // table uses.
  for (std::uint16_t i = 0; i < 11; ++i) d(static_cast<std::uint16_t>(0x023C + i)) = 0;
  for (const std::uint16_t lamp : bankLamps) stopBlinking(lamp);
  // Each ladder step is 7 bytes from 0305: byte 0 its lamp, words at +1, +3 and +5. With D 020C =
  // 2 this reads the word at 0x0318. While the scoop award already waits (D 020D), record 0376
  // plays instead.
  record(d(0x020D) == 255 ? 0x0376 : dw(static_cast<std::uint16_t>(0x030A + 7 * d(0x020C))));
  if (d(0x020D) != 255) {
    d(0x020D) = 255;
    // The current step's lamp and lamp 16 blink until the left hole collects the award.
    blinkLamp(d(scoopStep()), 0, 32);
    blinkLamp(16, 0, 18);
  }
  startTask(0x15C7);
}

void Graveyard::bindLanes() {
  for (const TimedLamp& l : lanes) {
    bindOwn(l.routine, [this, &l] { lane(l); });
    bindOwn(l.timer, [this, &l] {
      // Once the lane group is complete (D 0207), the timer ends without touching the lamp, which
      // the group blink now owns.
      if (d(0x0207) != 255) {
        if (!countTo(l.counter, 10)) return;
        stopOn(l.lamp);
        d(0x020A) = 0;
      }
      endTask();
    });
  }
  bindTimed(0x1C09, 0x3BBE, 70, [this] {
    stopGroupOff({1, 2, 3});
    d(0x0207) = d(0x020A) = 0;
  });
}

void Graveyard::lane(const TimedLamp& l) {
  if (d(0x0207) == 255) return;
  lampHit(0x017E, 0x011E, l.lamp);
  // D 0211 holds the skill-shot lane's lamp; only the first lane made after it is set can match,
  // because it is cleared just below.
  if (l.lamp == d(0x0211)) {
    // The skill shot.
    stopBlinking(l.lamp);
    add(0x0212, 0x01C6);
    add(score, 0x0212);
    record(0x058C);
    add(0x02BD, 0x02D5);
    add(0x0299, 0x02B1);
    add(0x0275, 0x0281);
    add(0x02E1, 0x02F9);
  }
  // While a skill shot was pending, making any lane drops the other two lamps and ends the pending
  // timer state.
  if (d(0x0211) != 0) {
    d(0x020A) = 0;
    for (std::uint16_t other = 1; other <= 3; ++other) {
      if (other != l.lamp) stopOff(other);
    }
  }
  d(0x0211) = 0;
  if (lit(1) && lit(2) && lit(3)) {
    laneGroupComplete();
    return;
  }
  startTask(l.timer);
  blinkLamp(l.lamp, 0, 2);
  d(0x020A) = 255;
}

void Graveyard::laneGroupComplete() {
  add(0x02BD, 0x02D5);
  add(0x0275, 0x0281);
  d(0x0207) = d(0x020A) = 255;
  d(0x0211) = 0;
  stopGroupBlink({1, 2, 3}, 2);
  // The hole award that the completions so far choose.
  std::uint16_t lamp = 12, flag = 0x0228;
  switch (dw(0x0248)) {
    case 0: lamp = 11, flag = 0x0227; break;
    case 2: lamp = 14, flag = 0x022D; break;
    case 3: lamp = 13, flag = 0x022C; break;
    default: break;
  }
  if (d(flag) != 255) {
    blinkPhaseB(lamp, 18);
    d(flag) = 255;
  }
  setDw(0x0248, static_cast<std::uint16_t>(dw(0x0248) + 1));
  startTask(0x1C09);
  if (d(0x0210) != 255) {
    record(0x05A8);
    holeLampOn();
  }
  picture(wallMask, 0x123D, 1);
}

void Graveyard::upperTarget(const TimedLamp& target) {
  if (d(0x0209) == 255) return;
  lampHit(0x018A, 0x014E, target.lamp);
  // Until lamps 4, 5 and 6 are all lit, the target only blinks on its timer and D 020B marks a
  // timer as running.
  if (!(lit(4) && lit(5) && lit(6))) {
    startTask(target.timer);
    blinkLamp(target.lamp, 0, 2);
    d(0x020B) = 255;
    return;
  }
  d(0x0209) = d(0x020B) = 255;
  stopGroupBlink({4, 5, 6}, 2);
  startTask(0x2AFB);
  // The left hole's award lamp 44 and its picture light once; D 021E keeps later completions from
  // repeating this.
  if (d(0x021E) != 255) {
    d(0x021E) = 255;
    blinkLamp(44, 0, 18);
    picture(wallMask, 0x1265, 1);
  }
  record(0x056F);
}

void Graveyard::bindHoles() {
  bindOwn(0x1C68, [this] { upperHole(); });
  bindTimed(0x202C, 0x3BC0, 780, [this] {
    // If the upper hole already collected this award, D 022B is 0 and the task does nothing.
    if (d(0x022B) == 0) return;
    stopOff(10);
    d(0x022B) = 0;
    picture(wallMask, 0x123D, 1);
    holeAwardCheck();
  });
  bindOwn(0x20BF, [this] {
    putBall(141, 143);
    d(0x386E) = 255;
    d(0x33B6) = 255;
    startTask(0x211D);
  });
  bindTimed(0x211D, 0x3BC2, 10, [this] {
    d(0x390F) = 0;
    // D 0271 and D 026F were latched when the ball entered: a running mode picks jackpot flag 1270
    // with sequence 1DD9 or 126F with 1CA3.
    if (d(0x0271) == 255) {
      // A mode waited for the ball to come out of the hole.
      if (d(0x026F) == 255) {
        d(0x1270) = 255;
        runSequence(0x1DD9);
      } else {
        d(0x126F) = 255;
        runSequence(0x1CA3);
      }
    }
    upperKickOut();
  });
  bindOwn(0x21BC, [this] {
    upperKickOut();
    endTask();
  });
  bindOwn(0x21C2, [this] { rightHole(); });
  bindTimed(0x2352, 0x3BC4, 10, [this] {
    playSound(0x08CC);
    d(0x33B6) = 0;
    putBall(275, 245);
    setDw(0x337A, 1666);
    setDw(0x3378, static_cast<std::uint16_t>(-666));
    d(0x0273) = 0;
  });
  bindOwn(0x23BD, [this] {
    d(0x0273) = 0;
    startTask(0x2352);
  });
  bindOwn(0x2506, [this] { leftHole(); });
}

// The upper hole collects every award that waits, in a fixed order; only
// the first score record of the visit may start its sequence.
void Graveyard::upperHole() {
  // Marks the ball as held in the upper hole before any award is collected.
  d(0x386E) = 255;
  d(0x33B6) = 255;
  d(0x0274) = 255;
  modeTwoGrowth();
  add(0x0275, 0x0281);
  d(0x390F) = 255;
  d(0x0271) = 0;
  if (modeRuns()) {
    d(0x0271) = 255;
    // Latched now because the kick-out task runs later, when the mode state may have changed.
    d(0x026F) = d(0x1270);
  }
  d(0x0253) = d(0x0252);
  picture(wallMask, 0x123D, 0);
  picture(wallMask, 0x1233, 1);
  d(0x0210) = 0;
  stopOff(7);
  d(0x024A) = 0;
  // D 0254 values 1, 2, 3 pick records 048F, 04AB, 04C7, 28 bytes apart. It then steps 1→2→3→0,
  // and at 0 this branch waits until routine 289E sets it to 1.
  if (d(0x0252) == 255 && d(0x0254) >= 1 && d(0x0254) <= 3) {
    counted(record(static_cast<std::uint16_t>(0x048F + 0x1C * (d(0x0254) - 1))));
    // D 2795 climbs by one a visit but stops at 50.
    if (d(0x2795) != 50) d(0x2795) = static_cast<std::uint8_t>(d(0x2795) + 1);
    d(0x0254) = d(0x0254) == 3 ? 0 : static_cast<std::uint8_t>(d(0x0254) + 1);
    picture(wallMask, 0x123D, 1);
    holeLampOn();
    // After the first award, D 38B0 keeps later records from starting their sequences until it is
    // cleared at the end.
    d(held) = 255;
  }
  if (d(0x022B) == 255) {
    d(0x022B) = 0;
    stopOff(10);
    counted(plainScoreRecord(*this, 0x0730));
    d(held) = 255;
  }
  if (d(0x022A) == 255) {
    d(0x022A) = 0;
    stopOff(9);
    counted(plainScoreRecord(*this, 0x0714));
    add(score, 0x0275);
    // The value at 0275 is paid and then reset from the digits at 028D.
    copy(0x0275, 0x028D);
    blinkPhaseB(10, 18);
    d(0x022B) = 255;
    holeLampOn();
    picture(wallMask, 0x123D, 1);
    startTask(0x202C);
    d(held) = 255;
  }
  if (d(0x0229) == 255) {
    collect(0x0229, 8, 0x0688);
    // The extra-ball award adds one to the extra-ball count at D 0226.
    d(0x0226) = static_cast<std::uint8_t>(d(0x0226) + 1);  // an extra ball
    d(held) = 255;
  }
  if (d(0x022D) == 255) {
    collect(0x022D, 14, 0x06F8);
    // Adding the bonus to itself doubles it.
    add(bonus, bonus);
    d(held) = 255;
  }
  if (d(0x022C) == 255) {
    collect(0x022C, 13, 0x06DC);
    d(0x022E) = 255;
    d(held) = 255;
  }
  if (d(0x0228) == 255) {
    collect(0x0228, 12, 0x066C);
    d(held) = 255;
  }
  if (d(0x0227) == 255) {
    collect(0x0227, 11, 0x0634);
    d(held) = 255;
  } else {
    // With no award at flag 0227, the visit pays the value at 0299, then resets it from 02A5.
    counted(record(0x07A0));
    add(score, 0x0299);
    copy(0x0299, 0x02A5);
    if (d(0x0252) == 255) {
      picture(wallMask, 0x123D, 1);
      blinkLamp(7, 0, 20);
      d(0x0210) = 255;
    }
  }
  // Only when no record started a sequence does the hole start its kick-out task itself.
  if (d(0x024A) == 0) startTask(0x211D);
  d(held) = 0;
}

// The lit ramp lock holds the bonus and gives the ball back at the bottom.
void Graveyard::lockCollection(std::uint16_t flag, std::uint16_t lamp) {
  d(0x025C) = 255;
  d(0x38A1) = 0;
  counted(record(0x033D));
  // The ball leaves at (300, 530) with x velocity 10, keeping its current y velocity.
  kickOut(300, 530, 10, dw(0x337A));
  d(held) = 255;
  d(0x025D) = 255;
  d(0x2795) = 0;
  d(flag) = 0;
  stopOn(lamp);
}

void Graveyard::rightHole() {
  d(0x33B6) = 255;
  // With lamp 25 lit the hole scores nothing and just kicks the ball out.
  if (lit(25)) {
    startTask(0x2352);
    return;
  }
  putBall(275, 245);
  d(0x0273) = 255;
  modeTwoGrowth();
  add(0x0275, 0x0281);
  d(0x024A) = 0;
  add(score, 0x02E1);
  if (d(0x025B) == 255) lockCollection(0x025B, 25);
  counted(record(0x0784));
  if (d(0x0220) != 0) {
    // The multiplier goes up a step: 1, 2, 4, 6, 8, 10.
    d(0x0220) = 0;
    stopOff(24);
    // D 023B walks lamps 39 to 43, so there are five steps; record 07BC + 28 × (lamp − 39), so
    // lamp 40 plays 07D8.
    if (d(0x023B) <= 43) {
      d(0x0261) = d(0x0261) == 1 ? 2 : static_cast<std::uint8_t>(d(0x0261) + 2);
      lampOn(d(0x023B));
      counted(record(static_cast<std::uint16_t>(0x07BC + 28 * (d(0x023B) - 39))));
      d(0x023B) = static_cast<std::uint8_t>(d(0x023B) + 1);
    }
  }
  if (d(0x024A) == 0) startTask(0x2352);
  d(held) = 0;
  // Shows the multiplier as a display character: 4 becomes 59.
  d(0x26A3) = static_cast<std::uint8_t>(d(0x0261) + digitBase);
}

void Graveyard::leftHole() {
  d(0x024A) = 0;
  // D 0247 is set by routine 3180 and cleared by task 2990; when it is not set, lamp 44 and its
  // award D 021E are dropped.
  if (d(0x0247) != 255) {
    stopOff(44);
    d(0x021E) = 0;
  }
  d(0x33B6) = 255;
  putBall(2, 532);
  // A tilt or a lit lamp 15 skips scoring and goes straight to the kick-out.
  if (!tilted() && !lit(15)) {
    d(0x0272) = 255;
    add(0x0275, 0x0281);
    if (d(0x025A) == 255) lockCollection(0x025A, 15);
    if (d(0x020D) == 255) {
      // The scoop's award: the ladder's current step.
      d(0x020D) = 0;
      stopOff(16);
      const std::uint16_t step = scoopStep();
      stopOn(d(step));
      // While a mode runs, the two mode awards wait for it to end.
      const std::uint16_t stepRecord = dw(static_cast<std::uint16_t>(step + 3));
      if (modeRuns() && stepRecord == 0x05E0) {
        startTask(0x35B5);
      } else if (modeRuns() && stepRecord == 0x05C4) {
        startTask(0x35DA);
        d(0x025F) = 255;
      } else {
        counted(record(stepRecord));
      }
      call(dw(static_cast<std::uint16_t>(step + 1)));
      d(0x020C) = static_cast<std::uint8_t>(d(0x020C) + 1);
      // After step 7 the ladder wraps to 0, and D 0260 with the blinking lamps 31–38 locks the
      // bank until task 2738 ends.
      if (d(0x020C) > 7) {
        d(0x020C) = 0;
        flushLampQueue();
        d(0x0260) = 255;
        for (std::uint16_t lamp = 31; lamp <= 38; ++lamp) blinkLamp(lamp, 0, 2);
        startTask(0x2738);
      }
    }
    modeTwoGrowth();
    add(score, 0x02BD);
    counted(record(0x0768));
    // A record started a sequence, so the kick-out task is not started here.
    if (d(0x024A) != 0) return;
  }
  startTask(0x2919);
}

void Graveyard::ramp() {
  playSound(0x08D0);
  scoreAmount(0x017E);
  bonusUnits(0x0136);
  if (d(0x025E) == 255) {
    stopOff(18);
    setDw(0x0257, 1);
    d(0x025E) = 0;
    // Lamp bytes are 0 or 255, so the sum 0, 255 or 510 tells whether none, one or both of lamps
    // 15 and 25 are lit.
    const unsigned locks = d(0x3B86) + d(0x3B7C);
    if (locks == 0) record(0x0650);
    if (locks == 255) record(0x06A4);
    if (locks == 510) record(0x06C0);
    lampOff(15);
    lampOff(25);
  }
  // The combination: a ramp soon after the timed shot.
  d(0x0251) = dw(0x024F) != 0 && (d(0x0251) == 1 || d(0x0251) == 2) ? 2 : 0;
  modeTwoGrowth();
  add(0x02E1, 0x02F9);
  // The first ramp of a ball counts twice.
  do {
    setDw(0x01EC, static_cast<std::uint16_t>(dw(0x01EC) + 1));
    add(0x01EE, 0x089C);
    if (d(0x0221) != 0) {
      d(0x0221) = 0;
      stopOff(17);
      startTask(0x2F48);
    }
  } while (dw(0x01EC) == 1);
  const std::uint16_t milestone = dw(0x01EA);
  const std::uint16_t count = dw(0x01EC);
  // When the count reaches the milestone in word 01EA, the tenth ramp lights the extra-ball award
  // and later milestones light the lamp-12 award; the milestone then moves up by 10.
  if (count == milestone) {
    if (count == 10) {
      holeAward(0x0229, 8, 0x0553);
    } else {
      holeAward(0x0228, 12, 0x05A8);
      threeDigits(count, 0x1E40);
      record(0x0864);
    }
    setDw(0x01EA, static_cast<std::uint16_t>(milestone + 10));
  } else {
    // Between milestones, both numbers are written to display cells, placed by whether the count
    // is still 10 or less.
    threeDigits(milestone, count <= 10 ? 0x1EB0 : 0x1EC5);
    threeDigits(count, 0x1E40);
    record(count <= 10 ? 0x0848 : 0x0864);
  }
  d(held) = 0;
}

void Graveyard::timedShot() {
  if (!tilted()) {
    modeTwoGrowth();
    add(0x02BD, 0x02D5);
    playSound(0x08D0);
    scoreAmount(0x0166);
    bonusUnits(0x0142);
    // Lights lamps 19 and 17 with their flags, in the blink phase from D 0225, unless they already
    // wait.
    for (const auto& [flag, lamp] : std::array<std::array<std::uint16_t, 2>, 2>{{{0x0222, 19}, {0x0221, 17}}}) {
      if (d(flag) == 255) continue;
      d(flag) = 255;
      blinkLamp(lamp, d(0x0225), 16);
    }
    setDw(0x024D, 450);
    // Lamp 24 lights only while multiplier steps remain (D 023B at most 43) and it is not already
    // lit.
    if (d(0x023B) <= 43 && d(0x0220) != 255) {
      d(0x0220) = 255;
      blinkLamp(24, d(0x0225), 16);
      setDw(0x024B, 570);
    }
    d(0x0251) = 1;
    // D 0251 = 1 and a non-zero word 024F open the combination that the ramp and routine 2A05
    // test.
    setDw(0x024F, 780);
  }
  picture(upperMask, 0x1247, 1);
}

}  // namespace lumen
