/*
 * Moves the view over a table 576 rows tall, keeping a fine position in sixteenths of a row
 * alongside the whole row. `update` works by pause state. While asking, it does nothing. While
 * paused, the arrow keys move the view. While no game is on, the view pans back and forth.
 * Otherwise it eases toward the ball or the table's request, and then the table's scroll word,
 * when it is not -1, sets the row. `startAt` must place the view first, and `reaim` jumps at once
 * after a mode change.
 */
#include "render/table_scroll.h"

#include <algorithm>
#include <utility>

namespace lumen {

namespace {
constexpr std::int32_t tableRows = 576;
// Arithmetic shifts of signed 16-bit values, as the game computed them.
std::int16_t shiftDown(std::int32_t value, int bits) { return static_cast<std::int16_t>(static_cast<std::int16_t>(value) >> bits); }
}  // namespace

std::int32_t TableScroll::maxScroll(ScreenMode mode) { return tableRows - tableViewRows(mode); }

std::int32_t TableScroll::lead(ScreenMode mode) {
  if (mode == ScreenMode::normal) return 75;
  return mode == ScreenMode::high ? 130 : 0;
}

std::int32_t TableScroll::easing(int scrolling) {
  if (scrolling == 0) return 20;
  return scrolling == 1 ? 11 : 9;
}

void TableScroll::startAt(ScreenMode mode, std::uint16_t viewRow, std::uint16_t viewFine) {
  // 0xffff means no saved position: the view starts at the lowest scroll, with fine at 16 times
  // the row so both agree.
  if (viewRow == 0xffff) {
    row_ = static_cast<std::uint16_t>(std::max(0, maxScroll(mode)));
    fine_ = static_cast<std::int16_t>(row_ * 16);
  } else {
    row_ = viewRow;
    fine_ = static_cast<std::int16_t>(viewFine);
  }
}

void TableScroll::setRow(std::int32_t row, std::int32_t max) {
  // The upper bound is floored at 0 because std::clamp needs low <= high; a mode that shows the
  // whole table pins the row at 0.
  row_ = static_cast<std::uint16_t>(std::clamp(row, 0, std::max(0, max)));
  fine_ = static_cast<std::int16_t>(row_ * 16);
}

void TableScroll::update(const Inputs& in, std::int16_t scrollWord, Run run, ScreenMode mode, int scrolling) {
  const std::int32_t max = maxScroll(mode);
  switch (run) {
    case Run::asking:
      return;
    case Run::paused:
      // Moves only while exactly one arrow key is held, 4 rows a frame: up held at row 100 gives
      // 96.
      if (max > 0 && up_ != down_) setRow(row_ + (up_ ? -4 : 4), max);
      return;
    case Run::running:
      break;
  }
  if (in.noGame) {
    // The pan bounces: row 0 turns it downward and the last row turns it upward. Clearing `held_`
    // makes the next scroll word start fresh.
    if (row_ == 0) panDown_ = true;
    if (row_ >= max) panDown_ = false;
    setRow(max > 0 ? row_ + (panDown_ ? 1 : -1) : 0, max);
    held_ = false;
    lastWord_ = scrollWord;
    return;
  }
  followBall(in, mode, scrolling);
  const std::int16_t previous = std::exchange(lastWord_, scrollWord);
  // A word of -1 means the table is not steering, so followBall goes back to the ball on the next
  // frame.
  if (scrollWord == -1) {
    held_ = false;
    return;
  }
  // On the first frame of a word, the target is the row shifted by the word's distance from the
  // table's own scroll; after that it follows the word's change. Example: row 100, tableScroll 90,
  // word 95 gives 105; a next word of 97 gives 107.
  const std::int32_t target =
      previous != -1 && held_ ? scrollWord - previous + heldTarget_ : row_ - in.tableScroll + scrollWord;
  heldTarget_ = target;
  held_ = true;
  setRow(target, max);
}

void TableScroll::followBall(const Inputs& in, ScreenMode mode, int scrolling) {
  const std::int32_t max = maxScroll(mode);
  if (max <= 0) {
    row_ = 0;
    return;
  }
  const std::int32_t c = lead(mode);
  std::int16_t aim = 0;
  if (held_) {
    aim = static_cast<std::int16_t>(std::clamp(heldTarget_, 0, max));
  } else if (in.request == -1) {
    aim = static_cast<std::int16_t>(std::clamp(in.ballY - c, 0, max));
  } else if (in.request == 270) {
    aim = mode == ScreenMode::high ? 220 : 270;
  } else if (in.request >= 369) {
    aim = static_cast<std::int16_t>(max);
  } else {
    aim = static_cast<std::int16_t>(std::clamp<std::int32_t>(in.request, 0, max));
  }
  std::int16_t f = fine_;
  // Closes easing/4 of the gap in sixteenths: fine 1600 (row 100), aim 200, hard setting 20:
  // 20*100 = 2000, shifted down 2 gives 500, so fine 2100 and row 131.
  f = static_cast<std::int16_t>(f + shiftDown(easing(scrolling) * static_cast<std::int16_t>(aim - shiftDown(f, 4)), 2));
  const auto gap = static_cast<std::int16_t>(aim - shiftDown(f, 4));
  // Then the aim is forced into a band from lead rows above the view's top to lead+40 below it. In
  // normal mode, with lead 75, a gap of 200 after easing moves the row 85 further, leaving a gap
  // of 115.
  if (gap <= -c) {
    f = static_cast<std::int16_t>(f + (gap + c) * 16);
  } else if (gap >= c + 40) {
    f = static_cast<std::int16_t>(f + (gap - c - 40) * 16);
  }
  fine_ = f;
  const std::int16_t row = shiftDown(f, 4);
  // A negative fine position shows row 0 while fine keeps its value.
  row_ = static_cast<std::uint16_t>(row < 0 ? 0 : row);
}

void TableScroll::reaim(std::int16_t ballY, ScreenMode mode) {
  // No easing here; the row goes straight to the held target while the table steers.
  setRow(held_ ? heldTarget_ : ballY - lead(mode), maxScroll(mode));
}

}  // namespace lumen
