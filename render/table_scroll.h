#pragma once
// The scrolling of the tall table behind a short screen: the view follows
// the ball with an easing that depends on the scrolling setting, pans while
// no game is on, follows the table program's own scroll word, and moves by
// the arrow keys while the game is paused.
#include <cstdint>

#include "render/screen_modes.h"

namespace lumen {

class TableScroll {
 public:
  // What the table showed before its frame ran.
  struct Inputs {
    bool noGame = true;
    std::int16_t ballY = 0;       // 525 while the ball is draining
    std::int16_t request = 0;     // the table's scroll request
    std::int16_t tableScroll = 0; // the table's own scroll
  };
  // The engine's pause state: running, paused, or asking whether to quit.
  enum class Run { running, paused, asking };

  // The rows of the table beyond the view: negative or 0 when it all shows.
  static std::int32_t maxScroll(ScreenMode mode);
  // The rows the aim may lie above the view's top (and 40 more below).
  static std::int32_t lead(ScreenMode mode);
  // The share of the distance (in 64ths) closed each frame: hard, medium, soft.
  static std::int32_t easing(int scrolling);

  // The view starts at the bottom of the table, or where a recording left it.
  void startAt(ScreenMode mode, std::uint16_t viewRow, std::uint16_t viewFine);
  // After the table's frame: `scrollWord` is the table's scroll word.
  void update(const Inputs& in, std::int16_t scrollWord, Run run, ScreenMode mode, int scrolling);
  // The aim at once after a change of screen mode (to `mode`).
  void reaim(std::int16_t ballY, ScreenMode mode);
  void setUpKey(bool held) { up_ = held; }
  void setDownKey(bool held) { down_ = held; }

  std::uint16_t row() const { return row_; }
  std::int16_t fine() const { return fine_; }

 private:
  void followBall(const Inputs& in, ScreenMode mode, int scrolling);
  void setRow(std::int32_t row, std::int32_t max);

  std::int16_t fine_ = 0;
  std::uint16_t row_ = 0;
  std::int32_t heldTarget_ = 0;
  bool held_ = false;
  bool panDown_ = false;
  bool up_ = false;
  bool down_ = false;
  std::int16_t lastWord_ = -1;
};

}  // namespace lumen
