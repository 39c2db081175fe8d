#pragma once
// A player for a demo table's playfield in the tests: the keys of a game
// decided frame by frame from where the ball is, the same every time for a
// seed. What differs from table to table (where the ball waits for the
// plunger, where each flipper reaches) is the player's field.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "replay/key_script.h"
#include "replay/recording.h"

namespace lumen::test {

// Where a playfield's shooter lane and flippers are, in the ball's corner
// position.
struct PlayerField {
  int shooterX, shooterY;  // the ball at or beyond both waits for the plunger
  int leftX0, leftX1, rightX0, rightX1;  // the columns each flipper answers
  int reachY, reachSpread, lowestY;  // a flipper rises when the ball falls to reachY + a draw below spread, down to lowestY
};

constexpr PlayerField quizNightField{292, 520, 60, 140, 145, 230, 440, 40, 500};

// Presses keys as a player would: F1, the plunger when the ball has waited
// in the shooter lane, a flipper when the ball falls toward it.
class DemoPlayer {
 public:
  DemoPlayer(unsigned seed, const PlayerField& field) : field_(field), random_(seed) {}

  std::vector<RecordingEvent> keys(std::uint32_t frame, Engine& e) {
    std::vector<RecordingEvent> now;
    const auto press = [&](const char* what) { now.push_back(parseKeyScript(std::to_string(frame) + " " + what + "\n").front()); };
    const int x = static_cast<std::int16_t>(e.DW<0x2EE0>()), y = static_cast<std::int16_t>(e.DW<0x2EE2>());
    const int vy = static_cast<std::int16_t>(e.DW<0x2EEE>());
    if (frame == 10) press("down f1");
    if (frame == 12) press("up f1");
    waiting_ = e.D<0x2F2A>() != 255 && x >= field_.shooterX && y >= field_.shooterY && std::abs(vy) < 200 ? waiting_ + 1 : 0;
    const auto now32 = static_cast<int>(frame);
    if (frame > 40 && plunger_ < 0 && waiting_ > 20) {
      plunger_ = now32 + 10 + draw(40);
      press("down plunger");
    } else if (now32 == plunger_) {
      press("up plunger");
      plunger_ = -1;
    }
    const int reach = field_.reachY + draw(static_cast<unsigned>(field_.reachSpread));
    const bool falling = vy > 0 && y >= reach && y <= field_.lowestY;
    flipper(left_, falling && x >= field_.leftX0 && x <= field_.leftX1, now32, "left", press);
    flipper(right_, falling && x >= field_.rightX0 && x <= field_.rightX1, now32, "right", press);
    return now;
  }

 private:
  int draw(unsigned n) { return static_cast<int>(random_() % n); }
  template <class Press>
  void flipper(int& until, bool ballComing, int frame, const std::string& side, Press& press) {
    if (until < 0 && ballComing && draw(3) != 0) {
      until = frame + 8 + draw(12);
      press(("down " + side).c_str());
    } else if (frame == until) {
      press(("up " + side).c_str());
      until = -1;
    }
  }

  PlayerField field_;
  std::mt19937 random_;
  int waiting_ = 0, plunger_ = -1, left_ = -1, right_ = -1;
};

}  // namespace lumen::test
