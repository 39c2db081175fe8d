// The table kernel: keys, ticks, the main and second steps, pause and the
// quit question, players keys, typed codes and the scroll of the view.
#include <algorithm>

#include "engine/engine.h"

namespace lumen {

namespace {
// Every handler that acts on the pending key in D 36E9 writes this back, so one key press is acted
// on once.
constexpr std::uint8_t noKey = 255;
constexpr std::uint8_t escapeKey = 0x01;
constexpr std::uint8_t returnKey = 0x1C;
constexpr std::uint8_t spaceKey = 0x39;
constexpr std::uint8_t pKey = 0x19;
constexpr std::uint8_t mKey = 0x32;
constexpr std::uint8_t firstPlayersKey = 0x3B;  // F1 (and the digit 1)
constexpr std::uint8_t lastPlayersKey = 0x42;   // F8
constexpr std::uint16_t followBall = 0xFFFF;    // -1: the view follows the ball
}  // namespace

// PC scancodes: a make code is stored as the pending key, and a release code is the make code plus
// 0x80. An 0xE0 prefix sets CV 3F89, and then the next byte goes to keyboardExtended. That byte is
// below 0x80, so it has already been stored as the pending key too.
void Engine::keyboard(std::uint8_t byte) {
  if (byte < 0x80) {
    D<0x36E9>() = byte;
    CV<0x3476>() = 15;
  }
  if (CV<0x3F89>() == 255) {
    keyboardExtended(byte);
    return;
  }
  if (byte == 0xE0) {
    CV<0x3F89>() = 255;
    return;
  }
  // Bit 0 is the right flipper and bit 1 the left. Bit 2 is changed only by the slow-ball codes.
  std::uint8_t& keys = D<0x2F28>();
  switch (byte) {
    case 0x1D:  // left Ctrl, Shift, Alt: the left flipper
    case 0x2A:
    case 0x38:
      // The bit test ignores the repeated make codes a held key sends, so a flipper fires once for
      // each press.
      if ((keys & 2) == 0) flipperKey(1);
      return;
    case 0x36:  // right Shift: the right flipper
      if ((keys & 1) == 0) flipperKey(0);
      return;
    // A release clears only its flipper's bit, so the next make code can fire it again.
    case 0xB6: keys &= static_cast<std::uint8_t>(~1); return;
    case 0x9D:
    case 0xAA:
    case 0xB8: keys &= static_cast<std::uint8_t>(~2); return;
    // Space is also checked as the pending key in tick for the nudge; D 2310 only follows whether
    // it is held.
    case spaceKey: D<0x2310>() = 255; return;
    case spaceKey | 0x80:
      D<0x2310>() = 0;
      CV<0x3477>() = 0;
      return;
    default: return;
  }
}

// Sets the flipper's held bit, and it plays the sound only while D 33CF is nonzero.
void Engine::flipperKey(int bit) {
  D<0x2F28>() |= static_cast<std::uint8_t>(1 << bit);
  if (D<0x33CF>() != 0) {
    D<0x338B>() = 255;
    playSound(at<0x0C2D>());
  }
}

void Engine::keyboardExtended(std::uint8_t byte) {
  // The prefix flag is cleared first, so one 0xE0 covers just one byte, even when the early return
  // is taken.
  CV<0x3F89>() = 0;
  if (D<0x3713>() == 255) return;  // the right flipper and the plunger only play in a game
  switch (byte) {
    case 0x1D:  // right Ctrl, right Alt
    case 0x38:
      if ((D<0x2F28>() & 1) == 0) flipperKey(0);
      return;
    case 0x9D:
    case 0xB8: D<0x2F28>() &= static_cast<std::uint8_t>(~1); return;
    case 0x50:  // Down: pull the plunger
      // While Down is held, mainStep calls the routine R 5E0D each frame through DW 23A7, and the
      // release puts R 5E6A there instead.
      setDW<0x23A7>(R<0x5E0D>());
      D<0x354F>() = 255;
      return;
    case 0xD0:
      setDW<0x23A7>(R<0x5E6A>());
      D<0x354F>() = 0;
      return;
    default: return;
  }
}

// The pause handler takes all keys while paused. Otherwise D 3713 = 255 (attract) takes the
// players keys, the typed codes and a single Escape sequence guarded by CV 3195. In a game,
// Escape, Space, M and P act only while D 33CE is not 255.
void Engine::tick() {
  if (pauseState_ != 0) {
    pausedTick();
    return;
  }
  std::uint8_t& key = D<0x36E9>();
  if (CV<0x3475>() != 0) {
    if (D<0x3713>() == 255) {
      playersKey();
      codeKeys();
      if (key == escapeKey) {
        key = noKey;
        if (CV<0x3195>() != 255) {
          CV<0x3475>() = 0;
          CV<0x3195>() = 255;
          runSequence(at<0x4414>());
        }
      }
    } else if (D<0x33CE>() != 255) {
      bool keysTaken = true;
      if (D<0x338A>() == 255) {
        // Before the new ball is launched, Escape ends the game at once.
        if (key == escapeKey) {
          key = noKey;
          putBall(300, 570);
          CV<0x3475>() = 255;
          startTask(R<0x0B73>());
          call(R<0x01CD>());
          key = noKey;
          flasherOff();
          runSequence(at<0x19D4>());
        }
        // When the Escape branch above has just run, CV 3475 is 255 again, so the players keys are
        // still read in the same tick.
        if (CV<0x3475>() == 0) {
          keysTaken = false;
        } else {
          playersKey();
        }
      }
      if (keysTaken) {
        if (key == spaceKey) {
          key = noKey;
          nudgePending_ = true;
        } else if (key == mKey) {
          key = noKey;
          toggleMusic();
        } else if (key == pKey) {
          key = noKey;
          D<0x230F>() = 255;
        }
        checkPause();
        // The pause is checked here, so a P pressed this tick takes effect before the steps run.
        if (pauseState_ != 0) return;
      }
    } else if ((key == pKey || key == mKey) && DW<0x33E7>() != R<0x0609>()) {
      // With the ball drained P and M are letters only in the name entry.
      key = noKey;
    }
  }
  // An Escape not used above is thrown away, so it cannot later count as the pause's quit key.
  if (key == escapeKey) key = noKey;
  if (CV<0x3732>() == 255) stopped_ = true;
}

// Clearing D 2F29 makes mainStep and secondStep return at once, so the table freezes until
// pausedTick sets it back to 255.
void Engine::checkPause() {
  if (D<0x230F>() == 0) return;
  D<0x2F29>() = 0;
  soundDriver_->stop();
  saveDisplay();
  D<0x36E9>() = noKey;
  pauseState_ = 1;
}

void Engine::drawQuestion(std::uint16_t text, std::uint16_t position) {
  clearRectangle(168, 80, 16);
  selectFont(0);
  setDW<0x447B>(0);
  setDW<0x447D>(0);
  drawText(text, position);
}

// pauseState_ 1 is the paused message and 2 the quit question. In state 1 any key other than
// Escape resumes, and in state 2 any key whose character is not 'Y' resumes.
void Engine::pausedTick() {
  const std::uint8_t key = D<0x36E9>();
  if (key == noKey) return;
  if (pauseState_ == 1 && key == escapeKey) {
    drawQuestion(at<0x4432>(), 336);
    D<0x36E9>() = noKey;
    pauseState_ = 2;
    return;
  }
  // The scancode indexes the character table at D 3654, the same one codeKeys uses.
  if (pauseState_ == 2 && dataByte(static_cast<std::uint16_t>(at<0x3654>() + key)) == 'Y') {
    D<0x2F2A>() = 255;
    restoreDisplay();
    D<0x230F>() = 0;
    D<0x231A>() = static_cast<std::uint8_t>(~D<0x231A>());
    CV<0x3A10>() = 255;
    soundDriver_->setVolume(0);
    D<0x2F29>() = 255;
    soundDriver_->start();
    stopped_ = true;
    pauseState_ = 0;
    return;
  }
  // mainStep counts D 33F0 down once per frame, so this gives 30 frames after a resume.
  D<0x33F0>() = 30;
  D<0x36E9>() = noKey;
  soundDriver_->start();
  restoreDisplay();
  D<0x2F29>() = 255;
  D<0x230F>() = 0;
  pauseState_ = 0;
}

// The dots of the face (dot rows 1 to 16, byte columns 0 to 79, planes 0 and
// 2) are kept as bits from D 33FD on while the pause text covers them.
void Engine::saveDisplay() {
  flasherOff();
  flushLampQueue();
  // Only pixels equal to this lit value set a bit. restoreDisplay writes any other pixel back as
  // the unlit value.
  const std::uint8_t lit = immb<0x4AFA>(1);
  std::uint16_t out = at<0x33FD>();
  std::uint8_t& mask = D<0x33FC>();
  mask = 0x80;
  dataByte(out) = 0;
  for (int plane : {0, 2}) {
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 80; ++column) {
        // The planes are 168 bytes per row, and the base of 168 skips row 0. Two planes of 16 by
        // 80 pixels give 2560 bits, which is 320 bytes, stored with the high bit first.
        if (displayPlanes_[static_cast<std::size_t>(plane)][static_cast<std::size_t>(168 + 168 * row + column)] == lit) {
          dataByte(out) |= mask;
        }
        // Rotating the mask right brings 0x80 back after eight pixels, and then the output moves
        // on to a cleared byte.
        mask = static_cast<std::uint8_t>((mask >> 1) | (mask << 7));
        if (mask == 0x80) {
          out = static_cast<std::uint16_t>(out + 1);
          dataByte(out) = 0;
        }
      }
    }
  }
  // DW 33FA is left one byte past the packed bits, at D 33FD + 320.
  setDW<0x33FA>(out);
  setDW<0x36FC>(at<0x353E>());
  setDW<0x36FE>(354);
  drawQuestion(at<0x353E>(), 354);
  flasherOff();
  flushLampQueue();
}

// Reads the bits in the same plane, row and column order that saveDisplay wrote them in.
void Engine::restoreDisplay() {
  const std::uint8_t lit = immb<0x4AFA>(1);
  const std::uint8_t unlit = immb<0x4B01>(1);
  std::uint16_t in = at<0x33FD>();
  std::uint8_t mask = 0x80;
  for (int plane : {0, 2}) {
    for (int row = 0; row < 16; ++row) {
      for (int column = 0; column < 80; ++column) {
        displayPlanes_[static_cast<std::size_t>(plane)][static_cast<std::size_t>(168 + 168 * row + column)] =
            (dataByte(in) & mask) != 0 ? lit : unlit;
        mask = static_cast<std::uint8_t>((mask >> 1) | (mask << 7));
        if (mask == 0x80) in = static_cast<std::uint16_t>(in + 1);
      }
    }
  }
  setDW<0x33FA>(in);
}

// F1 to F8 pick 1 to 8 players (key - 0x3A). Return adds one player, up to 8. Either key then
// stores the matching F-key code in D 3714 for secondStep, which applies it. D 33E3 must be
// nonzero, and it stays zero until the 61E9 task sets it again.
void Engine::playersKey() {
  const std::uint8_t key = D<0x36E9>();
  const bool inGame = D<0x3713>() != 255;
  if (key >= firstPlayersKey && key <= lastPlayersKey) {
    D<0x36E9>() = noKey;
    if (D<0x33E3>() == 0) return;
    // In a game the player count may not drop below D 371A.
    if (inGame && key - 0x3A < D<0x371A>()) return;
    D<0x33E3>() = 0;
    D<0x3714>() = key;
    D<0x3715>() = key;
    D<0x3717>() = 0;
  } else if (key == returnKey) {
    // Return adds one player.
    D<0x36E9>() = noKey;
    if (D<0x3716>() > 7 || D<0x33E3>() == 0) return;
    // The new count is the current count + 1, or 1 when D 3717 forces a restart. For example, at 2
    // players Return gives 3 and D 3714 = 0x3D, the code for F3.
    if (inGame && (D<0x3717>() == 0 ? D<0x3716>() : 0) + 1 < D<0x371A>()) return;
    if (D<0x3717>() != 0) {
      D<0x3716>() = 0;
      D<0x3717>() = 0;
    }
    D<0x3716>() = static_cast<std::uint8_t>(D<0x3716>() + 1);
    D<0x33E3>() = 0;
    D<0x3714>() = static_cast<std::uint8_t>(D<0x3716>() + 0x3A);
    D<0x3715>() = D<0x3714>();
  }
}

// Typed codes: the characters typed in attract mode are matched against the
// code list at D 373D ({routine word, characters, "$"}, ended by a routine
// word of 255).
void Engine::codeKeys() {
  // A key with no character (table value 0) is left as the pending key.
  const std::uint8_t key = D<0x36E9>();
  if (key == noKey) return;
  const std::uint8_t character = dataByte(static_cast<std::uint16_t>(at<0x3654>() + key));
  if (character == 0) return;
  const std::uint16_t typed = at<0x372F>();
  D<0x3729>() = character;
  D<0x36E9>() = noKey;
  dataByte(static_cast<std::uint16_t>(typed + DW<0x372D>())) = character;
  setDW<0x372D>(static_cast<std::uint16_t>(DW<0x372D>() + 1));
  const auto clearTyped = [&] {
    for (std::uint16_t i = 0; i < 12; ++i) dataByte(static_cast<std::uint16_t>(typed + i)) = ' ';
  };
  // The 13th character clears the buffer, and the typing starts again from empty.
  if (DW<0x372D>() >= 13) {
    setDW<0x372D>(0);
    clearTyped();
    return;
  }
  D<0x372B>() = 0;
  const std::uint16_t list = at<0x373D>();
  const std::uint16_t count = DW<0x372D>();
  std::uint32_t steps = 0;
  std::uint16_t entry = list;
  // checkWalk gets the step counter at each entry and at each character of the walk.
  while (dataWord(entry) != 255) {
    checkWalk(steps, list);
    const std::uint16_t routine = dataWord(entry);
    auto p = static_cast<std::uint16_t>(entry + 2);
    bool differs = false;
    for (std::uint16_t j = 0;; ++j, p = static_cast<std::uint16_t>(p + 1)) {
      checkWalk(steps, list);
      const std::uint8_t c = dataByte(p);
      if (c == '$') break;
      if (differs) continue;
      // The code is longer than what has been typed, so it is marked as still possible but does
      // not match yet.
      if (j >= count) {
        D<0x372B>() = 255;  // the code is still possible
        differs = true;
      } else if (c != dataByte(static_cast<std::uint16_t>(typed + j))) {
        differs = true;
      }
    }
    // A code matches when all its characters equal the first typed ones; any typed characters past
    // it are ignored. For example, typed "AX" against "ABC$" differs at X.
    if (!differs) {
      setDW<0x372D>(0);
      call(routine);
      return;
    }
    entry = static_cast<std::uint16_t>(p + 1);
  }
  // If no code was marked as possible, the buffer restarts with only the last character. So after
  // "AX", the buffer holds "X" with length 1.
  if (D<0x372B>() == 255) return;
  // No code starts so: the typing restarts from the last character.
  setDW<0x372D>(1);
  clearTyped();
  dataByte(typed) = D<0x3729>();
}

// CV 444B makes the two steps take turns. mainStep returns while it is 255 and sets it to 255
// after the physics frame, and secondStep runs only while it is 255 and clears it at its end.
void Engine::mainStep() {
  setDW<0x354B>(static_cast<std::uint16_t>(DW<0x354B>() + 1));
  D<0x354D>() = 255;
  D<0x354E>() = 255;
  if (D<0x2F29>() != 255) return;
  D<0x36F2>() = 255;
  if (D<0x33F0>() != 0) D<0x33F0>() = static_cast<std::uint8_t>(D<0x33F0>() - 1);
  if (D<0x3713>() == 255) {
    attractMainStep();
    return;
  }
  D<0x230E>() = 0;
  if (CV<0x444B>() == 255) return;
  // D 23AA guards the part up to perFrame against re-entry, and secondStep also waits while it is
  // set.
  const std::uint8_t busy = D<0x23AA>();
  D<0x23AA>() = 255;
  if (busy == 255) return;

  D<0x2F0A>() = 0;
  D<0x2F0B>() = 0;
  const std::uint16_t y = DW<0x2EE2>();
  const std::uint16_t viewTop = DW<0x2F02>();
  // Outside the y window, flipper 2 is updated now if the view top is low enough. Otherwise D 2F0B
  // defers it to secondStep. Inside the window, D 2F0A has ballView update it.
  if (y < immw<0x4283>(4) || y > immw<0x428E>(4)) {
    if (viewTop < immw<0x42A1>(1)) {
      updateFlipperFrame(2);
    } else {
      D<0x2F0B>() = 255;
    }
  } else {
    D<0x2F0A>() = 255;
  }
  // D 2F06 remembers the branch taken last frame. The first frame in a branch refreshes the ball
  // view or the flippers, and D 2F07 tells secondStep whether to call ballView.
  if (y < static_cast<std::uint16_t>(viewTop + 103)) {
    if (D<0x2F06>() == 255) {
      updateFlipperFrame(0);
      updateFlipperFrame(1);
      ballSteps();
      D<0x2F07>() = 255;
      if (static_cast<std::uint16_t>(108 + viewTop) < immw<0x4359>(1)) updateFlipperFrame(2);
    } else {
      D<0x2F06>() = 255;
      D<0x2F07>() = 255;
      D<0x2F09>() = 255;
      ballView();
      ballSteps();
    }
  } else {
    if (D<0x2F06>() == 255) {
      D<0x2F06>() = 0;
      updateFlipperFrame(0);
      updateFlipperFrame(1);
    } else {
      D<0x2F09>() = 255;
      ballView();
    }
    ballSteps();
    D<0x2F07>() = 0;
  }

  physics().perFrame();
  D<0x23AA>() = 0;
  // D 23AB guards the rest of the frame; if it is still set, this step ends after handing over to
  // secondStep.
  if (D<0x23AB>() != 0) {
    CV<0x444B>() = 255;
    return;
  }
  CV<0x444B>() = 255;
  D<0x23AB>() = 255;
  call(R<0x2AB1>());

  physics().zonesAndContacts();
  call(R<0x0FCC>());
  if (nudgePending_) {
    nudgePending_ = false;
    // The pending key is saved and written back, so nothing physics().nudge() does to D 36E9
    // changes it.
    const std::uint8_t key = D<0x36E9>();
    physics().nudge();
    D<0x36E9>() = key;
  }
  flasherStep();
  call(DW<0x338C>());
  // The routine in DW 338C runs once, and then the slot falls back to R 69FC.
  setDW<0x338C>(R<0x69FC>());
  runTasks();
  blinkStep();
  call(DW<0x23A7>());
  liveDisplayTick();
  flushLampQueue();
  D<0x23AB>() = 0;
}

// CV 444A skips displayTick when it is re-entered while already running.
void Engine::liveDisplayTick() {
  if (D<0x36F2>() == 0) return;
  const std::uint8_t busy = CV<0x444A>();
  CV<0x444A>() = 255;
  if (busy != 255) {
    displayTick();
    CV<0x444A>() = 0;
  }
}

// Two physics sub-steps per frame; D 23A9 is set during the second, and secondStep returns while
// it is nonzero.
void Engine::ballSteps() {
  physics().ballSteps();
  D<0x23A9>() = 255;
  physics().ballSteps();
  D<0x23A9>() = 0;
}

void Engine::ballView() {
  if (D<0x2F09>() == 255) {
    updateFlipperFrame(0);
    updateFlipperFrame(1);
  }
  if (D<0x2F0A>() == 255) updateFlipperFrame(2);
  ballX_ = static_cast<std::int16_t>(DW<0x2EE0>());
  // DW 2316 is the same offset that scrollStep adds to the view line; it is left out once D 2F2A
  // is 255, which the pause quit sets.
  ballY_ = static_cast<std::int16_t>(DW<0x2EE2>() + (D<0x2F2A>() != 255 ? DW<0x2316>() : 0));
  newBallPosition_ = true;
  ballShown_ = D<0x331A>() != 0;
}

// The flipper records are 60 bytes apart from D 6950, so record 1 is at D 6950 + 60. The word at
// +30 is the frame to show and the word at +44 the last one drawn, and the callback gets both only
// when they differ.
void Engine::updateFlipperFrame(int n) {
  const auto record = static_cast<std::uint16_t>(at<0x6950>() + 60 * n);
  if (n == 2 && dataByte(record) == 0) return;
  const std::uint16_t shown = dataWord(static_cast<std::uint16_t>(record + 30));
  const std::uint16_t drawn = dataWord(static_cast<std::uint16_t>(record + 44));
  setDataWord(static_cast<std::uint16_t>(record + 44), shown);
  flipperFrames_[static_cast<std::size_t>(n)] = shown;
  if (shown != drawn && flipperCallback_) flipperCallback_(record, drawn, shown);
}

void Engine::attractMainStep() {
  timedLampStep();
  flasherStep();
  liveDisplayTick();
  flushLampQueue();
}

void Engine::secondStep() {
  D<0x354D>() = 255;
  D<0x354E>() = 255;
  if (D<0x230E>() != 0 || D<0x2F29>() != 255) return;
  D<0x36F2>() = 255;
  if (D<0x3713>() == 255) {
    attractSecondStep();
    return;
  }
  // secondStep runs only after a complete mainStep, which leaves CV 444B at 255 and D 23A9 at 0.
  if (D<0x23A9>() != 0 || CV<0x444B>() != 255) return;
  scrollStep();
  if (D<0x23AA>() != 0) return;
  D<0x23A9>() = 255;
  if (D<0x2F07>() == 255) {
    D<0x2F09>() = 0;
    ballView();
  }
  if (D<0x2F0B>() == 255) updateFlipperFrame(2);
  const std::uint8_t key = D<0x3714>();
  if (key != 0) {
    // More players during the first ball.
    D<0x3714>() = 0;
    // For F2 (0x3C) this gives D 3716 = 2 and D 1D9B = 0x39.
    D<0x3716>() = static_cast<std::uint8_t>(key - 0x3A);
    D<0x1D9B>() = static_cast<std::uint8_t>(key - 3);
    runSequence(at<0x1AEA>());
    playSound(at<0x0C65>());
    D<0x33E3>() = 0;
    startTask(R<0x61E9>());
  }
  CV<0x444B>() = 0;
  D<0x23A9>() = 0;
}

void Engine::attractSecondStep() {
  // The attract pan up and down the table.
  if (static_cast<std::int16_t>(DW<0x3383>()) >= 369) setDW<0x3718>(0xFFFF);
  if (static_cast<std::int16_t>(DW<0x3383>()) <= 0) setDW<0x3718>(1);
  setDW<0x3383>(static_cast<std::uint16_t>(DW<0x3383>() + DW<0x3718>()));
  scrollStep();
  const std::uint8_t key = D<0x3714>();
  if (key == 0) return;
  D<0x3714>() = 0;
  D<0x3716>() = static_cast<std::uint8_t>(key - 0x3A);
  D<0x1D9B>() = static_cast<std::uint8_t>(key - 3);
  runSequence(at<0x1ADC>());
  playSound(at<0x0C65>());
  // Setting followBall makes scrollStep follow the ball, and clearing D 3713 leaves attract mode.
  setDW<0x3383>(followBall);
  D<0x3713>() = 0;
  gameStartReset();
  call(R<0x000B>());
  call(R<0x0202>());
  call(R<0x0BCA>());
  D<0x33E3>() = 0;
  startTask(R<0x61E9>());
}

void Engine::gameStartReset() {
  // CV 3475 lets tick handle keys, D 33E3 lets a players key be taken, and D 371A = 1 is the
  // lowest player count allowed.
  CV<0x3475>() = 255;
  D<0x372C>() = 0;
  D<0x33DC>() = 1;
  D<0x228F>() = 56;
  D<0x371A>() = 1;
  D<0x2288>() = 56;
  D<0x33E3>() = 255;
  D<0x33F9>() = 255;
  D<0x33F1>() = 0;
  D<0x33F2>() = 255;
}

// DW 2F04 holds the view position in sixteenths of a line, 33 lines past the view top. A fixed
// target sets it directly, for example target 10 gives 688.
void Engine::scrollStep() {
  const auto s16 = [](int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); };
  const std::int16_t target = s16(DW<0x3383>());
  if (target != -1) {
    setDW<0x2F04>(static_cast<std::uint16_t>((target + 33) * 16));
    setDW<0x2F02>(static_cast<std::uint16_t>(target));
    viewLine_ = s16(target + 33);
    return;
  }
  std::int16_t goal = s16(DW<0x3385>());
  // With no goal set, the goal is the ball's y minus 75, clamped to 0 to 369.
  if (goal == -1) goal = static_cast<std::int16_t>(std::clamp<int>(s16(DW<0x2EE2>() - 75), 0, 369));
  std::int16_t position = s16(DW<0x2F04>());
  const std::int16_t step = s16((goal - (position >> 4) + 33) * s16(DW<0x23AC>()));
  position = s16(position + (step >> 2));
  std::int16_t gap = s16(goal + 33 - (position >> 4));
  if (gap < 0) {
    gap = s16(gap + 75);
    if (gap <= 0) position = s16(position + gap * 16);
  } else {
    gap = s16(gap - 115);
    if (gap >= 0) position = s16(position + gap * 16);
  }
  setDW<0x2F04>(static_cast<std::uint16_t>(position));
  viewLine_ = s16(s16(DW<0x2316>()) + (position >> 4));
  setDW<0x2F02>(static_cast<std::uint16_t>(viewLine_ - 33));
}

void Engine::bindGame() {
  // Each bind puts a lambda at a routine address that call, startTask or a code entry reaches.
  bind<0x353B>([this] {
    D<0x3389>() = 0;
    playSong(at<0x0C6C>());
    endTask();
  });
  bind<0x61E9>([this] {
    if (countTo<0x3616>(15)) {
      D<0x33E3>() = 255;  // a players key may be taken again
      endTask();
    }
  });
  // The typed codes' actions: each shows its text sequence; some change the
  // game.
  const auto code = [this](std::uint16_t sequence) {
    // D 372C marks that a code was used, and gameStartReset clears it.
    D<0x372C>() = 255;
    runSequence(sequence);
  };
  bind<0x6B01>([this, code] { code(at<0x439C>()); });
  bind<0x6B0D>([this, code] { code(at<0x43DC>()); });
  bind<0x6B19>([this, code] { code(at<0x43D4>()); });
  bind<0x6B25>([this, code] { code(at<0x43C4>()); });
  bind<0x6B31>([this, code] { code(at<0x43CC>()); });
  bind<0x6B3D>([this, code] { code(at<0x43A4>()); });
  bind<0x6B49>([this, code] {
    D<0x372A>() = 255;  // the cheat flag
    code(at<0x43E4>());
  });
  bind<0x6B5A>([this, code] { code(at<0x43AC>()); });
  bind<0x6B66>([this, code] { code(at<0x43B4>()); });
  bind<0x6B72>([this, code] { code(at<0x43BC>()); });
  bind<0x6B7E>([this, code] {
    code(at<0x43EC>());
    D<0x2F28>() |= 4;  // slow ball
  });
  bind<0x6B8F>([this, code] {
    code(at<0x43F4>());
    D<0x33DD>() = 5;  // five balls
  });
  bind<0x6BA0>([this, code] {
    code(at<0x43FC>());
    D<0x2F28>() &= static_cast<std::uint8_t>(~4);
    D<0x372A>() = 0;
    D<0x33DD>() = 3;
  });
}

// The table holds 4-byte entries, and delta is added to the second word of each.
void Engine::adjustSlope(int delta) {
  const std::uint16_t table = immw<0x30E9>(1);
  const std::uint16_t entries = immw<0x30F9>(1);
  for (std::uint16_t i = 0; i < entries; ++i) {
    const auto word = static_cast<std::uint16_t>(table + 4 * i + 2);
    setDataWord(word, static_cast<std::uint16_t>(dataWord(word) + delta));
  }
}

void Engine::setAngle(int angle) {
  const int b = std::clamp(angle, 0, 2);
  // The slope moves by 3 for each angle step from the current one, so 0 to 2 adds 6, and the same
  // angle twice adds nothing.
  adjustSlope((b - angle_) * 3);
  angle_ = b;
  D<0x362F>() = b == 0 ? 1 : 0;
  const auto strength = [b](std::uint16_t base) {
    const auto v = static_cast<std::int16_t>(base);
    // At angle 2 the signed base is scaled by 5/4, so 400 gives 500. Starting from baseStrengths_
    // keeps repeated calls from compounding.
    return static_cast<std::uint16_t>(b == 2 ? v * 5 / 4 : v);
  };
  setDW<0x68A2>(strength(baseStrengths_[0]));
  setDW<0x68A4>(strength(baseStrengths_[1]));
}

void Engine::setScrolling(int rate) {
  D<0x3630>() = static_cast<std::uint8_t>(rate);
  // A rate of 0 or less gives the fastest follow of 20, 1 gives 11, and any higher rate gives 9.
  setDW<0x23AC>(rate <= 0 ? 20 : rate == 1 ? 11 : 9);
}

}  // namespace lumen
