#pragma once
// A player for Quiz Night's demo playfield in the tests: the keys of a game
// decided frame by frame from where the ball is, the same every time for a
// seed.
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "engine/engine.h"
#include "replay/key_script.h"
#include "replay/recording.h"

namespace lumen::test {

// Presses keys as a player would: F1, the plunger when the ball has waited
// in the shooter lane, a flipper when the ball falls toward it.
class QuizNightPlayer {
 public:
  explicit QuizNightPlayer(unsigned seed) : random_(seed) {}

  std::vector<RecordingEvent> keys(std::uint32_t frame, Engine& e) {
    std::vector<RecordingEvent> now;
    const auto press = [&](const char* what) { now.push_back(parseKeyScript(std::to_string(frame) + " " + what + "\n").front()); };
    const int x = static_cast<std::int16_t>(e.DW<0x2EE0>()), y = static_cast<std::int16_t>(e.DW<0x2EE2>());
    const int vy = static_cast<std::int16_t>(e.DW<0x2EEE>());
    if (frame == 10) press("down f1");
    if (frame == 12) press("up f1");
    waiting_ = e.D<0x2F2A>() != 255 && x >= 292 && y >= 520 && std::abs(vy) < 200 ? waiting_ + 1 : 0;
    const auto now32 = static_cast<int>(frame);
    if (frame > 40 && plunger_ < 0 && waiting_ > 20) {
      plunger_ = now32 + 10 + draw(40);
      press("down plunger");
    } else if (now32 == plunger_) {
      press("up plunger");
      plunger_ = -1;
    }
    const int reach = 440 + draw(40);
    flipper(left_, vy > 0 && x >= 60 && x <= 140 && y >= reach && y <= 500, now32, "left", press);
    flipper(right_, vy > 0 && x >= 145 && x <= 230 && y >= reach && y <= 500, now32, "right", press);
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

  std::mt19937 random_;
  int waiting_ = 0, plunger_ = -1, left_ = -1, right_ = -1;
};

}  // namespace lumen::test
