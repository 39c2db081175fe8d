// Carnival's rules: what the playfield's zones, holes, targets and lanes do
// when the ball reaches them, the tasks that time the table's lamps, holds
// and awards, and the table's shared operations.
#include <array>

#include "tables/carnival.h"
#include "tables/scoring.h"

namespace lumen {

namespace {
// The do-nothing routine; the target blink tasks write it into their own task slot to stop being
// called without ending the task.
constexpr std::uint16_t idle = 0x69FC;  // the routine that does nothing
// Stored in DW 3383 when the view should follow the ball instead of holding a scroll line taken
// from DW 2F02.
constexpr std::uint16_t followBall = 0xFFFF;
// Display characters of the digits.
constexpr std::uint8_t digitZero = 55, digitOne = 56, digitTwo = 57;

// One record per bank target, in Target's field order; the third target's wall patch is one byte
// wide, the first two are two bytes wide.
constexpr std::array<Carnival::Target, 3> targets{{
    {0x13AE, 0x35C5, 0x008B, 52, 0x1419, 0x35DE, 0x68D0, 0x2B5A, 2, 16, 0x13F5, 0x13F6, 0x68B0},
    {0x142E, 0x35C6, 0x008C, 53, 0x1499, 0x35E0, 0x6910, 0x2E2B, 2, 18, 0x1475, 0x1476, 0x68F0},
    {0x14AE, 0x35C7, 0x008D, 54, 0x1519, 0x35E2, 0x6930, 0x30FC, 1, 24, 0x14F5, 0x14F6, 0x6940},
}};
// One record per roll-over lane; the lamps 1, 2, 4 and 5 are the four that laneScore checks.
constexpr std::array<Carnival::Lane, 4> lanes{{
    {0x26CE, 0x3592, 1, 0x270F, 0x3608},
    {0x272B, 0x3593, 2, 0x276C, 0x360A},
    {0x2788, 0x3595, 4, 0x27C9, 0x360C},
    {0x27E5, 0x3596, 5, 0x2826, 0x360E},
}};
}  // namespace

// --- Shared operations -------------------------------------------------

void Carnival::returnBall() {
  // Task 1175 blinks lamps 3 and 56 for 30 frames and then starts 119F, which relaunches the ball
  // from this same spot.
  putBall(15, 47);
  restoreView();
  startTask(0x1175);
  setDw(0x3387, dw(0x2F02));
}

// Both scroll words jump to DW 2F02 and task 1228 then walks them back by 5 a frame; with 2F02 =
// 12 the view goes 7, 2, then 0.
void Carnival::restoreView() {
  setDw(0x3387, dw(0x2F02));
  setDw(0x3383, dw(0x2F02));
  startTask(0x1228);
}

// The hole tasks 2137 and 218F call this every frame, so the ball stays parked at (3, 253) for as
// long as they wait.
void Carnival::capture() {
  d(0x2F2A) = 255;
  putBall(3, 253);
  d(0x331A) = 255;
}

// DW 33B1 is the bonus multiplier that collectLoopAwards sets to 2, 4, 6 or 8, and 0 counts as 1;
// with 33B1 = 4 the amount is added four times.
void Carnival::bonusUnits(std::uint16_t amount) {
  const std::uint32_t times = dw(0x33B1) == 0 ? 1 : dw(0x33B1);
  for (std::uint32_t i = 0; i < times; ++i) add(0x3399, amount);
}

// Every growth adds the record at 0118 into the award value at 010C, which upperHole pays and then
// resets from 0124.
void Carnival::growAwardValue() { add(0x010C, 0x0118); }

// Grows only while mode A runs, because startMode(true) is what sets 05B1.
void Carnival::modeAAccumulates() {
  if (d(0x05B1) != 255) return;
  add(0x00F4, 0x016C);
  d(0x33DF) = 255;
}

// Grows only while mode B runs, because startMode(false) is what sets 05B2.
void Carnival::modeBAccumulates() {
  if (d(0x05B2) != 255) return;
  add(0x0100, 0x0178);
  d(0x33DF) = 255;
}

// Turning off lamps 42 to 46 empties the specials row, so specialsCheck can start a mode again
// later; 33E2 = 255 makes modeRuns true until countdownTick clears it.
void Carnival::startMode(bool modeA) {
  record(modeA ? 0x0BA9 : 0x0BE1);
  d(0x230A) = modeA ? 43 : 25;
  for (std::uint16_t lamp = 42; lamp <= 46; ++lamp) lampOff(lamp);
  if (d(0x00A2) != 255 && d(0x00A3) != 255) blinkLamp(35, d(0x00A5), 14);
  d(0x00A3) = 255;
  d(modeA ? 0x05B1 : 0x05B2) = 255;
  blinkLamp(modeA ? 32 : 37, 0, 8);
  d(0x33E2) = 255;
  d(0x33E4) = 255;
}

// While a mode runs, mode B is only flagged in 00CC, and countdownTick starts it through task 2F55
// once mode A ends.
void Carnival::modeBOrLater(bool now) {
  if (!now) return;
  if (modeRuns()) {
    d(0x00CC) = 255;
  } else {
    startMode(false);
  }
}

// Leaves at the first unlit lamp, so only a full row of five specials starts mode A or flags it in
// 00CB.
void Carnival::specialsCheck() {
  for (std::uint16_t lamp = 42; lamp <= 46; ++lamp) {
    if (!lampLit(lamp)) return;
  }
  if (modeRuns()) {
    d(0x00CB) = 255;  // mode A waits for the running mode
  } else {
    startMode(true);
  }
}

// A lamp that is already lit gives nothing, so each special scores once per row; lamp 44 also ends
// the count-shot lamp 11.
void Carnival::special(std::uint16_t lamp, std::uint16_t scoreRecord) {
  if (lampLit(lamp)) return;
  lampOn(lamp);
  record(scoreRecord);
  specialsCheck();
  if (lamp == 44) lamp11Done();
}

// Clearing 009A makes countShot pay its plain amount and makes task 1AC7 switch lamp 11 off.
void Carnival::lamp11Done() {
  stopBlinking(11);
  showLamp(11, false);
  d(0x009A) = 0;
}

// With DW 05AF = 10, task 1104 returns the ball after 10 frames, or at once while a mode runs, and
// the failed award task ends.
void Carnival::awardFailed() {
  setDw(0x05AF, 10);
  startTask(0x1104);
  endTask();
}

// Sequence 1ACC plays only when DW 36F8 holds 255, and clearing the word makes it play once.
void Carnival::scored() {
  d(0x33DE) = 255;
  setDw(0x36F6, 0);
  if (dw(0x36F8) == 255) {
    runSequence(0x1ACC);
    setDw(0x36F8, 0);
  }
}

// 06CE indexes a byte list of lamps at 06CF; a 255 after the lamp just lit ends the chain and
// resets the index. With p = 0 and d(06D0) = 255, the chain completes on its first lamp.
bool Carnival::lampChain() {
  const std::uint8_t p = d(0x06CE);
  lampOn(d(static_cast<std::uint16_t>(0x06CF + p)));
  if (d(static_cast<std::uint16_t>(0x06D0 + p)) == 255) {
    d(0x06CE) = 0;
    return true;
  }
  d(0x06CE) = static_cast<std::uint8_t>(p + 1);
  return false;
}

// One of the six award routines bound in bindHoles is picked by random()() modulo 6.
void Carnival::randomAward() {
  constexpr std::array<std::uint16_t, 6> awards{0x1DFA, 0x1E27, 0x1E62, 0x1E95, 0x1EC8, 0x1F0A};
  const std::uint16_t award = awards[random()() % awards.size()];
  startTask(award);
  if (stopped()) return;  // no free slot
  // It runs once at once, as the task in its new slot.
  const std::uint16_t running = dw(0x3381);
  // DW 3381 is pointed at the new slot for this direct call, so the award's endTask and slot
  // writes act on that slot and not on the caller's slot.
  setDw(0x3381, scriptPointer);
  call(award);
  setDw(0x3381, running);
}

// Score goes to the live score at 45B6, and the bonus grows by 0190 times the multiplier.
void Carnival::targetScore() {
  playSound(0x0C19);
  add(0x45B6, 0x0184);
  modeAAccumulates();
  bonusUnits(0x0190);
  d(0x33DE) = 255;
}

// Returns true once all four lane lamps are lit, and the caller then runs lanesComplete instead of
// blinking the lane.
bool Carnival::laneScore() {
  add(0x45B6, 0x019C);
  scored();
  bonusUnits(0x01A8);
  growAwardValue();
  return lampLit(1) && lampLit(2) && lampLit(4) && lampLit(5);
}

// 00DB picks the record (set by award 1E27, cleared by loopOtherWay), and 00DA keeps whether that
// record succeeded, for 1E27 to read.
void Carnival::chainAward() {
  growAwardValue();
  d(0x00DA) = record(d(0x00DB) == 255 ? 0x0A3A : 0x0A1E) ? 255 : 0;
  const bool complete = lampChain();
  if (complete) {
    // A finished chain clears these five lamps and starts mode B, or queues it if a mode is
    // running.
    for (const std::uint16_t lamp : {28, 31, 34, 38, 41}) lampOff(lamp);
  }
  modeBOrLater(complete);
}

// --- Rules and tasks ---------------------------------------------------

void Carnival::bindRules() {
  bindOwn(0x2DDC, [this] { countdownTick(); });
  // Waits DW 05AF frames on counter 35D6, set to 10, 45 or 160 by the awards, but lets the ball go
  // at once while a mode runs.
  bindOwn(0x1104, [this] {
    if (!modeRuns() && !countTo(0x35D6, dw(0x05AF))) return;
    returnBall();
    endTask();
  });
  bindTimed(0x1175, 0x35D8, 30, [this] {
    blinkLamp(3, 0, 7);
    blinkLamp(56, 0, 7);
    startTask(0x119F);
  });
  bindTimed(0x119F, 0x35DA, 27, [this] {
    // The ball comes back onto the ramps with a random push.
    setDw(0x3383, followBall);
    // Only the low seven bits are kept, so the push in DW 2EEE is 0 to 127.
    const auto push = static_cast<std::uint16_t>(random()() & 127);
    putBall(15, 47);
    d(0x331A) = 255;
    setDw(0x2EEE, push);
    playSound(0x0C35);
    stopBlinking(3);
    stopBlinking(56);
  });
  bindOwn(0x1217, [this] {
    startTask(0x1228);
    setDw(0x3387, dw(0x2F02));
    endTask();
  });
  bindOwn(0x1228, [this] {
    // The view scrolls back up, five lines a frame.
    setDw(0x3387, static_cast<std::uint16_t>(dw(0x3387) - 5));
    // The scroll word is read as signed, so one step below zero ends the task and pins DW 3383 at
    // 0.
    if (static_cast<std::int16_t>(dw(0x3387)) < 0) {
      setDw(0x3383, 0);
      endTask();
    } else {
      setDw(0x3383, dw(0x3387));
    }
  });
  bindOwn(0x134C, [this] {
    // Byte 0094 blocks repeats until task 1397 clears it 20 frames later; 008E arms the award
    // hole, which awardHole reads.
    if (d(0x0094) == 255) return;
    playSound(0x0C5D);
    d(0x0094) = 255;
    startTask(0x1397);
    if (d(0x008E) != 255) {
      d(0x008E) = 255;
      blinkLamp(7, 0, 12);
      blinkLamp(55, 0, 12);
    }
  });
  bindTimed(0x1397, 0x35DC, 20, [this] { d(0x0094) = 0; });
  bindTargetsAndLanes();
  bindOwn(0x16B6, [this] { loopOneWay(); });
  // 120 frames after the third loop, the three loop lamps stop; lamp 26 blinks again as the first
  // step, and clearing 00C9 lets loopOneWay count once more.
  bindTimed(0x1880, 0x35E6, 120, [this] {
    stopBlinking(19);
    stopBlinking(25);
    stopBlinking(26);
    blinkLamp(26, 0, 9);
    d(0x00C9) = 0;
  });
  bindOwn(0x18AF, [this] { loopOtherWay(); });
  bindTimed(0x1900, 0x35E8, 14, [this] {
    stopBlinking(6);
    d(0x3597) = 255;
  });
  bindTimed(0x1940, 0x35EA, 14, [this] {
    stopBlinking(8);
    d(0x3599) = 255;
  });
  // Clearing 00CA lets loopOtherWay count again, 120 frames after its third pass.
  bindTimed(0x19A1, 0x35EC, 120, [this] {
    stopBlinking(6);
    stopBlinking(8);
    stopBlinking(9);
    d(0x00CA) = 0;
  });
  // Byte 009A marks lamp 11 as lit for countShot; task 1AAF waits for 33F8, which this routine
  // clears first, to become 255.
  bindOwn(0x1A0E, [this] {
    d(0x33F8) = 0;
    record(0x0B37);
    growAwardValue();
    blinkLamp(11, 0, 6);
    d(0x009A) = 255;
    startTask(0x1AAF);
    putBall(15, 47);
  });
  bindOwn(0x1A6C, [this] {
    putBall(15, 47);
    returnBall();
    stopBlinking(11);
  });
  bindOwn(0x1AAF, [this] {
    if (d(0x33F8) != 255) return;
    startTask(0x1AC7);
    returnBall();
    endTask();
  });
  // After 480 frames a lamp 11 still armed blinks faster for 120 more frames through task 1B04,
  // then ends.
  bindTimed(0x1AC7, 0x35EE, 480, [this] {
    stopBlinking(11);
    if (d(0x009A) != 0) {
      blinkLamp(11, 0, 2);
      startTask(0x1B04);
    } else {
      showLamp(11, false);
    }
  });
  bindTimed(0x1B04, 0x35F0, 120, [this] { lamp11Done(); });
  bindOwn(0x1B29, [this] { ladderShot(); });
  bindOwn(0x1C0F, [this] {
    // DW 00AC is set to 130 by ladderShot, so the ball returns 130 frames after the ladder shot,
    // or at once in a mode.
    if (!modeRuns() && !countTo(0x35F2, dw(0x00AC))) return;
    setDw(0x3383, followBall);
    returnBall();
    endTask();
  });
  bindTimed(0x1C36, 0x35F4, 2, [this] { putBall(15, 47); });
  bindOwn(0x1C9C, [this] {
    putBall(15, 47);
    returnBall();
  });
  bindHoles();
  bindOwn(0x225D, [this] { setDw(0x05A9, 0); });
  bindOwn(0x2264, [this] {
    // The ball leaves the shooter lane: no more players join.
    if (dw(0x3318) != 0x25C2) return;
    d(0x33E3) = 0;
    playSong(0x0C72);
    d(0x230A) = 1;
    runSequence(0x148D);
    d(0x33E0) = 0;
    d(0x00D0) = 0;
    d(0x00D1) = 0;
  });
  for (const std::uint16_t pair : {0x24BC, 0x24D7}) {
    bindOwn(pair, [this] {
      record(0x0B8C);
      playSound(0x0C49);
    });
  }
  for (const std::uint16_t pair : {0x24F2, 0x2577}) {
    bindOwn(pair, [this] {
      if (lampLit(39)) {
        // The extra ball, and the ball saved for a while.
        lampOff(39);
        record(0x0A02);
        lampOn(51);
        // Byte 00CE counts extra balls, and newBallLamps and extraBall read it.
        d(0x00CE) = static_cast<std::uint8_t>(d(0x00CE) + 1);
        d(0x00D2) = 255;
        startTask(0x2560);
      } else {
        playSound(0x0C45);
        add(0x45B6, 0x01B4);
        scored();
      }
    });
  }
  bindTimed(0x2560, 0x3604, 600, [this] { d(0x00D2) = 0; });
  // Opens the straight-shot window (DW 00AA) and the window in which loopOneWay ignores its first
  // pass (DW 05A9).
  bindOwn(0x25C2, [this] {
    setDw(0x00AA, 300);
    d(0x338A) = 0;  // no more plunger launches
    setDw(0x05A9, 120);
  });
  bindOwn(0x25D5, [this] { d(0x338A) = 255; });
  bindOwn(0x25DC, [this] { ramp(); });
  bindTimed(0x268F, 0x3606, 120, [this] {
    stopBlinking(22);
    stopBlinking(13);
    stopBlinking(15);
  });
  // Patches the ramp mask with the image at 1332; ramp() then writes the one at 1356 when the ball
  // comes from here.
  bindOwn(0x26CA, [this] { patchMask(rampsMask(), 0x0266, 0x1332, 2, 18, 2); });
  // Puts the lane lamps out 100 frames after lanesComplete blinked them.
  bindTimed(0x28BB, 0x3610, 100, [this] {
    for (const std::uint16_t lamp : {1, 2, 4, 5}) {
      stopBlinking(lamp);
      lampOff(lamp);
    }
  });
  bindOwn(0x29E7, [] {});
  bindOwn(0x29E8, [] {});
  bindOwn(0x29E9, [this] { countShot(); });
  // These two routines run the deferred modes that countdownTick starts, 400 frames after a mode
  // ends.
  bindTimed(0x2F40, 0x3612, 400, [this] { startMode(true); });
  bindTimed(0x2F55, 0x3614, 400, [this] { startMode(false); });
}

void Carnival::bindTargetsAndLanes() {
  for (const Target& t : targets) {
    // Each lambda holds a reference into the namespace-scope targets array, and that array lives
    // for the whole program.
    bindOwn(t.hit, [this, &t] { targetHit(t); });
    bindOwn(t.blinkTask, [this, &t] {
      // targetHit zeroes this code byte; when it reaches 13, the target's down flag clears so it
      // can score again.
      std::uint8_t& counter = codeByte(t.blinkCounter);
      if (counter == 13) {
        stopBlinking(t.blinkLamp);
        d(t.downFlag) = 0;
        setDw(dw(0x3381), idle);  // the slot is freed; the task count stays
      }
      counter = static_cast<std::uint8_t>(counter + 1);
    });
    // 20 frames after a hit, the target's down image goes into the wall mask: 15 rows of its
    // width.
    bindTimed(t.lowerTask, t.lowerCounter, 20, [this, &t] { patchMask(wallMask(), t.at, t.downPatch, t.width, 15, t.width); });
  }
  bindTimed(0x164B, 0x35E4, 71, [this] {
    // The bank comes back up.
    stopBlinking(16);
    stopBlinking(18);
    stopBlinking(24);
    for (const Target& t : targets) {
      lampOn(t.lamp);
      patchMask(wallMask(), t.at, t.raisedPatch, t.width, 15, t.width);
      showLamp(t.blinkLamp, false);
    }
    playSound(0x0C1D);
    // These are the three targets' down flags, so the raised bank can score again.
    d(0x008B) = 0;
    d(0x008C) = 0;
    d(0x008D) = 0;
  });
  for (const Lane& lane : lanes) {
    bindOwn(lane.rollOver, [this, &lane] {
      playSound(0x0C45);
      // The sound plays on every pass, but the lane scores only once, while its state byte is
      // still 0.
      if (d(lane.stateByte) != 0) return;
      d(lane.stateByte) = 255;
      if (laneScore()) {
        lanesComplete();
        return;
      }
      d(0x00CF) = 255;  // the rotation waits for the blink
      blinkLamp(lane.lamp, 0, 2);
      startTask(lane.blinkOffTask);
    });
    bindTimed(lane.blinkOffTask, lane.counter, 13, [this, &lane] {
      stopBlinking(lane.lamp);
      d(0x00CF) = 0;
    });
  }
}

void Carnival::bindHoles() {
  bindOwn(0x1CDA, [this] { awardHole(); });
  bindOwn(0x1DA2, [this] {
    if (!modeRuns() && d(0x00D3) != 255) return;  // the award's sequence is still on
    if (tilted()) {
      returnBall();
    } else {
      // The code byte at 34FB becomes the saved value that the award routines copy back into 230A.
      d(0x230B) = codeByte(static_cast<std::uint16_t>(0x34F7 + 4));
      d(0x230A) = d(0x230B);
      // holdTask releases early only once 230D is nonzero, so a zero is raised to 1 here.
      if (d(0x230D) == 0) d(0x230D) = 1;
      randomAward();
    }
    endTask();
  });
  bindOwn(0x1DFA, [this] {
    // Lamp 39 lights the extra ball that the outlane pair 24F2 and 2577 pays.
    lampOn(39);
    if (!record(0x0640)) {
      awardFailed();
      return;
    }
    d(0x230A) = d(0x230B);
    setDw(0x05AF, 160);
    startTask(0x1104);
    endTask();
  });
  // Sets DW 00D5 to the music time and DW 00D8 to the frame limit for holdTask, and starts it in
  // place of the award task.
  const auto hold = [this](std::uint16_t time, std::uint16_t limit) {
    d(0x230A) = d(0x230B);
    setDw(0x00D5, time);
    setDw(0x00D8, limit);
    d(0x00D7) = 0;
    startTask(0x1F32);
    endTask();
  };
  bindOwn(0x1E27, [this, hold] {
    d(0x00DB) = 255;
    chainAward();
    if (d(0x00DA) == 0) {
      awardFailed();
    } else {
      hold(140, 180);
    }
  });
  struct Held {
    std::uint16_t task, scoreRecord, time, limit;
  };
  // Three awards that differ only in record, music time and hold limit.
  for (const Held& h : {Held{0x1E62, 0x0679, 120, 150}, Held{0x1E95, 0x065D, 110, 140}, Held{0x1EC8, 0x0695, 45, 70}}) {
    bindOwn(h.task, [this, hold, h] {
      if (!record(h.scoreRecord)) {
        awardFailed();
      } else {
        hold(h.time, h.limit);
      }
    });
  }
  bindOwn(0x1F0A, [this] {
    // This award holds the ball 45 frames whether or not its record succeeds.
    if (record(0x06B1)) d(0x230A) = d(0x230B);
    setDw(0x05AF, 45);
    startTask(0x1104);
    endTask();
  });
  bindOwn(0x1F32, [this] { holdTask(); });
  bindOwn(0x1F92, [this] { centreHole(); });
  // An uncollected double bonus blinks fast after 480 frames, then lapses after 120 more, when
  // task 2111 clears 0099.
  bindTimed(0x20E1, 0x35F6, 480, [this] {
    if (d(0x0099) != 255) return;
    stopBlinking(36);
    blinkLamp(36, 0, 2);
    startTask(0x2111);
  });
  bindTimed(0x2111, 0x35F8, 120, [this] {
    if (d(0x0099) != 255) return;
    stopBlinking(36);
    d(0x0099) = 0;
  });
  // Holds the ball for 40 frames before the kick-out task is started.
  bindOwn(0x2137, [this] {
    capture();
    if (!countTo(0x35FA, 40)) return;
    // The kick-out task runs in this same frame.
    setMarkTarget(true);
    startTask(0x218F);
    setMarkTarget(false);
    endTask();
  });
  bindOwn(0x218F, [this] {
    capture();
    // Waits 90 more frames unless a mode runs, then fires with a push of -2500; task 2246 clears
    // 0095 after 60 frames, rearming centreHole.
    if (!modeRuns() && !countTo(0x35FC, 90)) return;
    playSound(0x0C41);
    capture();
    d(0x2F2A) = 0;
    setDw(0x2EEE, static_cast<std::uint16_t>(-2500));
    startTask(0x2246);
    endTask();
  });
  bindTimed(0x2246, 0x35FE, 60, [this] { d(0x0095) = 0; });
  bindOwn(0x2299, [this] { upperHole(); });
  bindOwn(0x242A, [this] {
    // DW 00A6 is the wait that upperHole chose from what it paid.
    if (!countTo(0x3600, dw(0x00A6))) return;
    blinkLamp(21, 0, 7);
    startTask(0x244C);
    endTask();
  });
  bindTimed(0x244C, 0x3602, 27, [this] {
    // The ball is shot out of the hole.
    stopBlinking(21);
    playSound(0x0C35);
    d(0x2F2A) = 0;
    putBall(257, 310);
    setDw(0x2EEE, 1575);
    setDw(0x2EEC, static_cast<std::uint16_t>(-575));
    d(0x00D4) = 0;
  });
}

void Carnival::countdownTick() {
  // Acts only while byte 36F3 holds '*'; 36F4 is compared with the display characters of digits.
  if (d(0x36F3) != '*') return;
  if (d(0x36F4) == digitTwo && d(0x00A2) != 255 && d(0x00A3) == 255) {
    // Two seconds left: the mode's lamp 35 blinks fast.
    stopBlinking(35);
    blinkLamp(35, 0, 2);
  }
  if (d(0x36F4) != digitZero) return;
  // The running mode ends: mode A when its flag is set, else mode B, even
  // when neither flag is set any more (the drain clears both).
  const bool modeA = d(0x05B1) == 255;
  if (modeA) {
    setDw(0x33E9, 0);
    d(0x33E2) = 0;
    d(0x05B1) = 0;
    stopBlinking(32);
    showLamp(32, false);
    record(0x0BC5);
  } else {
    d(0x33E2) = 0;
    d(0x05B2) = 0;
    setDw(0x33E9, 0);
    stopBlinking(37);
    showLamp(37, false);
    record(0x0BFD);
  }
  d(0x230A) = 1;
  stopBlinking(35);
  showLamp(35, false);
  d(0x00A3) = 0;
  if (d(0x00A2) == 255) blinkLamp(35, d(0x00A5), 14);
  // A mode that waited starts 400 frames later.
  if (modeA && d(0x00CC) == 255) {
    d(0x00CC) = 0;
    startTask(0x2F55);
  } else if (!modeA && d(0x00CB) == 255) {
    d(0x00CB) = 0;
    startTask(0x2F40);
  }
}

void Carnival::targetHit(const Target& t) {
  // Scores only an armed target that is not already down.
  if (d(t.stateByte) != 255 || d(t.downFlag) == 255) return;
  d(t.downFlag) = 255;
  lampOff(t.lamp);
  startTask(t.lowerTask);
  targetScore();
  // With all three bank lamps out, the bank completes instead of the target blinking.
  if (!lampLit(52) && !lampLit(53) && !lampLit(54)) {
    bankComplete();
    return;
  }
  startTask(t.blinkTask);
  blinkLamp(t.blinkLamp, 0, 3);
  codeByte(t.blinkCounter) = 0;
}

void Carnival::bankComplete() {
  record(0x0895);
  d(0x008B) = 255;
  d(0x008C) = 255;
  for (const std::uint16_t lamp : {16, 18, 24}) stopBlinking(lamp);
  for (const std::uint16_t lamp : {16, 18, 24}) blinkLamp(lamp, 0, 2);
  startTask(0x164B);
  // Each completed bank lights the next of three centre-hole awards.
  const std::uint8_t k = d(0x008A);
  if (k <= 2 && d(static_cast<std::uint16_t>(0x0087 + k)) != 255) {
    const std::uint8_t counter = d(0x0086);
    if (k == 1) {
      blinkLamp(17, phase(counter, 8, 16), 8);
      d(0x0088) = 255;
    } else if (k == 0) {
      blinkLamp(23, counter, 8);
      d(0x0087) = 255;
    } else {
      blinkLamp(20, counter, 8);
      d(0x0089) = 255;
    }
  }
  d(0x008A) = static_cast<std::uint8_t>(k + 1 >= 3 ? 0 : k + 1);
}

void Carnival::lanesComplete() {
  const std::uint8_t counter = d(0x00A4);
  blinkLamp(1, counter, 2);
  blinkLamp(5, counter, 2);
  blinkLamp(2, phase(counter, 2, 4), 2);
  blinkLamp(4, phase(counter, 2, 4), 2);
  startTask(0x28BB);
  // DW 009E counts completed lane sets: the first lights lamp 27, the second lamp 30 and the third
  // lamp 35, each collected at the upper hole.
  setDw(0x009E, static_cast<std::uint16_t>(dw(0x009E) + 1));
  const std::uint8_t wave = d(0x00A5);
  switch (dw(0x009E)) {
    case 1:
      if (d(0x00A0) != 255) {
        blinkLamp(27, wave, 14);
        d(0x00A0) = 255;
      }
      break;
    case 2:
      if (d(0x00A1) != 255) {
        blinkLamp(30, phase(wave, 14, 28), 14);
        d(0x00A1) = 255;
      }
      break;
    case 3:
      if (d(0x00A2) != 255) {
        if (d(0x00A3) != 255) blinkLamp(35, wave, 14);
        d(0x00A2) = 255;
      }
      break;
    default: break;
  }
  special(46, 0x077D);
}

// The two loop zones count only when the ball passed the other just before.
void Carnival::loopOneWay() {
  // DW 05A9 is set to 120 at launch (25C2), so the first pass after the launch only clears it and
  // scores nothing.
  if (dw(0x3318) != 0x18AF) return;
  if (dw(0x05A9) != 0) {
    setDw(0x05A9, 0);
    return;
  }
  if (d(0x00C9) == 255) return;
  growAwardValue();
  modeBAccumulates();
  // DW 05AD is a 600-frame combo window set by each loop and ramp; a second shot inside it lights
  // special 45.
  if (dw(0x05AD) != 0) special(45, 0x0761);
  setDw(0x05AD, 600);
  setDw(0x05AB, 300);
  d(0x00C8) = static_cast<std::uint8_t>(d(0x00C8) + 1);
  const std::uint8_t loops = d(0x00C8);
  if (loops == 1 || loops == 2) {
    // Lamp 26, then 25, lit; the next of the three blinks.
    const std::uint16_t done = loops == 1 ? 26 : 25;
    stopBlinking(done);
    showLamp(done, true);
    blinkLamp(loops == 1 ? 25 : 19, 0, 9);
    record(loops == 1 ? 0x0825 : 0x0841);
  } else if (loops == 3) {
    d(0x00C8) = 0;
    stopBlinking(19);
    for (const std::uint16_t lamp : {19, 25, 26}) blinkLamp(lamp, 0, 2);
    record(0x085D);
    startTask(0x1880);
    d(0x00C9) = 255;
  }
  collectLoopAwards();
}

void Carnival::collectLoopAwards() {
  if (d(0x0097) == 255) {
    // The next step of the bonus multiplier: 1, 2, 4, 6, 8.
    d(0x0097) = 0;
    stopBlinking(29);
    showLamp(29, false);
    struct Step {
      std::uint16_t lamp, scoreRecord, units;
    };
    for (const Step& s : {Step{47, 0x093E, 2}, Step{49, 0x095A, 4}, Step{50, 0x0976, 6}, Step{48, 0x0992, 8}}) {
      if (lampLit(s.lamp)) continue;
      lampOn(s.lamp);
      record(s.scoreRecord);
      setDw(0x33B1, s.units);
      // The multiplier byte goes 1 to 2, then steps by 2; the shown digit follows, so character 56
      // becomes 57, and 57 becomes 59.
      d(0x01FC) = static_cast<std::uint8_t>(d(0x01FC) == 1 ? 2 : d(0x01FC) + 2);
      d(0x2238) = static_cast<std::uint8_t>(d(0x2238) + (d(0x2238) == digitOne ? 1 : 2));
      break;
    }
  }
  if (d(0x0098) == 255) {
    d(0x0098) = 0;
    stopBlinking(33);
    showLamp(33, false);
    record(0x09AE);
    d(0x05B3) = 255;  // the bonus is held
  }
  if (d(0x0099) == 255) {
    d(0x0099) = 0;
    stopBlinking(36);
    showLamp(36, false);
    record(0x09CA);
    add(0x3399, 0x3399);  // the bonus doubles
  }
}

void Carnival::loopOtherWay() {
  if (dw(0x3318) != 0x16B6) return;
  // Byte 00CA blocks this loop for 120 frames after its third pass, until task 19A1 clears it.
  if (d(0x00CA) == 255) return;
  growAwardValue();
  modeBAccumulates();
  if (dw(0x05AD) != 0) special(45, 0x0761);
  setDw(0x05AD, 600);
  if (!lampLit(6)) {
    record(0x0A56);
    blinkLamp(6, 0, 2);
    startTask(0x1900);
  } else if (!lampLit(8)) {
    record(0x0A72);
    blinkLamp(8, 0, 2);
    startTask(0x1940);
  } else {
    d(0x3597) = 0;
    d(0x3599) = 0;
    for (const std::uint16_t lamp : {6, 8, 9}) blinkLamp(lamp, 0, 2);
    startTask(0x19A1);
    d(0x00CA) = 255;
    record(0x0A8E);
    d(0x00DB) = 0;
    chainAward();
  }
}

// A shot straight from the shooter lane (within DW 00AA's window) adds its
// growing accumulator to the score and lights its special; within DW 05AB's
// window it lights only the special.
void Carnival::shotAward(bool straight, std::uint16_t accumulator, std::uint16_t scoreRecord, std::uint16_t lamp,
                         std::uint16_t specialRecord) {
  if (straight) {
    // The accumulator grows by the record at 016C before it is paid, so each straight shot pays
    // more than the last.
    add(accumulator, 0x016C);
    add(0x45B6, accumulator);
    record(scoreRecord);
    d(0x3398) = 255;  // the shot's own awards are held back
    special(lamp, specialRecord);
  } else if (dw(0x05AB) != 0) {
    // Within DW 05AB, a window that loopOneWay opens for 300 frames, the shot still lights its
    // special.
    special(lamp, specialRecord);
  }
}

void Carnival::ladderShot() {
  growAwardValue();
  modeBAccumulates();
  // DW 00AA is opened for 300 frames at launch, and the first straight ladder shot closes it.
  const bool straight = dw(0x00AA) != 0;
  if (straight) {
    growAwardValue();
    setDw(0x00AA, 0);
  }
  shotAward(straight, 0x00DC, 0x0B70, 42, 0x070D);
  // The ladder climbs lamp 14, then 12, then 10 blinking; a shot with lamp 12 lit pays the top
  // record again.
  if (lampLit(12)) {
    record(0x07D1);
    setDw(0x00A8, 1440);
  } else if (lampLit(14)) {
    record(0x07B5);
    setDw(0x00A8, 1440);
    stopBlinking(12);
    lampOn(12);
    blinkLamp(10, 0, 8);
  } else {
    record(0x0799);
    setDw(0x00A8, 720);
    stopBlinking(14);
    lampOn(14);
    blinkLamp(12, 0, 8);
  }
  setDw(0x00AC, 130);
  restoreView();
  startTask(0x1C0F);
  // Unless a mode runs, task 1C36 puts the ball back at (15, 47) after 2 frames.
  if (!modeRuns()) startTask(0x1C36);
  d(0x3398) = 0;
}

void Carnival::awardHole() {
  // The byte wraps modulo 256: 240 + 21 gives 5.
  d(0x0093) = static_cast<std::uint8_t>(d(0x0093) + 21);
  modeBAccumulates();
  // Without 008E, which routine 134C sets, the hole just gives the ball back.
  if (tilted() || d(0x008E) != 255) {
    returnBall();
    return;
  }
  d(0x008E) = 0;
  for (const std::uint16_t lamp : {7, 55}) {
    stopBlinking(lamp);
    showLamp(lamp, false);
  }
  // Saves 230A in 230B so that the award routines can restore it.
  d(0x230B) = d(0x230A);
  d(0x00D3) = 0;
  setDw(0x3551, 25);
  if (record(0x06F1)) {
    // The award is drawn when its sequence has been shown (task 1DA2).
    d(0x230A) = 62;
    d(0x338F) = 0;
    d(0x338E) = 0;
    startTask(0x1DA2);
  } else {
    d(0x00D3) = 255;
    randomAward();
    d(0x230B) = d(0x230A);
  }
  restoreView();
  putBall(15, 47);
}

// The ball is held while the award's music plays, at most DW 00D8 frames.
void Carnival::holdTask() {
  const std::uint16_t left = dw(0x00D8);
  setDw(0x00D8, static_cast<std::uint16_t>(left - 1));
  bool release = left == 1 || modeRuns();
  if (!release) {
    if (dw(0x00D5) != 0) setDw(0x00D5, static_cast<std::uint16_t>(dw(0x00D5) - 1));
    if (d(0x230D) != 0 || d(0x00D7) == 255) {
      d(0x00D7) = 255;
      release = dw(0x00D5) == 0;
    }
  }
  if (!release) return;
  d(0x338F) = 0;
  // DW 00D5 = FFFF and DW 00D8 = 10 are left for the next hold.
  setDw(0x00D5, 0xFFFF);
  setDw(0x00D8, 10);
  returnBall();
  endTask();
}

void Carnival::centreHole() {
  // Byte 0095 blocks repeats until task 2246 clears it after the kick-out.
  if (d(0x0095) == 255) return;
  d(0x0095) = 255;
  add(0x45B6, 0x01C0);
  scored();
  bonusUnits(0x01CC);
  modeBAccumulates();
  // Only the highest armed award pays: 0089 over 0088 over 0087, else the plain record at 0809.
  const bool third = d(0x0089) == 255;
  if (third) {
    record(0x08E9);
    growAwardValue();
    d(0x0096) = static_cast<std::uint8_t>(d(0x0096) + 1);
  } else if (d(0x0088) == 255) {
    record(0x08CD);
    growAwardValue();
  } else if (d(0x0087) == 255) {
    record(0x08B1);
    growAwardValue();
  } else {
    record(0x0809);
  }
  for (const std::uint16_t lamp : {23, 17, 20}) {
    stopBlinking(lamp);
    showLamp(lamp, false);
  }
  if (third) {
    if (!lampLit(43)) {
      lampOn(43);
      record(0x0729);
      specialsCheck();
    }
    // From the second third-award on, the double bonus is offered if not pending; otherwise the
    // held bonus is offered.
    if (d(0x0096) > 1 && d(0x0099) != 255) {
      d(0x0099) = 255;  // the double bonus waits at the loop
      startTask(0x20E1);
      blinkLamp(36, d(0x009B), 12);
    } else if (d(0x0098) != 255) {
      d(0x0098) = 255;  // the held bonus waits at the loop
      blinkLamp(33, phase(d(0x009B), 12, 24), 12);
    }
  }
  d(0x0087) = 0;
  d(0x0088) = 0;
  d(0x0089) = 0;
  startTask(0x2137);
}

void Carnival::upperHole() {
  if (d(0x00D4) == 255) return;
  d(0x00D4) = 255;
  putBall(257, 310);
  d(0x2F2A) = 255;
  // A code byte counts the awards paid, and none paid gives the plain record and an 85-frame hold.
  std::uint8_t& collected = codeByte(0x2298);
  collected = 0;
  modeBAccumulates();
  if (d(0x00A0) == 255) {
    record(0x0879);
    stopBlinking(27);
    showLamp(27, false);
    d(0x00A0) = 0;
    // Each later award overwrites DW 00A6, so the last one paid sets the hold; in a mode, the hold
    // is 15 frames, except after the jackpot.
    setDw(0x00A6, modeRuns() ? 15 : 160);
    ++collected;
  }
  if (d(0x00A1) == 255) {
    stopBlinking(30);
    showLamp(30, false);
    lampOn(51);
    d(0x00CE) = static_cast<std::uint8_t>(d(0x00CE) + 1);  // an extra ball
    record(0x09E6);
    d(0x00A1) = 0;
    setDw(0x00A6, modeRuns() ? 15 : 320);
    ++collected;
  }
  if (d(0x00A2) == 255 || d(0x00A3) == 255) {
    d(0x00A2) = 0;
    d(0x00A3) = 0;
    stopBlinking(35);
    showLamp(35, false);
    playSong(0x0CA2);
    // The sequence depends on what runs: sequence 1647 with no mode, 1651 in mode A, 1666F in mode
    // B.
    runSequence(!modeRuns() ? 0x1647 : d(0x05B1) == 255 ? 0x1651 : 0x166F);
    // Pays the grown award value and resets it from 0124.
    add(0x45B6, 0x010C);
    copyDigits(0x010C, 0x0124);
    setDw(0x00A6, 410);
    ++collected;
  }
  if (collected == 0) {
    record(0x07ED);
    setDw(0x00A6, 85);
  }
  startTask(0x242A);
}

void Carnival::ramp() {
  if (dw(0x3318) != 0x26CA) return;
  modeBAccumulates();
  patchMask(rampsMask(), 0x0266, 0x1356, 2, 18, 2);
  if (dw(0x05AD) != 0) special(45, 0x0761);
  setDw(0x05AD, 600);
  setDw(0x009C, static_cast<std::uint16_t>(dw(0x009C) + 1));
  // Three ramps light lamp 22, then 13, then blink all three; the count resets, and the multiplier
  // is offered while lamp 48 is unlit.
  switch (dw(0x009C)) {
    case 1:
      showLamp(22, true);
      record(0x0AAB);
      break;
    case 2:
      record(0x0AC7);
      showLamp(13, true);
      break;
    case 3:
      record(0x0AE3);
      for (const std::uint16_t lamp : {22, 13, 15}) blinkLamp(lamp, 0, 2);
      startTask(0x268F);
      setDw(0x009C, 0);
      if (d(0x0097) != 255 && !lampLit(48)) {
        d(0x0097) = 255;  // the multiplier waits at the loop
        blinkLamp(29, d(0x009B), 12);
        record(0x0921);
      }
      break;
    default: break;
  }
}

void Carnival::countShot() {
  modeBAccumulates();
  const bool straight = dw(0x00AA) != 0;
  if (straight) {
    growAwardValue();
    growAwardValue();
  }
  shotAward(straight, 0x00E8, 0x0B54, 44, 0x0745);
  // With lamp 11 armed, the counter adds 5; otherwise it adds 1, a second pass runs only when that
  // made it 1, so 0 becomes 2 and 3 becomes 4.
  if (d(0x009A) == 255) {
    setDw(0x00AE, static_cast<std::uint16_t>(dw(0x00AE) + 5));
    add(0x00B0, 0x013C);
    add(0x00BC, 0x0154);
    record(0x0B1B);
  } else {
    for (int pass = 0; pass < 2; ++pass) {
      setDw(0x00AE, static_cast<std::uint16_t>(dw(0x00AE) + 1));
      add(0x00B0, 0x0130);
      add(0x00BC, 0x0160);
      if (dw(0x00AE) != 1) break;
    }
    record(0x0AFF);
  }
  lamp11Done();
  d(0x3398) = 0;
}

}  // namespace lumen
