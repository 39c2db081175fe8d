// Turbo Jam's per-player state, its overrides of the shared flow, the
// routines its constructor binds (new game, cues, drain, tilt, the per-frame
// rules, the end of the modes) and the steps of its own sequences.
#include "tables/turbo_jam.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumen {

namespace {
constexpr std::uint8_t digitBase = 55;
constexpr std::uint16_t recordBytes = 92;  // player n's record at D 00B3 + 92 x (n - 1)
constexpr std::uint16_t score = 0x464D;
constexpr std::uint16_t bonus = 0x3361;

// A block of a player's record: the record field, the variable it keeps,
// its length.
struct Block {
  std::uint16_t field, variable, bytes;
};
// In the order the game copies them.
constexpr std::array<Block, 16> recordBlocks{{{0x00B3, score, 12},
                                              {0x00BF, bonus, 12},
                                              {0x00CB, 0x0058, 12},  // lap value
                                              {0x00D7, 0x0056, 2},   // lap count
                                              {0x00DD, 0x10A5, 2},   // next lap milestone
                                              {0x00DF, 0x10A3, 2},   // lap record target
                                              {0x00D9, 0x108B, 2},   // stage count
                                              {0x00DB, 0x1087, 2},   // six-lamp ladder
                                              {0x00E3, 0x107B, 2},   // ten-lamp ladder limit
                                              {0x00E1, 0x1079, 2},   // ten-lamp ladder count
                                              {0x00E5, 0x3626, 1},   // lamp 9
                                              {0x00E6, 0x3633, 4},   // lamps 22 to 25
                                              {0x00EA, 0x3627, 5},   // lamps 10 to 14
                                              {0x00EF, 0x364F, 5},   // lamps 50 to 54
                                              {0x00F6, 0x10AB, 1},
                                              {0x00F4, 0x10A1, 2}}};  // bonus-lamp count
// Read back but never stored: they keep what the game data holds there.
constexpr std::array<Block, 2> restoreOnlyBlocks{{{0x0103, 0x1373, 12}, {0x00F7, 0x1424, 12}}};

void copyBytes(Program& p, std::uint16_t to, std::uint16_t from, std::uint16_t bytes) {
  for (std::uint16_t i = 0; i < bytes; ++i) {
    p.dataByte(static_cast<std::uint16_t>(to + i)) = p.dataByte(static_cast<std::uint16_t>(from + i));
  }
}
}  // namespace

TurboJam::TurboJam(std::span<const std::uint8_t> file, std::shared_ptr<const OffsetMaps> maps)
    : Flow(file, 1, std::move(maps)) {
  bindRules();
  bindSteps();
  bindConstructorRoutines();
}

TurboJam::~TurboJam() = default;

bool TurboJam::hasExtraBall() { return d(0x0071) != 0; }

void TurboJam::matchStepDelay() {
  setCodeWord(0x07E0, 11);
  setCodeWord(0x07E2, 11);
}

std::uint16_t TurboJam::matchLength() { return immw<0x0866>(1); }
void TurboJam::gameOverLamps() {}
std::uint8_t TurboJam::nextMatchDigit(std::uint8_t digit) { return digit; }
void TurboJam::awardMatch() { d(0x0070) = 255; }
bool TurboJam::restoresOnPlayerChange() { return false; }
void TurboJam::ballNumberShown() { d(0x2062) = d(0x209E); }
void TurboJam::playerNumberShown() { d(0x2058) = d(0x2097); }
bool TurboJam::nameEntryRefresh() { return false; }

void TurboJam::extraBall() {
  d(0x0071) = static_cast<std::uint8_t>(d(0x0071) - 1);
  setDw(0x378D, 0);
  for (std::uint16_t x = 0x4671; x <= 0x467C; ++x) d(x) = 18;
  setDw(0x467D, 0);
  scriptPointer = 0x157E;
  call(dw(0x157E));
}

void TurboJam::savePlayer(std::uint16_t offset) {
  for (const Block& b : recordBlocks) copyBytes(*this, static_cast<std::uint16_t>(b.field + offset), b.variable, b.bytes);
}

void TurboJam::restorePlayer() {
  const auto offset = static_cast<std::uint16_t>(recordBytes * (d(0x37B1) - 1));
  for (const Block& b : recordBlocks) copyBytes(*this, b.variable, static_cast<std::uint16_t>(b.field + offset), b.bytes);
  for (const Block& b : restoreOnlyBlocks) {
    copyBytes(*this, b.variable, static_cast<std::uint16_t>(b.field + offset), b.bytes);
  }
  // The lamps of the restored state.
  if (state(9) != 0) {
    blinkLamp(9, otherPhase(), 15);
    lampOn(9);
  }
  // A damaged record lights no more than a ladder's own lamps (the counts
  // would otherwise run over every lamp and state of the table).
  const std::uint16_t sixLit = std::min<std::uint16_t>(dw(0x1087), 6);
  const std::uint16_t tenLit = std::min<std::uint16_t>(dw(0x1079), 10);
  const std::uint16_t tenLimit = std::min<std::uint16_t>(dw(0x107B), 10);
  for (std::uint16_t n = 26; n < 26 + sixLit; ++n) lampOn(n);
  // A stage in progress does not carry over to the next ball.
  for (std::uint16_t n = 22; n <= 25; ++n) state(n) = 0;
  redraw(22, 25);
  for (std::uint16_t i = 0; i < 5; ++i) {
    if (lit(50 + i)) blinkLamp(50 + i, i % 2 == 0 ? phase() : otherPhase(), 15);
  }
  for (std::uint16_t i = 0; i < 5; ++i) {
    if (lit(10 + i)) blinkLamp(10 + i, 0, 15);
  }
  if (lit(9)) showLamp(9, true);
  for (std::uint16_t n = 32; n < 32 + tenLit; ++n) state(n) = 255;
  redraw(32, 41);
  for (std::uint16_t c = 32 + tenLit; c < 32 + tenLimit; ++c) {
    blinkLamp(c, c % 2 == 0 ? phase() : otherPhase(), 15);
  }
  const std::uint16_t stages = dw(0x108B) > 11 ? 12 : dw(0x108B);
  if (stages != 0) {
    for (std::uint16_t n = 56; n < 56 + stages; ++n) state(n) = 255;
    redraw(56, 67);
  }
}

void TurboJam::resetTable() {
  d(0x2047) = d(0x2062) = d(0x2058) = 56;
  for (const std::uint16_t x : {score, bonus, std::uint16_t{0x1373}, std::uint16_t{0x1424}, std::uint16_t{0x0058}}) {
    clearDigits(*this, x);
  }
  d(0x007A) = 0;
  for (std::uint16_t x = 0x1067; x <= 0x106C; ++x) d(x) = 0;
  for (const std::uint16_t x : {0x10A1, 0x106D, 0x106F, 0x1071, 0x1073, 0x1089, 0x107D, 0x107F, 0x1081, 0x1083, 0x1085,
                                0x0056, 0x108B, 0x1087, 0x107B, 0x1079}) {
    setDw(x, 0);
  }
  for (const std::uint16_t x : {0x1077, 0x1078, 0x331E, 0x10AA, 0x10AB, 0x33AA, 0x10A8, 0x10A7}) d(x) = 0;
  d(0x095D) = 1;
  setDw(0x10A5, 30);
  setDw(0x10A3, 40);
}

void TurboJam::bindConstructorRoutines() {
  bindOwn(0x0004, [this] { resetLamps(); });
  bindOwn(0x0008, [this] {
    // A new game.
    resetLamps();
    clearBlinkTable();
    jackpotReset();
    resetTable();
    for (std::uint16_t n = 0; n < 8; ++n) savePlayer(static_cast<std::uint16_t>(recordBytes * n));
    d(0x0071) = d(0x0070) = d(0x10AE) = 0;
    for (std::uint16_t i = 0; i < 16; ++i) {
      d(static_cast<std::uint16_t>(0x1D41 + i)) = ' ';
      d(static_cast<std::uint16_t>(0x1D53 + i)) = ' ';
    }
  });
  bindOwn(0x0149, [this] {
    playSong(0x0A47);
    d(0x211B) = d(0x0A49);
    d(0x2119) = 9;
  });
  bindOwn(0x0162, [this] {
    playSong(0x0A41);
    d(0x211B) = d(0x0A43);
    d(0x2119) = 0;
  });
  bindOwn(0x0175, [this] { drain(); });
  bindTimed(0x01F1, 0x3661, 5, [this] { playSound(0x09FE); });
  bindOwn(0x0C70, [this] {
    setDw(0x378D, 0);
    if (d(0x33A8) == 0) endTask();
  });
  bindOwn(0x1078, [this] {
    // Tilt: the flippers die, every lamp shows dark (their states are kept).
    d(0x3397) = 0;
    d(0x2119) = 62;
    playSong(0x0A4D);
    runSequence(0x1D1B);
    clearBlinkTable();
    darkenLamps();
  });
  bindOwn(0x1097, [this] { playSong(0x0A4A); });
  bindOwn(0x109E, [this] { rotation(); });
  bindOwn(0x241A, [this] { perFrame(); });
  bindOwn(0x2512, [this] {
    jackpotCheck();
    setDw(0x378D, 0);
    if (dw(0x378F) == 255) {
      runSequence(0x17FA);
      setDw(0x378F, 0);
    }
  });
  bindOwn(0x2711, [this] { modesEnd(); });
}

void TurboJam::drain() {
  d(0x3396) = 255;
  setDw(0x334D, 369);
  putBall(280, 560);
  d(0x2D3A) = 255;
  d(0x3397) = d(0x33AA) = d(0x3351) = 0;
  record(0x063A);
  startTask(0x01F1);
}

// The countdown display shows "*0": the modes end, each with its closing
// song.
void TurboJam::modesEnd() {
  if (d(0x378A) != 42 || d(0x378B) != digitBase) return;
  for (const auto& [mode, song] : std::array<std::array<std::uint16_t, 2>, 2>{{{0x10A8, 0x0AA1}, {0x10A7, 0x0AAA}}}) {
    if (d(mode) != 255) continue;
    d(0x211C) = 1;
    playSong(song);
    d(0x2119) = 3;
  }
  d(0x10A7) = d(0x10A8) = d(0x3351) = 0;
  d(0x2119) = 3;
  d(0x211C) = 1;
}

// Each flipper press moves the lit lamps of each bank on by one, and those
// of the timed targets while their group is not locked.
void TurboJam::rotation() {
  if (d(0x3353) != 255) return;
  d(0x3353) = 0;
  const auto rotate = [this](std::uint16_t first) {
    const std::uint8_t firstState = state(first);
    state(first) = state(first + 1);
    state(first + 1) = state(first + 2);
    state(first + 2) = firstState;
    redraw(first, static_cast<std::uint16_t>(first + 2));
  };
  rotate(16);
  for (std::uint16_t x = 0x1067; x <= 0x1069; ++x) d(x) = 0;
  rotate(19);
  for (std::uint16_t x = 0x106A; x <= 0x106C; ++x) d(x) = 0;
  if (dw(0x1073) != 0) return;
  setDw(0x106D, 0);
  setDw(0x106F, 0);
  setDw(0x1071, 0);
  rotate(6);
}

void TurboJam::perFrame() {
  d(0x007A) = d(0x007A) >= 29 ? 0 : static_cast<std::uint8_t>(d(0x007A) + 1);
  // Counts a word down while it is not 0; true when it has just reached 0.
  const auto runsOut = [this](std::uint16_t word) {
    if (dw(word) == 0) return false;
    setDw(word, static_cast<std::uint16_t>(dw(word) - 1));
    return dw(word) == 0;
  };
  for (const auto& [timer, lamp] : std::array<std::array<std::uint16_t, 2>, 3>{{{0x106D, 8}, {0x106F, 7}, {0x1071, 6}}}) {
    if (!runsOut(timer)) continue;
    stopShowLit(lamp);
    redraw(6, 8);
  }
  if (runsOut(0x1073)) {
    stopGroupOff({6, 7, 8});
    redraw(6, 8);
  }
  runsOut(0x107D);
  runsOut(0x107F);
  if (runsOut(0x1089)) sixLampReset();
  if (runsOut(0x1075)) stopOff(15);
}

void TurboJam::bindSteps() {
  bindOwn(0x0602, [this] {
    stopOff(9);
    clearTenLampLadder();
    sequenceJump(0x138F);
  });
  bindOwn(0x0618, [this] {
    if (d(0x33BF) != 255) {
      sequenceSkip(4);
      return;
    }
    d(0x33BF) = 0;
    scriptPointer = 0x137F;
    setDw(0x33AD, 0x137F);
    d(0x10A8) = 255;
    call(dw(0x137F));
  });
  bindWaiting(0x06F6, 4, [this] { d(0x33AA) = d(0x3351) = 0; });
  bindOwn(0x0711, [this] {
    // The match with Turbo Jam's own step delay.
    setCodeWord(0x07E2, 11);
    setCodeWord(0x07E3, 0);
    call(R<0x07E5>());
  });
  bindWaiting(0x2535, 4, [this] { d(0x1D92) = static_cast<std::uint8_t>(d(0x37B1) + digitBase); });
  bindWaiting(0x2550, 4, [this] { d(0x1DA9) = static_cast<std::uint8_t>(d(0x37B1) + digitBase); });
  bindOwn(0x256B, [this] { sequenceSkip(4); });
  bindOwn(0x4ACB, [] {});
  bindOwn(0x2578, [this] {
    d(0x10AD) = 255;
    setDw(0x33AF, 0x4ACB);
    setDw(0x33B1, 1);
    sequenceSkip(4);
  });
  bindWaiting(0x258C, 4, [] {});
  bindOwn(0x259B, [this] {
    setDw(0x33AF, 0x25AA);
    setDw(0x33B1, 44);
    sequenceSkip(4);
  });
  bindOwn(0x25AA, [this] { countdown = d(0x33AB) == 255 ? 34 : 0; });  // while players may still join
  bindOwn(0x25BD, [this] { branchWhenZero(); });
  bindWaiting(0x2602, 4, [this] {
    // The bonus times the multiplier, and the multiplier shown.
    copyDigits(*this, 0x095E, bonus);
    for (int i = 1; i < d(0x095D); ++i) add(bonus, 0x095E);
    d(0x1DD1) = static_cast<std::uint8_t>(d(0x095D) + digitBase);
  });
  bindOwn(0x2644, [this] {
    if (d(0x095D) == 1) {
      sequenceJump(scriptArg(2));
      return;
    }
    waitFrames(1);
    sequenceSkip(4);
  });
  bindOwn(0x2668, [this] { sequenceJump(scriptArg(2)); });
  bindWaiting(0x2674, 2, [this] { add(bonus, 0x1373); });
  bindWaiting(0x269E, 2, [this] { add(bonus, 0x1424); });
  bindWaiting(0x26C8, 2, [this] {
    // The lap bonus: D 099A once for each lap of the player.
    clearDigits(*this, 0x0064);
    std::uint32_t times = dw(0x0056);
    if (times == 0) times = 65536;
    for (std::uint32_t i = 0; i < times; ++i) add(0x0064, 0x099A);
    add(bonus, 0x0064);
  });
  bindWaiting(0x277E, 4, [this] {
    lampOn(55);
    d(0x0071) = static_cast<std::uint8_t>(d(0x0071) + 1);
  });
}

}  // namespace lumen
