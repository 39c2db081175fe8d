// Carnival's per-player state, the routines its constructor binds (new game,
// tilt, drain, the per-frame rules) and the steps of its own sequences.
#include "tables/carnival.h"

#include <array>

#include "tables/scoring.h"

namespace lumen {

namespace {
constexpr std::uint8_t digitBase = 55;
// The lamps a player's record keeps, in record order.
constexpr std::array<std::uint8_t, 17> recordLamps{1, 2, 4, 5, 6, 8, 9, 41, 38, 34, 31, 28, 42, 43, 44, 45, 46};
// The 12-digit numbers a player's record keeps: {byte in the record, variable}.
constexpr std::array<std::array<std::uint16_t, 2>, 6> recordNumbers{
    {{17, 0x45B6}, {29, 0x3399}, {41, 0x00DC}, {53, 0x00E8}, {89, 0x00B0}, {101, 0x00BC}}};
constexpr std::uint16_t records = 0x0209;
}  // namespace

Carnival::Carnival(std::span<const std::uint8_t> file) : Flow(file, 0) {
  bindConstructorRoutines();
  bindRules();
  bindSteps();
}

Carnival::~Carnival() = default;

void Carnival::add(std::uint16_t to, std::uint16_t from) { addScore(*this, to, from); }

bool Carnival::record(std::uint16_t at) { return scoreRecord(*this, at); }

// A blink phase offset by `shift`, taken back by it instead when it would
// reach `limit`, so that two lamps blink in opposite phases.
std::uint8_t Carnival::phase(std::uint8_t counter, std::uint8_t shift, std::uint8_t limit) {
  const auto ahead = static_cast<std::uint8_t>(counter + shift);
  return ahead < limit ? ahead : static_cast<std::uint8_t>(counter - shift);
}

void Carnival::savePlayer(std::uint16_t offset) {
  const auto r = static_cast<std::uint16_t>(records + offset);
  for (std::uint16_t i = 0; i < recordLamps.size(); ++i) d(static_cast<std::uint16_t>(r + i)) = lampLit(recordLamps[i]) ? 255 : 0;
  flushLampQueue();
  setDw(static_cast<std::uint16_t>(r + 113), dw(0x00AE));
  d(static_cast<std::uint16_t>(r + 115)) = d(0x06CE);
  for (const auto& [at, variable] : recordNumbers) copyDigits(static_cast<std::uint16_t>(r + at), variable);
}

void Carnival::restorePlayer() {
  const auto r = static_cast<std::uint16_t>(records + recordSize() * (d(0x371A) - 1));
  for (std::uint16_t i = 0; i < recordLamps.size(); ++i) {
    if (d(static_cast<std::uint16_t>(r + i)) == 255) {
      lampOn(recordLamps[i]);
    } else {
      lampOff(recordLamps[i]);
    }
  }
  flushLampQueue();
  setDw(0x00AE, dw(static_cast<std::uint16_t>(r + 113)));
  d(0x06CE) = d(static_cast<std::uint16_t>(r + 115));
  for (const auto& [at, variable] : recordNumbers) copyDigits(variable, static_cast<std::uint16_t>(r + at));
}

void Carnival::raiseTargets() {
  patchMask(wallMask(), 0x2B5A, 0x68B0, 2, 15, 2);
  patchMask(wallMask(), 0x2E2B, 0x68F0, 2, 15, 2);
  patchMask(wallMask(), 0x30FC, 0x6940, 1, 15, 1);
}

void Carnival::resetTable() {
  d(0x2238) = digitBase + 1;  // the multiplier shows "1"
  clearDigits(0x00F4);
  clearDigits(0x0100);
  d(0x331A) = 0;
  for (const std::uint16_t x : {0x0086, 0x009B, 0x00A4, 0x00A5, 0x008A, 0x0087, 0x0088, 0x0089, 0x008E, 0x0097}) d(x) = 0;
  setDw(0x33B1, 1);
  for (const std::uint16_t x : {0x0098, 0x0099, 0x009A, 0x00A0, 0x00A1, 0x00A2, 0x00A3, 0x008B, 0x008C, 0x008D, 0x0094,
                                0x0095, 0x00C9, 0x00CA}) {
    d(x) = 0;
  }
  for (const std::uint16_t x : {0x05A9, 0x00A8, 0x05AD, 0x05AB, 0x009C, 0x009E}) setDw(x, 0);
  for (const std::uint16_t x : {0x00CF, 0x00D4, 0x0096, 0x00C8, 0x05B1, 0x05B2, 0x05B3}) d(x) = 0;
  d(0x33F8) = 255;
  clearBlinkTable();
  resetLamps();
  lampOn(52);
  lampOn(53);
  lampOn(54);
  blinkLamp(14, 0, 8);
  blinkLamp(26, 0, 9);
  flushLampQueue();
  raiseTargets();
  d(0x01FC) = 1;
}

void Carnival::bindConstructorRoutines() {
  bindOwn(0x000B, [this] {
    // A new game.
    d(0x06CE) = 0;
    resetLamps();
    clearBlinkTable();
    copyDigits(0x010C, 0x0124);
    for (const std::uint16_t x : {0x45B6, 0x3399, 0x00B0, 0x00BC, 0x00DC, 0x00E8}) clearDigits(x);
    setDw(0x00AE, 0);
    for (std::uint16_t i = 0; i < 16; ++i) d(static_cast<std::uint16_t>(0x1C16 + i)) = ' ';
    resetTable();
    for (std::uint16_t n = 0; n < 8; ++n) savePlayer(static_cast<std::uint16_t>(recordSize() * n));
    d(0x00CE) = 0;
    d(0x00CD) = 0;
    d(0x00D1) = 0;
    // A game left while the ball was saved leaves the save on (its task no
    // longer runs in attract mode); every drain of the next game would then
    // hold the ball for good.
    d(0x00D2) = 0;
    for (std::uint16_t i = 0; i < 16; ++i) {
      d(static_cast<std::uint16_t>(0x1C16 + i)) = ' ';
      d(static_cast<std::uint16_t>(0x1C28 + i)) = ' ';
    }
  });
  bindOwn(0x0202, [this] {
    playSong(0x0C87);
    d(0x230C) = d(0x0C71);
    d(0x230A) = 0;
  });
  bindOwn(0x0004, [this] {
    // Keep the ramp entrance's piece of the ramps' wall mask.
    for (std::uint16_t r = 0; r < 18; ++r) {
      for (std::uint16_t c = 0; c < 2; ++c) {
        d(static_cast<std::uint16_t>(0x1356 + 2 * r + c)) = farByte(rampsMask(), static_cast<std::uint16_t>(0x0266 + 40 * r + c));
      }
    }
    resetLamps();
  });
  bindOwn(0x01CD, [this] {
    if (d(0x3712) != 255 && d(0x3711) != 255) {
      playSong(0x0C75);
      d(0x230C) = d(0x0C77);
      d(0x230A) = 9;
      d(0x230D) = 1;
    }
    d(0x3712) = 0;
  });
  bindOwn(0x0FA0, [this] {
    // Tilt: the flippers die, every lamp shows dark (their states are kept).
    d(0x33CF) = 0;
    playSong(0x0C7B);
    d(0x230A) = 62;
    runSequence(0x1BF0);
    clearBlinkTable();
    darkenLamps();
    d(0x33F8) = 255;
  });
  bindOwn(0x0FC5, [this] { playSong(0x0C78); });
  bindOwn(0x02BA, [this] {
    if (!countTo(0x35CA, 30)) return;
    // The ball is given back. The task ends before the new ball (not after
    // its work, as timed tasks do): the new ball empties every slot and its
    // serve starts its tasks into the first free ones, one of which would
    // be this task's.
    endTask();
    d(0x00D0) = 255;
    newBall();
  });
  bindTimed(0x02F1, 0x35CC, 5, [this] { playSound(0x0C31); });
  bindOwn(0x52CD, [this] { countdown = d(0x338E) == 255 ? 0 : 255; });
  bindOwn(0x2AB1, [this] { perFrame(); });
  bindOwn(0x0215, [this] { drain(); });
  bindOwn(0x0FCC, [this] { laneRotation(); });
  bindOwn(0x2BD1, [this] {
    modeAAccumulates();
    setDw(0x36F6, 0);
    if (dw(0x36F8) == 255) {
      runSequence(0x1ACC);
      setDw(0x36F8, 0);
    }
  });
}

void Carnival::perFrame() {
  if (d(0x33CE) == 255) return;
  d(0x0093) = static_cast<std::uint8_t>(d(0x0093) + 1);
  for (const std::uint16_t x : {0x00AA, 0x05AD, 0x05AB, 0x05A9}) {
    if (dw(x) != 0) setDw(x, static_cast<std::uint16_t>(dw(x) - 1));
  }
  // Blink phases that keep lamps in step.
  for (const auto& [x, modulus] : std::array<std::array<std::uint16_t, 2>, 4>{{{0x0086, 16}, {0x009B, 24}, {0x00A4, 4}, {0x00A5, 28}}}) {
    d(x) = static_cast<std::uint8_t>(d(x) + 1);
    if (d(x) >= modulus) d(x) = 0;
  }
  if (dw(0x00A8) == 0) return;
  // The lamp 10 / 12 / 14 ladder falls back a step at a time.
  setDw(0x00A8, static_cast<std::uint16_t>(dw(0x00A8) - 1));
  if (dw(0x00A8) == 720) {
    stopBlinking(10);
    showLamp(10, false);
    d(0x359D) = 0;
    blinkLamp(12, 0, 8);
  } else if (dw(0x00A8) == 0) {
    stopBlinking(12);
    showLamp(12, false);
    d(0x359F) = 0;
    blinkLamp(14, 0, 8);
  }
}

void Carnival::drain() {
  d(0x2F2A) = 255;
  setDw(0x3385, 369);
  putBall(15, 47);
  d(0x33CF) = 0;
  d(0x33E2) = 0;
  d(0x05B1) = 0;
  d(0x05B2) = 0;
  if (d(0x00D2) == 255) return;  // the ball is saved
  d(0x33CE) = 255;
  d(0x3389) = 0;
  if (d(0x33DE) == 0) {
    // A ball that scored nothing is given back.
    runSequence(0x1477);
    playSong(0x0C6F);
    d(0x00D1) = 255;
    startTask(0x02BA);
  } else {
    record(0x06D5);  // its sequence ends the ball
    d(0x230A) = 62;
    startTask(0x02F1);
  }
}

// Each flipper press moves the lit lanes on: 4 to 1, 1 to 2, 2 to 5, 5 to 4.
void Carnival::laneRotation() {
  if (d(0x338B) != 255) return;
  d(0x338B) = 0;
  if (d(0x00CF) == 255) return;  // a lane lamp still blinks
  const bool one = lampLit(1), two = lampLit(2), four = lampLit(4), five = lampLit(5);
  const auto set = [this](std::uint16_t lamp, bool lit) { lit ? lampOn(lamp) : lampOff(lamp); };
  set(5, two);
  set(2, one);
  set(1, four);
  set(4, five);
}

void Carnival::bindSteps() {
  const auto wait = [this](std::uint16_t skip) {
    waitFrames(1);
    sequenceSkip(skip);
  };
  const auto player = [this] { return static_cast<std::uint8_t>(d(0x371A) + digitBase); };
  bindOwn(0x2BF4, [this, wait, player] {
    d(0x00D0) = 255;
    d(0x1CF9) = player();
    wait(4);
  });
  bindOwn(0x2C14, [this, wait, player] {
    d(0x1D91) = player();
    wait(4);
  });
  bindOwn(0x52CC, [] {});
  bindOwn(0x2C2F, [this] {
    d(0x00D0) = 255;
    setDw(0x33E9, 1);
    setDw(0x33E7, 0x52CC);
    sequenceSkip(4);
  });
  bindOwn(0x2C43, [wait] { wait(4); });
  bindOwn(0x2C52, [this, wait] {
    d(0x00D3) = 255;
    wait(4);
  });
  bindOwn(0x2C66, [this] {
    setDw(0x33E7, 0x2C75);
    setDw(0x33E9, 44);
    sequenceSkip(4);
  });
  bindOwn(0x2C75, [this] { countdown = d(0x33E3) == 255 ? 34 : 0; });  // while players may still join
  bindOwn(0x2C88, [this] { branchWhenZero(); });
  bindOwn(0x2CCD, [this, wait] {
    if (d(0x01FC) > 1) {
      wait(4);
    } else {
      sequenceJump(scriptArg(2));
    }
  });
  bindOwn(0x2CFD, [this, wait] {
    // The bonus times the multiplier.
    copyDigits(0x01FD, 0x3399);
    for (int i = 1; i < d(0x01FC); ++i) add(0x3399, 0x01FD);
    d(0x1DB9) = static_cast<std::uint8_t>(d(0x01FC) + digitBase);
    wait(4);
  });
  bindOwn(0x2D3F, [this] {
    waitFrames(1);
    add(0x3399, 0x0100);
    sequenceSkip(2);
  });
  bindOwn(0x2D69, [this] {
    waitFrames(1);
    add(0x3399, 0x00F4);
    sequenceSkip(2);
  });
  bindOwn(0x2D93, [this] {
    clearDigits(0x00BC);
    waitFrames(1);
    std::uint32_t times = dw(0x00AE);
    if (times == 0) times = 65536;
    for (std::uint32_t i = 0; i < times; ++i) add(0x00BC, 0x0160);
    add(0x3399, 0x00BC);
    sequenceSkip(2);
  });
  bindOwn(0x2F6A, [this, wait] {
    d(0x33F8) = 255;
    wait(4);
  });
  bindOwn(0x2F7F, [this] {
    waitFrames(1);
    d(0x00CE) = static_cast<std::uint8_t>(d(0x00CE) + 1);  // an extra ball
    lampOn(51);
    sequenceSkip(4);
  });
}

}  // namespace lumen
