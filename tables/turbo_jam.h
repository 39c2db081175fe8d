#pragma once
// Turbo Jam, table 2: its per-player state, its match constants, the
// routines its zones, targets and holes call, the tasks that time its lamps
// and kick the ball out, and the steps of its own sequences. Its rules turn
// on laps (a pair of zones counted with a lap value, a lap record and
// three-digit numbers in the display texts), two banks of three targets,
// three timed targets, four stage lamps feeding a six-lamp and a ten-lamp
// ladder, and a bonus multiplier. Every offset here is Turbo Jam's own; the
// shared layers reach Carnival's offsets through the offset maps.
#include <array>
#include <cstdint>
#include <memory>
#include <span>

#include "tables/flow.h"
#include "tables/scoring.h"

namespace lumen {

class TurboJam : public Flow {
 public:
  // The bytes of TABLE2.PRG; `maps` as for Program.
  explicit TurboJam(std::span<const std::uint8_t> file, std::shared_ptr<const OffsetMaps> maps = nullptr);
  ~TurboJam() override;

  void savePlayer(std::uint16_t offset) override;
  void restorePlayer() override;
  void resetTable() override;
  bool hasExtraBall() override;
  void matchStepDelay() override;
  std::uint16_t matchLength() override;
  void gameOverLamps() override;
  std::uint8_t nextMatchDigit(std::uint8_t digit) override;
  void awardMatch() override;
  bool restoresOnPlayerChange() override;
  void ballNumberShown() override;
  void playerNumberShown() override;
  bool nameEntryRefresh() override;
  void extraBall() override;

  // The frames task 19D1 holds the ball before the kick-out (set by the
  // release hole).
  std::uint16_t releaseDelay() const { return releaseDelay_; }
  std::uint32_t rulesState() const override { return releaseDelay_; }
  void setRulesState(std::uint32_t state) override { releaseDelay_ = static_cast<std::uint16_t>(state); }

  // A target of the two banks (record family A): its hit flag, its lamp,
  // the task that times the lamp's blinking with that task's counter, and
  // its bank (0 or 1).
  struct BankTarget {
    std::uint16_t routine, hit, lamp, timer, counter, bank;
  };
  // One of the three timed targets (record family C).
  struct TimedTarget {
    std::uint16_t routine, timer, lamp;
  };

 private:
  void bindRules();
  void bindBanks();
  void bindHoleTasks();
  void bindSteps();
  void bindConstructorRoutines();

  std::uint8_t& d(std::uint16_t x) { return dataByte(x); }
  std::uint16_t dw(std::uint16_t x) const { return dataWord(x); }
  void setDw(std::uint16_t x, std::uint16_t v) { setDataWord(x, v); }
  void incDw(std::uint16_t x) { setDw(x, static_cast<std::uint16_t>(dw(x) + 1)); }
  std::uint8_t& state(std::uint16_t lamp) { return d(static_cast<std::uint16_t>(0x361D + lamp)); }
  bool lit(std::uint16_t lamp) { return state(lamp) == 255; }
  bool modeRuns() { return d(0x33AA) == 255; }
  void add(std::uint16_t to, std::uint16_t from) { addScore(*this, to, from); }
  bool record(std::uint16_t at) { return scoreRecord(*this, at); }

  // Lamp operations. The blink phase is D 007A; the other phase is half a
  // turn (15 frames) away.
  std::uint8_t phase() { return d(0x007A); }
  std::uint8_t otherPhase() { return static_cast<std::uint8_t>((d(0x007A) + 15) % 30); }
  void stopShowLit(std::uint16_t lamp);
  void redraw(std::uint16_t first, std::uint16_t last);

  // The shared operations of the rules.
  void scored();
  void bonusUnits(std::uint16_t amount);
  void jackpotCheck();
  void secondAwardCheck();
  void jackpotReset();
  void holdBall();
  void startModeA();
  void startModeB();
  void modeAStarts();
  void modeBStarts();
  void clearTenLampLadder();
  void tenLampStep();
  void tenLampExtend();
  void sixLampStep();
  void sixLampReset();
  bool stageCheck();
  void topBankCheck();
  void bonusLamp();
  void stageAward();
  void threeDigits(std::uint16_t value, std::uint16_t at, bool blank);
  bool bankComplete(std::uint16_t bank);
  bool groupCheck();
  // A lamp of the top bank lit by a hole: off here, blinking there.
  void topBankLamp(std::uint16_t from, std::uint16_t scoreRecord, std::uint16_t to, bool inPhase);

  // The rules with more to them.
  void perFrame();
  void rotation();
  void drain();
  void modesEnd();
  void bankTarget(const BankTarget& target);
  void timedTarget(const TimedTarget& target);
  void releaseHole();
  void kickOutAfter(std::uint16_t counter, std::uint16_t frames);
  void upperHole();
  void laneHole();
  void lapZone(std::uint16_t own, std::uint16_t other);
  void lap();

  std::uint16_t releaseDelay_ = 0;
};

}  // namespace lumen
