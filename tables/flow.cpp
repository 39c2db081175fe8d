// The shared game flow: new ball and serve, the end of a ball and the turn,
// game over, and Flow's own operations that the tables may replace.
#include "tables/flow.h"

#include <algorithm>
#include <utility>

namespace lumen {

namespace {
constexpr std::uint16_t followBall = 0xFFFF;  // -1
constexpr std::uint8_t digitBase = 55;        // display character of the digit 0
}  // namespace

// Flow's routines are bound in the base constructor, before any table constructor binds its own.
Flow::Flow(std::span<const std::uint8_t> file, int tableIndex, std::shared_ptr<const OffsetMaps> maps)
    : Engine(file, tableIndex, std::move(maps)) {
  bindFlow();
}

Flow::~Flow() = default;

bool Flow::hasExtraBall() { return D<0x35C4>() == 255; }

void Flow::matchStepDelay() { setCW<0x089D>(9); }

std::uint16_t Flow::matchLength() { return immw<0x087A>(1); }

bool Flow::clearsScoreAtGameOver() { return true; }

void Flow::gameOverLamps() {
  lampOn(immb<0x0BA5>(1));
  lampOn(immb<0x0BAA>(1));
  lampOn(immb<0x0BAF>(1));
}

// Match digits cycle 0 to 9 and wrap, so 9 gives 0.
std::uint8_t Flow::nextMatchDigit(std::uint8_t digit) { return digit == 9 ? 0 : static_cast<std::uint8_t>(digit + 1); }

void Flow::awardMatch() {
  D<0x00CD>() = 255;
  D<0x00D1>() = 255;
}

bool Flow::restoresOnPlayerChange() { return true; }

void Flow::newBallLamps() {
  if (D<0x00CE>() != 0) lampOn(immb<0x0BEC>(1));
}

void Flow::ballStartSound() {
  // A match award sets 00D1, and this skips the start-of-ball song.
  if (D<0x00D1>() == 255) return;
  playSong(at<0x0C6F>());
  D<0x00D1>() = 0;
}

void Flow::ballNumberShown() {}

void Flow::playerNumberShown() {}

bool Flow::nameEntryRefresh() { return true; }

void Flow::extraBall() {
  // Uses one extra ball and jumps to sequence 1790, so the same player shoots again.
  D<0x00CE>() = static_cast<std::uint8_t>(D<0x00CE>() - 1);
  sequenceJump(at<0x1790>());
}

// For each lamp, a record gives a palette start, a count and that many bytes, halved and masked to
// 0..63; with start 4 and count 3, entries 12 to 14 are written.
void Flow::resetLamps() {
  if (D<0x2F2B>() != 255) return;  // the table has not started
  const std::uint16_t lamps = immw<0x588E>(1);
  // n != 0 stops the loop if n wraps when the lamp count is 65535.
  for (std::uint16_t n = 1; n <= lamps && n != 0; ++n) {
    dataByte(static_cast<std::uint16_t>(at<0x3591>() + n)) = 0;
    D<0x354E>() = 0;
    const std::uint16_t record = dataWord(static_cast<std::uint16_t>(at<0x12BD>() + 2 * (n - 1)));
    const std::uint8_t first = dataByte(record);
    const std::uint8_t count = dataByte(static_cast<std::uint16_t>(record + 1));
    for (std::uint16_t j = 0; j < count; ++j) {
      palette()[(first * 3u + j) % 768] =
          static_cast<std::uint8_t>((dataByte(static_cast<std::uint16_t>(record + 2 + j)) >> 1) & 63);
    }
  }
}

void Flow::stopOff(std::uint16_t lamp) {
  stopBlinking(lamp);
  lampOff(lamp);
}

void Flow::stopOn(std::uint16_t lamp) {
  stopBlinking(lamp);
  lampOn(lamp);
}

void Flow::stopBlink(std::uint16_t lamp, std::uint8_t halfPeriod) {
  stopBlinking(lamp);
  blinkLamp(lamp, 0, halfPeriod);
}

void Flow::darkenLamps() {
  if (D<0x2F2B>() != 255) return;
  const std::uint16_t lamps = immw<0x588E>(1);
  for (std::uint16_t n = 1; n <= lamps && n != 0; ++n) showLamp(n, false);
}

// Jumps to argument 4 when the 12 bytes at argument 2 are all zero, else skips 6 bytes; a zero
// routine word there ends the chain and clears DW 33E5.
void Flow::branchWhenZero() {
  bool zero = true;
  for (std::uint16_t i = 0; i < 12; ++i) zero = zero && dataByte(static_cast<std::uint16_t>(scriptArg(2) + i)) == 0;
  scriptPointer = zero ? scriptArg(4) : static_cast<std::uint16_t>(scriptPointer + 6);
  const std::uint16_t next = dataWord(scriptPointer);
  if (next == 0) {
    setDW<0x33E5>(0);
    return;
  }
  setDW<0x33E5>(scriptPointer);
  call(next);
}

void Flow::font(int m) {
  selectFont(m);
  if (m == 0 || m == 3) {
    setDW<0x447B>(0);
    setDW<0x447D>(0);
  }
}

// The destination rows are 40 bytes apart; at 2B5A with width 2, bytes 2B5A, 2B5B, 2B82 and 2B83
// are written first.
void Flow::patchMask(std::uint16_t segment, std::uint16_t at, std::uint16_t source, std::uint16_t width,
                     std::uint16_t rows, std::uint16_t stride) {
  for (std::uint16_t r = 0; r < rows; ++r) {
    for (std::uint16_t c = 0; c < width; ++c) {
      const std::uint8_t value = dataByte(static_cast<std::uint16_t>(source + r * stride + c));
      const auto offset = static_cast<std::uint16_t>(at + 40 * r + c);
      farByte(segment, offset) = value;
      onImageWrite(segment, offset, value);
    }
  }
}

// scriptPointer is put back, so the running sequence goes on at its own place.
void Flow::startTaskInSequence(std::uint16_t routine) {
  const std::uint16_t place = scriptPointer;
  startTask(routine);
  scriptPointer = place;
}

// The task counts frames on its counter, and it runs work and ends only on the frame the count is
// reached.
void Flow::bindTimed(std::uint16_t routine, std::uint16_t counter, std::uint16_t frames, std::function<void()> work) {
  bindOwn(routine, [this, counter, frames, work = std::move(work)] {
    if (!countTo(counter, frames)) return;
    work();
    endTask();
  });
}

void Flow::bindWaiting(std::uint16_t routine, std::uint16_t skip, std::function<void()> work) {
  bindOwn(routine, [this, skip, work = std::move(work)] {
    waitFrames(1);
    work();
    sequenceSkip(skip);
  });
}

void Flow::newBall() {
  D<0x33CE>() = 0;
  D<0x239C>() = 0;
  D<0x33E0>() = 255;
  // The per-ball reset.
  setDW<0x3316>(0);
  D<0x338A>() = 255;
  D<0x338B>() = 0;
  setDW<0x338C>(R<0x69FC>());
  D<0x338E>() = 255;
  D<0x338F>() = 255;
  D<0x3398>() = 0;
  D<0x33CE>() = 0;
  D<0x33E2>() = 0;
  D<0x33F7>() = 0;
  D<0x33F9>() = 255;
  clearBlinkTable();
  const std::uint16_t slots = immw<0x3873>(1);
  // Every task slot is set to the idle routine, and the 50 counter words from 35CA are zeroed, so
  // no task from the last ball survives.
  for (std::uint16_t i = 0; i < slots; ++i) setDataWord(static_cast<std::uint16_t>(at<0x331B>() + 2 * i), R<0x69FC>());
  for (std::uint16_t j = 0; j < 50; ++j) setDataWord(static_cast<std::uint16_t>(at<0x35CA>() + 2 * j), 0);
  if (D<0x00D0>() != 255) {
    // Not a ball given back: the start-of-ball display.
    flasherOff();
    if (D<0x33F2>() == 255) {
      D<0x33F2>() = 0;
    } else {
      runSequence(at<0x1ACC>());
    }
  }
  resetLamps();
  clearBlinkTable();
  // The table reset comes before restorePlayer, so the saved per-player state overwrites the
  // defaults.
  resetTable();
  restorePlayer();
  newBallLamps();
  D<0x2F2A>() = 255;
  putBall(immw<0x0BF7>(4), immw<0x0BFD>(4));
  setDrainFlag(false);
  setDW<0x3385>(followBall);
  if (D<0x33E3>() != 255) ballStartSound();
  D<0x230A>() = 0;
  D<0x33DE>() = 0;
  serve();
}

void Flow::serve() {
  startTask(R<0x0CCA>());
  startTask(R<0x0CF0>());
  if (hasRoutine(0x0CA4)) startTask(R<0x0CA4>());
  D<0x33CF>() = 255;
  D<0x2311>() = 0;
  setDW<0x2312>(0);
  D<0x33DE>() = 0;
}

void Flow::restoreHeldBonus() {
  if (D<0x05B3>() != 255) return;
  for (std::uint16_t i = 0; i < 12; ++i) {
    dataByte(static_cast<std::uint16_t>(at<0x3399>() + i)) = dataByte(static_cast<std::uint16_t>(at<0x33A5>() + i));
  }
}

// Players are numbered from 1, so player 2 is saved at an offset of one record size.
void Flow::saveCurrentPlayer() { savePlayer(static_cast<std::uint16_t>(recordSize() * (D<0x371A>() - 1))); }

void Flow::nextPlayer() {
  // A held bonus is copied back from 33A5 into 3399 before the player is saved.
  restoreHeldBonus();
  saveCurrentPlayer();
  if (hasExtraBall()) {
    extraBall();
    return;
  }
  // After the last player, the ball number rises, and passing the limit in 33DD ends the game.
  if (D<0x371A>() >= D<0x3716>()) {
    D<0x33DC>() = static_cast<std::uint8_t>(D<0x33DC>() + 1);
    if (D<0x33DC>() > D<0x33DD>()) {
      saveCurrentPlayer();
      sequenceJump(at<0x17A8>());  // game over
      return;
    }
    D<0x371A>() = 1;
    // Digit characters start at 55, so ball 3 is shown as 58.
    D<0x228F>() = static_cast<std::uint8_t>(D<0x33DC>() + digitBase);
    ballNumberShown();
  } else {
    D<0x371A>() = static_cast<std::uint8_t>(D<0x371A>() + 1);
  }
  D<0x2288>() = static_cast<std::uint8_t>(D<0x371A>() + digitBase);
  playerNumberShown();
  if (restoresOnPlayerChange()) restorePlayer();
  startTaskInSequence(R<0x0BB7>());
  sequenceNext();
}

void Flow::gameOver() {
  D<0x3717>() = 255;
  CV<0x3195>() = 0;
  CV<0x3475>() = 255;
  D<0x3713>() = 255;  // attract mode
  setDW<0x3383>(369);
  setDW<0x3718>(0xFFFF);
  if (clearsScoreAtGameOver()) {
    for (std::uint16_t i = 0; i < 12; ++i) dataByte(static_cast<std::uint16_t>(at<0x45B6>() + i)) = 0;
  }
  resetLamps();
  D<0x33E3>() = 255;
  gameOverLamps();
  endTask();
}

bool Flow::inGame() { return D<0x3713>() != 255; }

int Flow::playerCount() { return D<0x3716>(); }

int Flow::currentPlayer() { return D<0x371A>(); }

int Flow::ballNumber() { return D<0x33DC>(); }

// index counts from 0, so player 1's score is at 021A.
std::uint16_t Flow::playerScore(int index) {
  return static_cast<std::uint16_t>(at<0x021A>() + recordSize() * index);
}

// Each byte is taken modulo 10, leading zeros are dropped, and twelve zeros give "0"; bytes ending
// 1, 2, 5 give "125".
std::string Flow::digitsText(std::uint16_t digits) {
  std::string text;
  for (std::uint16_t i = 0; i < 12; ++i) {
    const std::uint8_t d = dataByte(static_cast<std::uint16_t>(digits + i)) % 10;
    if (text.empty() && d == 0) continue;
    text.push_back(static_cast<char>('0' + d));
  }
  return text.empty() ? "0" : text;
}

std::string Flow::scoreText(int player) {
  // In a game, the current player's score is the live one at 45B6; other players' scores come from
  // their saved records.
  if (inGame() && player == currentPlayer()) return digitsText(at<0x45B6>());
  return digitsText(playerScore(player - 1));
}

// Entries are 16 bytes apart, and only the first 15 of each are copied.
Engine::HighScoreBytes Flow::highScores() {
  HighScoreBytes entries{};
  const std::uint16_t table = immw<0x6377>(1);
  for (std::size_t e = 0; e < entries.size(); ++e) {
    for (std::size_t i = 0; i < 15; ++i) entries[e][i] = dataByte(static_cast<std::uint16_t>(table + 16 * e + i));
  }
  return entries;
}

Engine::HighScoreBytes highScoreBytes(const TableHighScores& scores) {
  Engine::HighScoreBytes bytes{};
  for (std::size_t e = 0; e < scores.size(); ++e) {
    // The first 12 bytes are the digits, and the name follows from byte 12.
    std::copy(scores[e].digits.begin(), scores[e].digits.end(), bytes[e].begin());
    std::copy(scores[e].name.begin(), scores[e].name.end(), bytes[e].begin() + 12);
  }
  return bytes;
}

TableHighScores highScoreEntries(const Engine::HighScoreBytes& bytes) {
  TableHighScores scores{};
  for (std::size_t e = 0; e < scores.size(); ++e) {
    std::copy(bytes[e].begin(), bytes[e].begin() + 12, scores[e].digits.begin());
    std::copy(bytes[e].begin() + 12, bytes[e].end(), scores[e].name.begin());
  }
  return scores;
}

}  // namespace lumen
