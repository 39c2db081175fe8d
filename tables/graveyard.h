#pragma once
// Graveyard, table 4: its per-player state, its own match (a digit that
// counts down with slowing steps), the routines its lanes, targets, holes
// and ramps call, the tasks that time its lamps and awards, and the steps
// of its own sequences. Every offset here is Graveyard's own; the shared
// layers reach Carnival's offsets through the offset maps.
#include <cstdint>
#include <memory>
#include <span>

#include "tables/flow.h"
#include "tables/scoring.h"

namespace lumen {

class Graveyard : public Flow {
 public:
  // The bytes of TABLE4.PRG; `maps` as for Program.
  explicit Graveyard(std::span<const std::uint8_t> file, std::shared_ptr<const OffsetMaps> maps = nullptr);
  ~Graveyard() override;

  void savePlayer(std::uint16_t offset) override;
  void restorePlayer() override;
  void resetTable() override;
  bool hasExtraBall() override;
  bool clearsScoreAtGameOver() override;
  void gameOverLamps() override;
  void awardMatch() override;
  bool restoresOnPlayerChange() override;
  void newBallLamps() override;
  void ballStartSound() override;
  void ballNumberShown() override;
  void playerNumberShown() override;
  bool nameEntryRefresh() override;
  void extraBall() override;

  // The nine targets of the bank (record family A).
  struct BankTarget {
    std::uint16_t routine, hit, lamp, timer, counter, group;
  };
  // The three skill lanes (record family B) and the three upper targets
  // (record family C): the lamp, its timer task and the timer's counter.
  struct TimedLamp {
    std::uint16_t routine, lamp, timer, counter;
  };

 private:
  void bindMatch();
  void bindRules();
  void bindBank();
  void bindLanes();
  void bindHoles();
  void bindSteps();
  void bindConstructorRoutines();

  std::uint8_t& d(std::uint16_t x) { return dataByte(x); }
  std::uint16_t dw(std::uint16_t x) const { return dataWord(x); }
  void setDw(std::uint16_t x, std::uint16_t v) { setDataWord(x, v); }
  bool lit(std::uint16_t lamp) { return d(static_cast<std::uint16_t>(0x3B6D + lamp)) == 255; }
  bool tilted() { return d(0x279C) == 255; }
  // A mode runs while D 38FA is 255 (the steps 077A and 075F set and clear
  // it); D 126F and D 1270 only say which jackpot grows.
  bool modeRuns() { return d(0x38FA) == 255; }
  void add(std::uint16_t to, std::uint16_t from) { addScore(*this, to, from); }
  void copy(std::uint16_t to, std::uint16_t from) { copyDigits(*this, to, from); }
  bool record(std::uint16_t at) { return scoreRecord(*this, at); }

  // Lamp operations.
  void blinkPhaseB(std::uint16_t lamp, std::uint8_t halfPeriod) { blinkLamp(lamp, d(0x021F), halfPeriod); }
  // The mask patch from picture record r, frame k, into the mask at
  // paragraph p.
  void picture(std::uint16_t paragraph, std::uint16_t recordAt, std::uint16_t k);
  // The shared operations of the rules.
  void scoreAmount(std::uint16_t amount);
  void bonusUnits(std::uint16_t amount);
  // A lane or target lights its lamp's state with its sound and amounts.
  void lampHit(std::uint16_t amount, std::uint16_t units, std::uint16_t lamp);
  void collect(std::uint16_t flag, std::uint16_t lamp, std::uint16_t scoreRecord);
  // D 024A counts the score records of a hole visit that started their
  // sequence.
  void counted(bool started);
  // A lamp timer's step: the lamp stops blinking at once while its group is
  // done, else it stays lit once the counter reaches `frames`. True when
  // the task has done its work.
  bool settleLamp(std::uint16_t done, std::uint16_t lamp, std::uint16_t counter, std::uint16_t frames);
  void modeOneGrowth();
  void modeTwoGrowth();
  void holeLampOn();
  void kickOut(std::uint16_t x, std::uint16_t y, std::uint16_t vx, std::uint16_t vy);
  void upperKickOut();
  bool holeAwardCheck();
  void holeAward(std::uint16_t flag, std::uint16_t lamp, std::uint16_t scoreRecord);
  void threeDigits(std::uint16_t value, std::uint16_t at);
  void drawBigPicture(std::uint16_t k);
  void redraw(std::uint16_t lamp);
  std::uint16_t scoopStep() { return static_cast<std::uint16_t>(0x0305 + 7 * d(0x020C)); }

  // Graveyard's match.
  void matchStart();
  void matchStep();

  // The rules with more to them.
  void perFrame();
  void drain();
  void rotation();
  void bankTarget(const BankTarget& target);
  void lane(const TimedLamp& lane);
  void laneGroupComplete();
  void upperTarget(const TimedLamp& target);
  void upperHole();
  void rightHole();
  void lockCollection(std::uint16_t flag, std::uint16_t lamp);
  void leftHole();
  void ramp();
  void timedShot();
};

}  // namespace lumen
