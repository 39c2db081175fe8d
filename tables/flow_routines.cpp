// The game flow's routines as the table's sequences and tasks reach them:
// the serve tasks, the bonus count, the end of a ball, the score roll-call,
// the high-score check and name entry, and the match.
#include "tables/flow.h"
#include "tables/scoring.h"

namespace lumen {

namespace {
constexpr std::uint8_t noKey = 255;
constexpr std::uint8_t digitBase = 55;  // display character of the digit 0
constexpr std::uint8_t blank = ' ';
}  // namespace

void Flow::bindFlow() {
  bind<0x0BCA>([this] { newBall(); });
  bind<0x6200>([this] {
    if (!countTo<0x3618>(30)) return;
    serve();
    endTask();
  });
  if (hasRoutine(0x0CA4)) {
    bind<0x0CA4>([this] {
      if (!countTo<0x35D0>(5)) return;
      playSound(at<0x0C1D>());
      endTask();
    });
  }
  bind<0x0CCA>([this] {
    if (!countTo<0x35D2>(45)) return;
    playSound(at<0x0C35>());
    endTask();
  });
  bind<0x0CF0>([this] {
    // The ball goes to the shooter lane.
    if (!countTo<0x35D4>(80)) return;
    putBall(immw<0x0CFF>(4), immw<0x0D05>(4));
    setDW<0x2EEC>(immw<0x0D33>(4));
    D<0x2F2A>() = 0;
    setDW<0x3385>(0xFFFF);
    endTask();
  });
  bind<0x0317>([this] {
    // The bonus count starts: the unit is 1, the digit the bonus's last.
    setCW<0x0361>(0);
    setDW<0x33CA>(at<0x33B3>());
    setDW<0x33CC>(at<0x33A4>());
    for (std::uint16_t i = 0; i < 12; ++i) {
      dataByte(static_cast<std::uint16_t>(at<0x33A5>() + i)) = dataByte(static_cast<std::uint16_t>(at<0x3399>() + i));
    }
    setDW<0x33E7>(R<0x0363>());
    sequenceSkip(2);
  });
  bind<0x0363>([this] { bonusCount(); });
  bind<0x042C>([this] {
    // The end of a ball.
    restoreHeldBonus();
    D<0x228F>() = static_cast<std::uint8_t>(D<0x228F>() + 1);
    if (D<0x228F>() > 64) {
      // The tens digit: "1" at the first roll-over, then one more at each.
      // Taken literally ("grows only when it was 1") the third roll-over
      // would show 1 again for ball 30; the tens keep counting instead.
      D<0x228F>() = digitBase;
      D<0x228E>() = D<0x228E>() >= digitBase + 1 ? static_cast<std::uint8_t>(D<0x228E>() + 1) : digitBase + 1;
    }
    saveCurrentPlayer();
    startTaskInSequence(R<0x0BB7>());
    sequenceNext();
  });
  bind<0x047F>([this] {
    setDW<0x33E9>(1);
    CV<0x047C>() = 0;
    setCW<0x047A>(0);
    setDW<0x33E7>(R<0x049E>());
    sequenceSkip(4);
  });
  bind<0x049E>([this] { highScoreCheck(); });
  bind<0x05AD>([this] { openHighScore(); });
  bind<0x0609>([this] { nameEntry(); });
  bind<0x06C0>([this] {
    --countdown;
    if (countdown == 30) {
      font(0);
      drawText(at<0x22A6>(), 336);
    }
    if (countdown <= 2) {
      setDW<0x33E7>(R<0x049E>());  // the next player
      countdown = 1;
    }
  });
  bind<0x071C>([this] {
    setCW<0x071A>(scriptArg(2));
    waitFrames(1);
    sequenceSkip(6);
  });
  bind<0x0705>([this] {
    const std::uint16_t left = CW<0x071A>();
    setCW<0x071A>(static_cast<std::uint16_t>(left - 1));
    if (left != 1) {
      sequenceJump(scriptArg(4));
      return;
    }
    setCW<0x071A>(scriptArg(2));
    waitFrames(1);
    sequenceSkip(6);
  });
  bind<0x0735>([this] {
    // The roll-call of the players' scores.
    setCW<0x0733>(static_cast<std::uint16_t>(-recordSize()));
    D<0x2288>() = digitBase;
    playerNumberShown();
    CV<0x0732>() = static_cast<std::uint8_t>(D<0x3716>() + 1);
    waitFrames(1);
    sequenceSkip(4);
  });
  bind<0x0762>([this] { rollCallNext(); });
  bind<0x07A6>([this] {
    font(3);
    drawText(at<0x2281>(), 336);
    drawLargeNumber(static_cast<std::uint16_t>(at<0x021A>() + CW<0x0733>()), 200);
    countdown = 0;
  });
  bind<0x07E5>([this] {
    setDW<0x33E7>(R<0x07FA>());
    setDW<0x33E9>(1);
    D<0x371A>() = 1;
    sequenceSkip(4);
    // The set-up runs at once.
    countdown = static_cast<std::int16_t>(DW<0x33E9>());
    call(DW<0x33E7>());
    setDW<0x33E9>(static_cast<std::uint16_t>(countdown));
  });
  bind<0x07FA>([this] { matchSetUp(); });
  bind<0x089F>([this] { matchDraw(); });
  bind<0x0A19>([this] { awardMatches(); });
  bind<0x0A6B>([this] { afterMatchAward(); });
  bind<0x0AB2>([this] { nextPlayer(); });
  bind<0x0B43>([this] {
    startTaskInSequence(R<0x0BB7>());
    sequenceNext();
  });
  bind<0x0B5B>([this] {
    startTaskInSequence(R<0x0B73>());
    sequenceNext();
  });
  bind<0x0B73>([this] { gameOver(); });
  bind<0x0BB7>([this] {
    if (!countTo<0x35CE>(30)) return;
    // The task ends before the new ball (not after its work, as timed tasks
    // do): the new ball empties every slot and its serve starts its tasks
    // into the first free ones, one of which would be this task's.
    endTask();
    newBall();
  });
}

// Once a frame: every fourth frame one unit of the bonus goes to the score,
// from the last digit up; a digit that runs out pauses longer.
void Flow::bonusCount() {
  countdown = 75;
  setCW<0x0361>(static_cast<std::uint16_t>(CW<0x0361>() + 1));
  if (CW<0x0361>() != 4) return;
  setCW<0x0361>(0);
  const std::uint16_t bonus = at<0x3399>();
  for (;;) {
    std::uint8_t& digit = dataByte(DW<0x33CC>());
    if (digit != 0) {
      --digit;
      if (digit == 0) {
        for (std::uint16_t i = 0; i < 12; ++i) {
          if (dataByte(static_cast<std::uint16_t>(bonus + i)) != 0) {
            setCW<0x0361>(static_cast<std::uint16_t>(-10));
            break;
          }
        }
      }
      addScore(*this, at<0x45B6>(), DW<0x33CA>());
      playSound(at<0x0C61>());
      setDW<0x4485>(bonus);
      setDW<0x4487>(1160);
      setDW<0x447D>(0);
      setDW<0x36FA>(R<0x456D>());
      drawLargeNumber(at<0x45B6>(), 200);
      return;
    }
    // The digit is done: ten times the unit, the digit before.
    const std::uint16_t unit = DW<0x33CA>();
    setDW<0x33CA>(static_cast<std::uint16_t>(unit + 1));
    if (unit == at<0x33BE>()) break;
    setDW<0x33CC>(static_cast<std::uint16_t>(DW<0x33CC>() - 1));
  }
  setDW<0x3700>(1176);
  setDW<0x3702>(28);
  setDW<0x3704>(10);
  clearRectangle(1176, 28, 10);
  countdown = 0;
}

void Flow::rollCallNext() {
  D<0x2288>() = static_cast<std::uint8_t>(D<0x2288>() + 1);
  playerNumberShown();
  setCW<0x0733>(static_cast<std::uint16_t>(CW<0x0733>() + recordSize()));
  const std::uint8_t left = CV<0x0732>();
  CV<0x0732>() = static_cast<std::uint8_t>(left - 1);
  if (left == 1) {
    waitFrames(1);
    sequenceSkip(4);
    return;
  }
  setDW<0x33E7>(R<0x07A6>());
  setDW<0x33E9>(1);
  if (CV<0x0732>() == 1) {
    sequenceSkip(4);
  } else {
    scriptPointer = scriptArg(2);
    setDW<0x33E5>(scriptPointer);
  }
}

// Once a frame, one player at a time: a score that beats an entry of the
// high-score table opens it for the player's initials.
void Flow::highScoreCheck() {
  const auto score = static_cast<std::uint16_t>(at<0x021A>() + CW<0x047A>());
  setCW<0x047A>(static_cast<std::uint16_t>(CW<0x047A>() + recordSize()));
  CV<0x047C>() = static_cast<std::uint8_t>(CV<0x047C>() + 1);
  if (CV<0x047C>() > D<0x3716>()) {
    D<0x3710>() = 0;
    if (D<0x3711>() != 255) {
      // No player made the table.
      D<0x3389>() = 0;
      D<0x230D>() = 1;
      playSong(at<0x0C7E>());
      D<0x3389>() = 0;
      D<0x3712>() = 255;
    }
    D<0x3711>() = 0;
    countdown = 0;
    return;
  }
  countdown = 1;
  const std::uint16_t table = immw<0x04AF>(1);
  for (std::uint16_t e = 0; e < 4; ++e) {
    const auto entry = static_cast<std::uint16_t>(table + 16 * e);
    bool beaten = false;
    for (std::uint16_t i = 0; i < 12; ++i) {
      const std::uint8_t mine = dataByte(static_cast<std::uint16_t>(score + i));
      const std::uint8_t theirs = dataByte(static_cast<std::uint16_t>(entry + i));
      if (mine != theirs) {
        beaten = mine > theirs;
        break;
      }
    }
    if (!beaten) continue;
    setCW<0x047D>(static_cast<std::uint16_t>(4 - e));
    if (D<0x3710>() != 255) {
      D<0x3710>() = 255;
      D<0x3389>() = 0;
      D<0x230D>() = 1;
      D<0x3711>() = 255;
      playSong(at<0x0C81>());
    }
    setDW<0x33E9>(1);
    D<0x229E>() = static_cast<std::uint8_t>(CV<0x047C>() + digitBase);
    setDW<0x33E7>(R<0x05AD>());
    font(0);
    drawText(at<0x2291>(), 336);
    return;
  }
}

void Flow::openHighScore() {
  // The entries below the new place move down one, from the last byte up.
  const auto moved = static_cast<std::uint16_t>(16 * (CW<0x047D>() - 1));
  const std::uint16_t from = immw<0x05B5>(1);
  const std::uint16_t to = immw<0x05B8>(1);
  for (std::uint16_t k = 0; k < moved; ++k) {
    dataByte(static_cast<std::uint16_t>(to - k)) = dataByte(static_cast<std::uint16_t>(from - k));
  }
  const auto entry = static_cast<std::uint16_t>(to - moved - 15);
  const auto score = static_cast<std::uint16_t>(at<0x021A>() + CW<0x047A>() - recordSize());
  for (std::uint16_t i = 0; i < 12; ++i) {
    dataByte(static_cast<std::uint16_t>(entry + i)) = dataByte(static_cast<std::uint16_t>(score + i));
  }
  setCW<0x0607>(3);  // letters to type
  setCW<0x0605>(static_cast<std::uint16_t>(entry + 12));
  D<0x36E9>() = noKey;
  setDW<0x33E7>(R<0x0609>());
  countdown = 1;
}

void Flow::nameEntry() {
  bool typed = false;
  const std::uint8_t key = D<0x36E9>();
  if (key != noKey) {
    D<0x36E9>() = noKey;
    const std::uint8_t c = dataByte(static_cast<std::uint16_t>(at<0x3654>() + key));
    if (c != 0) {
      typed = true;
      dataByte(CW<0x0605>()) = c;
      setCW<0x0605>(static_cast<std::uint16_t>(CW<0x0605>() + 1));
      dataByte(static_cast<std::uint16_t>(at<0x22A4>() - CW<0x0607>())) = c;  // echoed in the prompt
      setCW<0x0607>(static_cast<std::uint16_t>(CW<0x0607>() - 1));
      if (CW<0x0607>() == 0) {
        setDW<0x33E9>(60);
        setDW<0x33E7>(R<0x06C0>());
        font(0);
        drawText(at<0x2291>(), 336);
        for (std::uint16_t i = 0; i < 3; ++i) dataByte(static_cast<std::uint16_t>(at<0x22A1>() + i)) = blank;
        countdown = static_cast<std::int16_t>(DW<0x33E9>());
        return;
      }
    }
  }
  if (typed || nameEntryRefresh()) {
    font(0);
    drawText(at<0x2291>(), 336);
  }
  countdown = static_cast<std::int16_t>(DW<0x33E9>());
}

void Flow::matchSetUp() {
  D<0x230D>() = 1;
  playSong(at<0x0C90>());
  D<0x230A>() = immb<0x3AB3>(1);
  setDW<0x33E7>(R<0x089F>());
  // Each player's tens digit, on both lines.
  for (std::uint16_t i = 0; i < D<0x3716>(); ++i) {
    const auto c = static_cast<std::uint8_t>(dataByte(static_cast<std::uint16_t>(playerScore(i) + 10)) + digitBase);
    for (const std::uint16_t line : {at<0x1C16>(), at<0x1C28>()}) {
      dataByte(static_cast<std::uint16_t>(line + 2 * i)) = c;
      dataByte(static_cast<std::uint16_t>(line + 2 * i + 1)) = blank;
    }
  }
  font(3);
  drawText(at<0x1C16>(), 168);
  setDW<0x1C3E>(static_cast<std::uint16_t>(random()() % 10));
  countdown = static_cast<std::int16_t>(matchLength());
  matchStepDelay();
}

// Every few frames a new digit, never the one shown; after the last, the
// players whose tens digit it is are marked.
void Flow::matchDraw() {
  setCW<0x089D>(static_cast<std::uint16_t>(CW<0x089D>() - 1));
  if (CW<0x089D>() != 0) return;
  matchStepDelay();
  font(3);
  drawText(at<0x1C3C>(), static_cast<std::uint16_t>((DW<0x1C3E>() + 168) * 8));
  auto f = static_cast<std::uint16_t>(random()() % 10);
  if (f == DW<0x1C3E>()) f = f == 9 ? 0 : static_cast<std::uint16_t>(f + 1);
  setDW<0x1C3E>(f);
  D<0x1C3A>() = static_cast<std::uint8_t>(f + digitBase);
  setDW<0x36FC>(at<0x1C3A>());
  setDW<0x36FE>(static_cast<std::uint16_t>((f + 168) * 8));
  setDW<0x36FA>(R<0x6CA5>());
  --countdown;
  if (countdown != 0) return;
  CV<0x09B6>() = 0;
  for (std::uint16_t i = 0; i < D<0x3716>(); ++i) {
    if (dataByte(static_cast<std::uint16_t>(at<0x1C16>() + 2 * i)) == f + digitBase) {
      CV<0x09B6>() = 255;
    } else {
      setDataWord(static_cast<std::uint16_t>(at<0x1C28>() + 2 * i), 0x2A2A);  // "**"
    }
  }
  if (CV<0x09B6>() != 255) return;
  setDW<0x3390>(3);
  setDW<0x3392>(3);
  setDW<0x3394>(255);
  D<0x3396>() = 255;  // the flasher
  font(3);
  drawText(at<0x1C28>(), 168);
  D<0x3389>() = 0;
  playSong(at<0x0C93>());
  D<0x230D>() = 1;
  D<0x3389>() = 0;
  D<0x230A>() = immb<0x0A0F>(4);
}

// From the current player on, the first whose tens digit was drawn wins a
// game; each player looked at is crossed out so that the next award goes on
// from the next one.
void Flow::awardMatches() {
  const auto drawn = static_cast<std::uint8_t>(DW<0x1C3E>() + digitBase);
  for (int visits = 0;; ++visits) {
    if (D<0x371A>() > D<0x3716>() || visits > 255) {
      sequenceJump(at<0x17B8>());
      return;
    }
    const auto pair = static_cast<std::uint16_t>(at<0x1C14>() + 2 * D<0x371A>());
    const bool won = dataByte(pair) == drawn;
    setDataWord(pair, 0x5858);  // "XX"
    if (won) break;
    D<0x371A>() = static_cast<std::uint8_t>(D<0x371A>() + 1);
  }
  D<0x2288>() = static_cast<std::uint8_t>(D<0x371A>() + digitBase);
  awardMatch();
  sequenceJump(at<0x1790>());
}

void Flow::afterMatchAward() {
  if (D<0x00CD>() == 0) {
    sequenceNext();
    return;
  }
  saveCurrentPlayer();
  if (hasExtraBall()) {
    extraBall();
  } else if (D<0x371A>() < D<0x3716>()) {
    D<0x371A>() = static_cast<std::uint8_t>(D<0x371A>() + 1);
    D<0x2288>() = static_cast<std::uint8_t>(D<0x371A>() + digitBase);
    sequenceJump(at<0x17B6>());
  } else {
    sequenceJump(at<0x17B8>());
  }
}

}  // namespace lumen
