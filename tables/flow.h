#pragma once
// The game flow every table shares: starting a game, players, serving and
// losing balls, the end-of-ball bonus count, passing the turn, extra balls,
// the score roll-call, high-score name entry, the match and the return to
// attract mode. Its routines are bound to the table program's offsets and
// keep their state in the table's own variables; the table's sequences and
// tasks reach them by offset. Each table class derives from Flow, supplies
// its per-player state and may replace the operations below.
#include <array>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <span>
#include <string>
#include <utility>

#include "data/settings.h"
#include "engine/engine.h"

namespace lumen {

class Flow : public Engine {
 public:
  // Tables 2 to 4 translate Carnival's offsets through `maps`, the built-in
  // maps when none are given.
  Flow(std::span<const std::uint8_t> file, int tableIndex, std::shared_ptr<const OffsetMaps> maps = nullptr);
  ~Flow() override;

  // Stores the table's per-player state into the record at `offset` bytes
  // from the first player's (the record size times the player number - 1).
  virtual void savePlayer(std::uint16_t offset) = 0;
  // Loads the current player's record into the table's variables.
  virtual void restorePlayer() = 0;
  // The table's rule variables as a new ball finds them.
  virtual void resetTable() = 0;
  virtual bool hasExtraBall();
  // The frames between two digits of the match draw.
  virtual void matchStepDelay();
  // The number of digits the match draw shows.
  virtual std::uint16_t matchLength();
  virtual bool clearsScoreAtGameOver();
  virtual void gameOverLamps();
  virtual std::uint8_t nextMatchDigit(std::uint8_t digit);
  virtual void awardMatch();
  virtual bool restoresOnPlayerChange();
  virtual void newBallLamps();
  virtual void ballStartSound();
  virtual void ballNumberShown();
  virtual void playerNumberShown();
  virtual bool nameEntryRefresh();
  virtual void extraBall();

  // Lamps. Reset lamps: every lamp unlit, straight into the palette (only
  // once the table has started).
  void resetLamps();
  // Every lamp shown unlit, their states kept (only once the table has
  // started).
  void darkenLamps();
  // Lamp n stops blinking and goes off, or on; or blinks anew from 0 every
  // half-period.
  void stopOff(std::uint16_t lamp);
  void stopOn(std::uint16_t lamp);
  void stopBlink(std::uint16_t lamp, std::uint8_t halfPeriod);
  // A group of lamps as the game's lamp lists treat it: every lamp of the
  // group stops blinking before any of them takes its next state (goes off,
  // shows unlit, blinks anew), so the freed blink entries are taken in the
  // group's order.
  template <class Then>
  void stopGroup(std::initializer_list<std::uint16_t> lamps, Then then) {
    for (const std::uint16_t lamp : lamps) stopBlinking(lamp);
    for (const std::uint16_t lamp : lamps) then(lamp);
  }
  void stopGroupOff(std::initializer_list<std::uint16_t> lamps) {
    stopGroup(lamps, [this](std::uint16_t lamp) { lampOff(lamp); });
  }
  void stopGroupBlink(std::initializer_list<std::uint16_t> lamps, std::uint8_t halfPeriod) {
    stopGroup(lamps, [this, halfPeriod](std::uint16_t lamp) { blinkLamp(lamp, 0, halfPeriod); });
  }
  bool lampLit(std::uint16_t lamp) { return dataByte(static_cast<std::uint16_t>(at<0x3591>() + lamp)) == 255; }
  // Font m, with the glyph clipping cleared for fonts 0 and 3.
  void font(int m);
  // Patches `rows` rows of `width` bytes from the data segment (`stride`
  // bytes a row) into a collision mask (40 bytes a row) at a relocated
  // segment value, telling onImageWrite of each byte.
  void patchMask(std::uint16_t segment, std::uint16_t at, std::uint16_t source, std::uint16_t width,
                 std::uint16_t rows, std::uint16_t stride);

  // What a runner or the table screen reads of a game.
  bool inGame();  // a game runs (not attract mode)
  int playerCount();
  int currentPlayer();
  int ballNumber();
  // A player's score (1-based; the current player's live score while a
  // game runs) as decimal digits without leading zeros.
  std::string scoreText(int player);
  // The four high-score entries of the table's own list, best first.
  HighScoreBytes highScores();

  std::uint16_t recordSize() { return immw<0x05D4>(1); }

 protected:
  // Starts a task from a sequence instruction, which keeps its place in the
  // sequence (starting a task moves the script pointer).
  void startTaskInSequence(std::uint16_t routine);
  // The sequence step that goes to arg 2 when the 12-digit number at arg 1
  // is 0, else past both arguments, and runs the step found there.
  void branchWhenZero();
  // Binds at the table's own offset a task that counts DW `counter` to
  // `frames`, then does its work and ends.
  void bindTimed(std::uint16_t routine, std::uint16_t counter, std::uint16_t frames, std::function<void()> work);
  // Binds at the table's own offset a sequence step that waits one frame,
  // does its work and moves on `skip` bytes (four for a wrapped step).
  void bindWaiting(std::uint16_t routine, std::uint16_t skip, std::function<void()> work);
  void bindWrapped(std::uint16_t routine, std::function<void()> work) { bindWaiting(routine, 4, std::move(work)); }
  // The new ball: per-ball reset, lamps, the table's state, the serve.
  void newBall();
  void serve();

 private:
  void bindFlow();
  void bonusCount();
  void restoreHeldBonus();
  void saveCurrentPlayer();
  void nextPlayer();
  void gameOver();
  void rollCallNext();
  void highScoreCheck();
  void openHighScore();
  void nameEntry();
  void matchSetUp();
  void matchDraw();
  void awardMatches();
  void afterMatchAward();
  std::uint16_t playerScore(int index);
  std::string digitsText(std::uint16_t digits);
};

// The table's high-score entries as the settings files keep them and as the
// table's start takes them.
Engine::HighScoreBytes highScoreBytes(const TableHighScores& scores);
TableHighScores highScoreEntries(const Engine::HighScoreBytes& bytes);

}  // namespace lumen
