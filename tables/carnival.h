#pragma once
// Carnival, table 1: its per-player state, the routines its playfield, holes
// and targets call, the tasks that time its lamps and awards, and the steps
// of its own sequences. Carnival's offsets are the reference ones, so its
// routines name the table's variables directly.
#include <cstdint>
#include <functional>
#include <span>

#include "tables/flow.h"
#include "tables/scoring.h"

namespace lumen {

class Carnival : public Flow {
 public:
  // The bytes of TABLE1.PRG.
  explicit Carnival(std::span<const std::uint8_t> file);
  ~Carnival() override;

  void savePlayer(std::uint16_t offset) override;
  void restorePlayer() override;
  void resetTable() override;

 // The three targets of the bank (record family A).
  struct Target {
    std::uint16_t hit, stateByte, downFlag, lamp, lowerTask, lowerCounter, downPatch, at, width, blinkLamp,
        blinkCounter, blinkTask, raisedPatch;
  };
  // The four roll-over lanes (record family B).
  struct Lane {
    std::uint16_t rollOver, stateByte, lamp, blinkOffTask, counter;
  };

 private:

  void bindConstructorRoutines();
  void bindRules();
  void bindTargetsAndLanes();
  void bindHoles();
  void bindSteps();

  std::uint8_t& d(std::uint16_t x) { return dataByte(x); }
  std::uint16_t dw(std::uint16_t x) const { return dataWord(x); }
  void setDw(std::uint16_t x, std::uint16_t v) { setDataWord(x, v); }
  bool modeRuns() { return d(0x33E2) == 255; }
  bool tilted() { return d(0x2311) == 255; }
  void add(std::uint16_t to, std::uint16_t from);
  void copyDigits(std::uint16_t to, std::uint16_t from) { lumen::copyDigits(*this, to, from); }
  void clearDigits(std::uint16_t at) { lumen::clearDigits(*this, at); }
  bool record(std::uint16_t at);
  void raiseTargets();
  std::uint16_t wallMask() const { return segment(0x3B74); }
  std::uint16_t rampsMask() const { return segment(0x46B4); }
  static std::uint8_t phase(std::uint8_t counter, std::uint8_t shift, std::uint8_t limit);

  // The table's shared operations.
  void returnBall();
  void restoreView();
  void capture();
  void bonusUnits(std::uint16_t amount);
  void growAwardValue();
  void modeAAccumulates();
  void modeBAccumulates();
  void startMode(bool modeA);
  void modeBOrLater(bool now);
  void specialsCheck();
  void special(std::uint16_t lamp, std::uint16_t scoreRecord);
  void lamp11Done();
  void awardFailed();
  void scored();
  bool lampChain();
  void randomAward();
  void targetScore();
  bool laneScore();
  void chainAward();

  // The rules with more to them.
  void perFrame();
  void drain();
  void laneRotation();
  void countdownTick();
  void targetHit(const Target& target);
  void bankComplete();
  void lanesComplete();
  void loopOneWay();
  void loopOtherWay();
  void collectLoopAwards();
  void ramp();
  void awardHole();
  void holdTask();
  void centreHole();
  void upperHole();
  void shotAward(bool straight, std::uint16_t accumulator, std::uint16_t scoreRecord, std::uint16_t lamp,
                 std::uint16_t specialRecord);
  void ladderShot();
  void countShot();
};

}  // namespace lumen
