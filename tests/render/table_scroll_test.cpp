/*
 * Checks how TableScroll picks the first table row shown in each frame: the rows each screen mode
 * can scroll, easing toward a requested row, the bounds on that aim, a jump when the ball is far
 * down, panning and arrow keys with no game, and following the table's own scroll word. The
 * helpers build a scroll already at a row and the inputs of a frame in a running game. In most
 * cases a request of -1 leaves the ball position or the scroll word to steer.
 */
#include "render/table_scroll.h"

#include <gtest/gtest.h>

namespace lumen {
namespace {

constexpr TableScroll::Run running = TableScroll::Run::running;

TableScroll at(std::uint16_t row) {
  TableScroll scroll;
  // The second argument is the fine position in sixteenths of a row, so at(6) starts at fine 96,
  // which is exactly row 6.
  scroll.startAt(ScreenMode::normal, row, static_cast<std::uint16_t>(row * 16));
  return scroll;
}

TableScroll::Inputs inGame(std::int16_t request, std::int16_t ballY = 0) {
  return {.noGame = false, .ballY = ballY, .request = request, .tableScroll = 0};
}

TEST(TableScroll, RowsBeyondTheViewByMode) {
  EXPECT_EQ(TableScroll::maxScroll(ScreenMode::normal), 369);
  EXPECT_EQ(TableScroll::maxScroll(ScreenMode::high), 259);
  // Full and tall show the whole table, so they leave no rows to scroll.
  EXPECT_LE(TableScroll::maxScroll(ScreenMode::full), 0);
  EXPECT_LE(TableScroll::maxScroll(ScreenMode::tall), 0);
  TableScroll scroll;
  // A start row past the end is held at the mode's limit, here 259 for high.
  scroll.startAt(ScreenMode::high, 0xffff, 0);
  EXPECT_EQ(scroll.row(), 259);  // a new table shows its bottom
}

TEST(TableScroll, EasesAShareOfTheDistanceEachFrame) {
  // 20/64, 11/64 and 9/64 of 100 rows, in sixteenths of a row.
  const struct {
    int scrolling;
    std::int16_t fine;
    std::uint16_t row;
  } cases[] = {{0, 500, 31}, {1, 275, 17}, {2, 225, 14}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.scrolling);
    TableScroll scroll = at(0);
    scroll.update(inGame(100), -1, running, ScreenMode::normal, c.scrolling);
    EXPECT_EQ(scroll.fine(), c.fine);
    EXPECT_EQ(scroll.row(), c.row);
  }
}

TEST(TableScroll, ScrollRequestsAimByMode) {
  const struct {
    ScreenMode mode;
    std::int16_t request;
    std::uint16_t aim;
  } cases[] = {{ScreenMode::high, 270, 220}, {ScreenMode::normal, 270, 270}, {ScreenMode::high, 400, 259},
               {ScreenMode::normal, 369, 369}, {ScreenMode::normal, 30, 30}, {ScreenMode::full, 270, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.request);
    TableScroll scroll;
    scroll.startAt(c.mode, 0, 0);
    // 120 eased frames are enough for each case to settle on its aim.
    for (int frame = 0; frame < 120; ++frame) scroll.update(inGame(c.request), -1, running, c.mode, 0);
    EXPECT_EQ(scroll.row(), c.aim);
  }
}

TEST(TableScroll, TheAimNeverFallsFarBelowTheView) {
  // The ball far down: the view jumps so that the aim is 75 + 40 rows below its top.
  TableScroll scroll = at(0);
  scroll.update(inGame(-1, 500), -1, running, ScreenMode::normal, 0);
  // The expected row is the normal-mode bottom of 369 less 115, which is 254.
  EXPECT_EQ(scroll.row(), 369 - 115);
}

TEST(TableScroll, PansWithoutAGameAndMovesByArrowsWhilePaused) {
  TableScroll scroll = at(0);
  const TableScroll::Inputs attract{};
  scroll.update(attract, -1, running, ScreenMode::normal, 0);
  // With no game the view pans one row in a frame.
  EXPECT_EQ(scroll.row(), 1);
  scroll.setUpKey(true);
  scroll.update(attract, -1, TableScroll::Run::paused, ScreenMode::normal, 0);
  EXPECT_EQ(scroll.row(), 0);
  scroll.setDownKey(true);  // both held: no move
  scroll.update(attract, -1, TableScroll::Run::paused, ScreenMode::normal, 0);
  EXPECT_EQ(scroll.row(), 0);
  scroll.setUpKey(false);
  scroll.update(attract, -1, TableScroll::Run::paused, ScreenMode::normal, 0);
  // The down arrow alone moves four rows in one paused frame.
  EXPECT_EQ(scroll.row(), 4);
}

TEST(TableScroll, FollowsTheTablesScrollWord) {
  TableScroll scroll = at(100);
  // The second argument is the scroll word. Between the two frames it grows by 10, and the row
  // follows by the same 10.
  scroll.update(inGame(-1, 200), 50, running, ScreenMode::normal, 0);  // held at row - own scroll + word
  const std::uint16_t held = scroll.row();
  scroll.update(inGame(-1, 200), 60, running, ScreenMode::normal, 0);
  EXPECT_EQ(scroll.row(), held + 10);
}

}  // namespace
}  // namespace lumen
