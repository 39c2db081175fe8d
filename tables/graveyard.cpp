// Graveyard's per-player state, its match, the routines its constructor
// binds (new game, tilt, drain, the per-frame rules) and the steps of its
// own sequences.
#include "tables/graveyard.h"

#include <array>
#include <utility>

namespace lumen {

namespace {
// Graveyard's table index, also the user its rules note for the Carnival
// offsets they reach.
constexpr int graveyard = 3;
constexpr std::uint8_t digitBase = 55;
constexpr std::uint16_t records = 0x0D02;
// Graveyard's own record size: its routines take 67 bytes a player as they
// stand, whatever the shared record-size constant of the flow holds.
constexpr std::uint16_t recordBytes = 67;
constexpr std::uint16_t score = 0x4BA4;
constexpr std::uint16_t bonus = 0x38B1;
// The lamps a player's record keeps, in record order (bytes 39 to 50).
constexpr std::array<std::uint8_t, 12> recordLamps{4, 5, 6, 26, 27, 28, 29, 30, 20, 21, 22, 23};
}  // namespace

Graveyard::Graveyard(std::span<const std::uint8_t> file, std::shared_ptr<const OffsetMaps> maps)
    : Flow(file, graveyard, std::move(maps)) {
  bindMatch();
  bindRules();
  bindSteps();
  bindConstructorRoutines();
}

Graveyard::~Graveyard() = default;

bool Graveyard::hasExtraBall() { return d(0x0226) != 0; }
bool Graveyard::clearsScoreAtGameOver() { return false; }
void Graveyard::gameOverLamps() {}
void Graveyard::awardMatch() { d(0x0206) = 255; }
bool Graveyard::restoresOnPlayerChange() { return false; }
void Graveyard::newBallLamps() {}
void Graveyard::ballStartSound() { playSong(0x08F2); }
void Graveyard::ballNumberShown() { d(0x26BE) = d(0x26FA); }
void Graveyard::playerNumberShown() { d(0x26B4) = d(0x26F3); }
bool Graveyard::nameEntryRefresh() { return false; }

void Graveyard::extraBall() {
  d(0x0226) = static_cast<std::uint8_t>(d(0x0226) - 1);
  setDw(0x3CC6, 0);
  for (std::uint16_t x = 0x4BC8; x <= 0x4BD3; ++x) d(x) = 18;
  setDw(0x4BD4, 0);
  scriptPointer = 0x203E;
  call(dw(0x203E));
}

void Graveyard::savePlayer(std::uint16_t offset) {
  const auto r = static_cast<std::uint16_t>(records + offset);
  const auto at = [r](std::uint16_t k) { return static_cast<std::uint16_t>(r + k); };
  copy(at(0), score);
  copy(at(12), bonus);
  d(at(24)) = d(0x020C);
  d(at(25)) = d(0x020D);
  copy(at(26), 0x0212);
  d(at(38)) = d(0x021E);
  for (std::uint16_t i = 0; i < recordLamps.size(); ++i) d(at(39 + i)) = lit(recordLamps[i]) ? 255 : 0;
  setDw(at(51), dw(0x01EC));
  copy(at(53), 0x01EE);
  setDw(at(65), dw(0x01EA));
}

void Graveyard::restorePlayer() {
  const auto r = static_cast<std::uint16_t>(records + recordBytes * (d(0x3CEA) - 1));
  const auto at = [r](std::uint16_t k) { return static_cast<std::uint16_t>(r + k); };
  copy(score, at(0));
  copy(bonus, at(12));
  copy(0x0212, at(26));
  flushLampQueue();
  for (std::uint16_t i = 0; i < recordLamps.size(); ++i) {
    if (d(at(39 + i)) == 255) {
      lampOn(recordLamps[i]);
    } else {
      lampOff(recordLamps[i]);
    }
    if (i == 4) flushLampQueue();
  }
  flushLampQueue();
  d(0x021E) = d(at(38));
  if (d(0x021E) == 255) {
    stopBlink(44, 18);
    picture(0x345B, 0x1265, 1);
  }
  setDw(0x01EA, dw(at(65)));
  setDw(0x01EC, dw(at(51)));
  copy(0x01EE, at(53));
  d(0x020C) = d(at(24));
  for (std::uint16_t k = d(0x020C); k >= 1; --k) lampOn(d(static_cast<std::uint16_t>(0x0305 + 7 * (k - 1))));
  d(0x020D) = d(at(25));
  if (d(0x020D) == 255) {
    blinkLamp(d(scoopStep()), 0, 32);
    stopBlink(16, 18);
  }
}

void Graveyard::resetTable() {
  d(0x26A3) = d(0x26BE) = d(0x26B4) = 56;
  for (const std::uint16_t x : {score, bonus, std::uint16_t{0x01EE}, std::uint16_t{0x0212}}) clearDigits(*this, x);
  for (const std::uint16_t x : {0x1D3B, 0x1E30, 0x022F}) copy(x, 0x00EE);
  for (std::uint16_t i = 0; i < 11; ++i) d(static_cast<std::uint16_t>(0x023C + i)) = 0;
  for (const std::uint16_t x : {0x386E, 0x022E, 0x0207, 0x0208, 0x020B, 0x020C, 0x020D, 0x0210}) d(x) = 0;
  d(0x020A) = 255;
  setDw(0x020E, 0);
  picture(0x345B, 0x123D, 0);
  picture(0x345B, 0x1265, 0);
  copy(0x0299, 0x02A5);
  copy(0x02BD, 0x02C9);
  copy(0x02E1, 0x02ED);
  setDw(0x01EA, 10);
  setDw(0x01EC, 0);
  d(0x0211) = static_cast<std::uint8_t>(random()() % 3 + 1);  // the skill lane
  blinkLamp(d(0x0211), 0, 1);
  for (std::uint16_t x = 0x0220; x <= 0x0225; ++x) d(x) = 0;
  for (std::uint16_t x = 0x0227; x <= 0x022E; ++x) d(x) = 0;
  d(0x021E) = d(0x021F) = 0;
  d(0x023B) = 39;
  d(0x0247) = 0;
  setDw(0x0248, 0);
  d(0x1270) = d(0x126F) = 0;
  for (const std::uint16_t x : {0x024B, 0x024D, 0x024F, 0x0255, 0x0257}) setDw(x, 0);
  for (const std::uint16_t x : {0x0251, 0x0252, 0x0254, 0x0259, 0x025A, 0x025B, 0x025C, 0x025E, 0x025F, 0x0260, 0x0272,
                                0x0273, 0x0274}) {
    d(x) = 0;
  }
  d(0x0261) = 1;
}

void Graveyard::bindMatch() {
  bindOwn(0x07F4, [this] { matchStart(); });
  bindOwn(0x08A4, [this] { matchStep(); });
}

void Graveyard::matchStart() {
  d(0x2798) = 1;
  playSong(0x0910);
  d(0x2795) = 52;
  setDw(0x38FF, 0x08A4);
  for (std::uint16_t i = 0; i < d(0x3CE6); ++i) {
    const auto tens = static_cast<std::uint8_t>(d(static_cast<std::uint16_t>(records + 10 + recordBytes * i)) + digitBase);
    for (const std::uint16_t line : {0x23AA, 0x23BC}) {
      d(static_cast<std::uint16_t>(line + 2 * i)) = tens;
      d(static_cast<std::uint16_t>(line + 2 * i + 1)) = ' ';
    }
  }
  font(3);
  setDw(0x4A69, 0);
  setDw(0x4A6B, 0);
  drawText(0x23AA, 168);
  setDw(0x23D2, static_cast<std::uint16_t>(random()() % 10));
  setCodeWord(0x089F, 0);
  countdown = 36;
  setDw(0x3901, 36);
  setCodeWord(0x08A1, dw(codeWord(0x089F)));
}

// Once a frame: the digit shown counts down, each step after the next delay
// of the game data's list; after the last step the players whose tens digit
// it is are marked.
void Graveyard::matchStep() {
  font(3);
  drawText(0x23D0, static_cast<std::uint16_t>((dw(0x23D2) + 168) * 8));
  setCodeWord(0x08A1, static_cast<std::uint16_t>(codeWord(0x08A1) - 1));
  if (codeWord(0x08A1) == 0) {
    setCodeWord(0x08A1, dw(codeWord(0x089F)));
    setCodeWord(0x089F, static_cast<std::uint16_t>(codeWord(0x089F) + 2));
    setDw(0x23D2, dw(0x23D2) == 0 ? 9 : static_cast<std::uint16_t>(dw(0x23D2) - 1));
    --countdown;
  }
  const std::uint16_t digit = dw(0x23D2);
  d(0x23CE) = static_cast<std::uint8_t>(digit + digitBase);
  font(3);
  setDw(0x3CCC, 0x23CE);
  setDw(0x3CCE, static_cast<std::uint16_t>((digit + 168) * 8));
  setDw(0x3CCA, R<0x6CA5, graveyard>());
  if (countdown != 0) return;
  codeByte(0x08A3) = 0;
  for (std::uint16_t i = 0; i < d(0x3CE6); ++i) {
    if (d(static_cast<std::uint16_t>(0x23AA + 2 * i)) == digit + digitBase) {
      codeByte(0x08A3) = 255;
    } else {
      setDw(static_cast<std::uint16_t>(0x23BC + 2 * i), 0x2A2A);  // "**"
    }
  }
  if (codeByte(0x08A3) != 255) return;
  setDw(0x38A8, 3);
  setDw(0x38AA, 3);
  setDw(0x38AC, 255);
  d(0x38AE) = 255;  // the flasher
  font(3);
  drawText(0x23BC, 168);
  d(0x38A1) = 0;
  playSong(0x090D);
  d(0x2798) = 1;
  d(0x2795) = 52;
}

void Graveyard::bindConstructorRoutines() {
  bindOwn(0x0004, [this] { resetLamps(); });
  bindOwn(0x0008, [this] {
    // A new game.
    resetLamps();
    clearBlinkTable();
    copy(0x0275, 0x028D);
    resetTable();
    for (std::uint16_t n = 0; n < 8; ++n) savePlayer(static_cast<std::uint16_t>(recordBytes * n));
    d(0x0226) = d(0x0206) = 0;
    d(0x026E) = 255;
    for (std::uint16_t i = 0; i < 16; ++i) {
      d(static_cast<std::uint16_t>(0x23AA + i)) = ' ';
      d(static_cast<std::uint16_t>(0x23BC + i)) = ' ';
    }
  });
  bindOwn(0x01F8, [this] {
    playSong(0x08F8);
    d(0x2797) = d(0x08FA);
    d(0x2795) = 9;
  });
  bindOwn(0x0211, [this] {
    playSong(0x08EF);
    d(0x2797) = d(0x08F1);
    d(0x2795) = 0;
  });
  bindOwn(0x0224, [this] { drain(); });
  bindTimed(0x02AA, 0x3B9A, 5, [this] { playSound(0x08BC); });
  bindOwn(0x0CED, [this] {
    setDw(0x3CC6, 0);
    if (d(0x38F8) == 0) endTask();
  });
  bindOwn(0x0F58, [this] {
    // Tilt: the flippers die, every lamp shows dark (their states are kept).
    d(0x38E7) = 0;
    playSong(0x08FE);
    d(0x2795) = 52;
    runSequence(0x2368);
    clearBlinkTable();
    darkenLamps();
  });
  bindOwn(0x0F77, [this] { playSong(0x08FB); });
  bindOwn(0x0F7E, [this] { rotation(); });
  bindOwn(0x3189, [this] { perFrame(); });
  bindOwn(0x3336, [this] {
    modeOneGrowth();
    setDw(0x3CC6, 0);
    if (dw(0x3CC8) == 255) {
      runSequence(0x22FC);
      setDw(0x3CC8, 0);
    }
  });
  bindOwn(0x3461, [this] {
    // The countdown display has run out: the modes end.
    if (d(0x3CC3) != 42 || d(0x3CC4) != 55) return;
    for (const std::uint16_t mode : {0x1270, 0x126F}) {
      if (d(mode) != 255) continue;
      d(0x2798) = 1;
      playSong(0x095B);
      d(0x2795) = 3;
    }
    d(0x126F) = d(0x1270) = d(0x38A1) = 0;
    d(0x2795) = 3;
    d(0x2798) = 1;
  });
}

void Graveyard::drain() {
  d(0x38E6) = 255;
  setDw(0x389D, 369);
  putBall(140, 210);
  d(0x33B6) = 255;
  d(0x38E7) = 0;
  startTask(0x02AA);
  d(0x38FA) = 0;
  stopOff(38);
  d(0x38A1) = 0;
  record(0x0880);
}

// Each flipper press moves the lit lamps of an unlocked group on by one.
void Graveyard::rotation() {
  if (d(0x38A3) != 255) return;
  d(0x38A3) = 0;
  for (const auto& group : std::array<std::array<std::uint16_t, 2>, 2>{{{0x020A, 1}, {0x020B, 4}}}) {
    if (d(group[0]) == 255) continue;  // locked
    const std::uint16_t first = group[1];
    std::uint8_t& a = d(static_cast<std::uint16_t>(0x3B6D + first));
    std::uint8_t& b = d(static_cast<std::uint16_t>(0x3B6D + first + 1));
    std::uint8_t& c = d(static_cast<std::uint16_t>(0x3B6D + first + 2));
    const std::uint8_t firstState = a;
    a = b;
    b = c;
    c = firstState;
    for (std::uint16_t k = 0; k < 3; ++k) redraw(static_cast<std::uint16_t>(first + k));
  }
}

void Graveyard::perFrame() {
  if (d(0x38E6) == 255 || d(0x390F) == 255) return;
  if (dw(0x020E) != 0) setDw(0x020E, static_cast<std::uint16_t>(dw(0x020E) - 1));
  if (d(0x025C) != 255 && dw(0x0257) != 0) {
    // The ramp lock's time runs out.
    const std::uint16_t left = dw(0x0257);
    setDw(0x0257, static_cast<std::uint16_t>(left - 1));
    if (left == 1) {
      d(0x0259) = 0;
      for (const auto& [flag, lamp] : std::array<std::array<std::uint16_t, 2>, 2>{{{0x025A, 15}, {0x025B, 25}}}) {
        if (d(flag) == 0) continue;
        d(flag) = 0;
        stopOff(lamp);
      }
    }
  }
  d(0x0225) = d(0x0225) >= 31 ? 0 : static_cast<std::uint8_t>(d(0x0225) + 1);
  d(0x021F) = d(0x021F) >= 35 ? 0 : static_cast<std::uint8_t>(d(0x021F) + 1);
  // A timer that ends its lamps at 0 and makes them hurry at 90: the fast
  // blink joins the slow one the timed shot started, and the end stops the
  // first of the two, so a lamp may blink on after it went off.
  const auto timer = [this](std::uint16_t word, std::initializer_list<std::array<std::uint16_t, 2>> lamps) {
    if (dw(word) == 0) return;
    setDw(word, static_cast<std::uint16_t>(dw(word) - 1));
    for (const auto& [flag, lamp] : lamps) {
      if (d(flag) == 0) continue;
      if (dw(word) == 0) {
        d(flag) = 0;
        stopOff(lamp);
      } else if (dw(word) == 90) {
        blinkLamp(lamp, 0, 1);
      }
    }
  };
  timer(0x024D, {{0x0222, 19}, {0x0221, 17}});
  timer(0x024B, {{0x0220, 24}});
  if (dw(0x024F) != 0) {
    setDw(0x024F, static_cast<std::uint16_t>(dw(0x024F) - 1));
    if (dw(0x024F) == 0) d(0x0251) = 0;
  }
  if (dw(0x0255) != 0) {
    setDw(0x0255, static_cast<std::uint16_t>(dw(0x0255) - 1));
    if (dw(0x0255) == 0) {
      d(0x0252) = d(0x0254) = 0;
      playSong(0x094F);
      d(0x2795) = d(0x08F5);
    }
  }
}

void Graveyard::bindSteps() {
  const auto wait = [this](std::uint16_t skip) {
    waitFrames(1);
    sequenceSkip(skip);
  };
  bindWrapped(0x075F, [this] { d(0x38FA) = d(0x38A1) = 0; });
  bindWrapped(0x077A, [this] { d(0x38FA) = 255; });
  bindWrapped(0x078F, [this] { d(0x1270) = 255; });
  bindWrapped(0x07A3, [this] { d(0x1270) = 0; });
  bindWrapped(0x07B7, [this] { d(0x126F) = 255; });
  bindWrapped(0x07CB, [this] { d(0x126F) = 0; });
  bindOwn(0x1FD6, [this, wait] {
    // The hole's jackpot lamps go out.
    stopGroupOff({9, 10});
    d(0x022A) = d(0x022B) = 0;
    if (d(0x0253) != 255) holeAwardCheck();
    wait(4);
  });
  bindOwn(0x2106, [this, wait] {
    startTaskInSequence(0x211D);
    wait(4);
  });
  bindOwn(0x233B, [this, wait] {
    startTaskInSequence(0x2352);
    wait(4);
  });
  bindWrapped(0x28D8, [this] { stopOff(38); });
  bindOwn(0x28F3, [this, wait] {
    if (d(0x025F) != 255) startTaskInSequence(0x2919);
    d(0x025F) = 0;
    wait(4);
  });
  bindOwn(0x29B7, [this, wait] {
    if (d(0x0272) == 255) {
      startTaskInSequence(0x2919);
    } else if (d(0x0274) == 255) {
      startTaskInSequence(0x21BC);
    }
    wait(4);
  });
  bindOwn(0x3359, [this] {
    setDw(0x38FF, 0x3368);
    setDw(0x3901, 44);
    sequenceSkip(4);
  });
  bindOwn(0x3368, [this] { countdown = d(0x38FB) == 255 ? 34 : 0; });  // while players may still join
  bindOwn(0x337B, [this] { branchWhenZero(); });
  bindOwn(0x33BF, [this, wait] {
    if (d(0x0261) == 1) {
      sequenceJump(scriptArg(2));
    } else {
      wait(4);
    }
  });
  bindOwn(0x33E3, [this] { sequenceJump(scriptArg(2)); });
  bindOwn(0x33EE, [this] {
    waitFrames(1);
    add(bonus, 0x1D3B);
    sequenceSkip(2);
  });
  bindOwn(0x3418, [this] {
    // The ramp value: D 08A8 once for each ramp of the ball.
    clearDigits(*this, 0x01FA);
    waitFrames(1);
    std::uint32_t times = dw(0x01EC);
    if (times == 0) times = 65536;
    for (std::uint32_t i = 0; i < times; ++i) add(0x01FA, 0x08A8);
    add(bonus, 0x01FA);
    sequenceSkip(2);
  });
  bindWrapped(0x355C, [this] { d(0x1716) = static_cast<std::uint8_t>(d(0x3CEA) + digitBase); });
  bindWrapped(0x3577, [this] { d(0x2408) = static_cast<std::uint8_t>(d(0x3CEA) + digitBase); });
  bindOwn(0x5A78, [] {});
  bindOwn(0x3592, [this] {
    d(0x025D) = 255;
    setDw(0x38FF, 0x5A78);
    setDw(0x3901, 1);
    sequenceSkip(4);
  });
  bindWrapped(0x35A6, [] {});
  bindOwn(0x35FF, [this, wait] {
    // The bonus times the multiplier, and the multiplier shown.
    copy(0x0262, bonus);
    for (int i = 1; i < d(0x0261); ++i) add(bonus, 0x0262);
    if (d(0x0261) + digitBase <= 64) {
      d(0x2424) = static_cast<std::uint8_t>(d(0x0261) + digitBase);
      d(0x2425) = 32;
    } else {
      d(0x2424) = digitBase + 1;  // "10"
      d(0x2425) = digitBase;
    }
    wait(4);
  });
  bindOwn(0x3657, [this] {
    waitFrames(1);
    add(bonus, 0x1E30);
    sequenceSkip(2);
  });
  bindWrapped(0x3732, [this] { d(0x0226) = static_cast<std::uint8_t>(d(0x0226) + 1); });
  bindOwn(0x3681, [this] {
    // The big pictures run backwards from 151 to the argument.
    setCodeWord(0x369B, scriptArg(2));
    setCodeWord(0x3699, 152);
    setDw(0x38FF, 0x369D);
    sequenceSkip(4);
  });
  bindOwn(0x369D, [this] {
    const auto k = static_cast<std::uint16_t>(codeWord(0x3699) - 1);
    setCodeWord(0x3699, k);
    drawBigPicture(k);
    countdown = k != codeWord(0x369B) ? 1 : 0;
  });
}

// Big picture k: 40 bytes at 40 x k of the segment named by the code word
// just before the step's two counters, eight rows of five bytes, each byte
// eight pixels of a row. The display keeps only the even pixel columns
// (planes 0 and 2), so a byte gives bits 7 and 3 to plane 0 and bits 5 and 1
// to plane 2, two byte columns side by side. Each row is a dot row of the
// display, from its second dot row on, at the left edge.
void Graveyard::drawBigPicture(std::uint16_t k) {
  const std::uint16_t segmentValue = codeWord(0x3697);
  const std::uint8_t lit = immb<0x4AFA, graveyard>(1);
  const std::uint8_t unlit = immb<0x4B01, graveyard>(1);
  auto& plane0 = displayPlane(0);
  auto& plane2 = displayPlane(2);
  for (std::uint16_t row = 0; row < 8; ++row) {
    for (std::uint16_t column = 0; column < 5; ++column) {
      const std::uint8_t bits = farByte(segmentValue, static_cast<std::uint16_t>(40 * k + 5 * row + column));
      const std::size_t at = 168 + 168 * std::size_t{row} + 2 * std::size_t{column};
      const auto colour = [&](int bit) { return (bits >> bit & 1) != 0 ? lit : unlit; };
      plane0[at] = colour(7);
      plane0[at + 1] = colour(3);
      plane2[at] = colour(5);
      plane2[at + 1] = colour(1);
    }
  }
}

}  // namespace lumen
