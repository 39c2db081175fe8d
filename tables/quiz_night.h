#pragma once
// Quiz Night, table 3: a prize wheel of eight lamps that the wheel hole sets
// spinning, two sets of three question lamps lit by shots in time windows
// and collected by the wheel, a pass counter whose milestones start two
// timed modes, a hole with a growing award, two pairs of drop targets and a
// bonus multiplier from the game data's table. Every offset here is Quiz
// Night's own; the shared layers reach Carnival's offsets through the
// offset maps.
#include <cstdint>
#include <memory>
#include <span>

#include "tables/flow.h"
#include "tables/scoring.h"

namespace lumen {

class QuizNight : public Flow {
 public:
  // The bytes of TABLE3.PRG; `maps` as for Program.
  explicit QuizNight(std::span<const std::uint8_t> file, std::shared_ptr<const OffsetMaps> maps = nullptr);
  ~QuizNight() override;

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
  void newBallLamps() override;
  void ballStartSound() override;
  void extraBall() override;

  // A drop target of the two pairs (record family A): its lamp, its
  // partner's, its score record, its pictures' index and the pair's reset
  // task.
  struct DropTarget {
    std::uint16_t routine, lamp, partner, scoreRecord, index, reset;
  };
  // Where a drop target's pictures go in the wall mask, and the up and down
  // pictures (16 rows, `width` bytes each).
  struct TargetPicture {
    std::uint16_t at, up, down, width;
  };
  // A question of the two sets: its state byte (0 dark, 1 lit, 2
  // collected), its lamp and the score record that lights it.
  struct Question {
    std::uint16_t flag, lamp;
  };

  // True while the pair of targets' award window lasts (a flag of the
  // table object, not of the program).
  bool pairFlag() const { return pairFlag_; }
  std::uint32_t rulesState() const override { return pairFlag_ ? 1 : 0; }
  void setRulesState(std::uint32_t state) override { pairFlag_ = state != 0; }

 private:
  void bindRules();
  void bindTargets();
  void bindHoles();
  void bindShots();
  void bindSteps();
  void bindConstructorRoutines();

  std::uint8_t& d(std::uint16_t x) { return dataByte(x); }
  std::uint16_t dw(std::uint16_t x) const { return dataWord(x); }
  void setDw(std::uint16_t x, std::uint16_t v) { setDataWord(x, v); }
  bool lit(std::uint16_t lamp) { return d(static_cast<std::uint16_t>(0x2E5F + lamp)) == 255; }
  std::uint8_t& lampState(std::uint16_t lamp) { return d(static_cast<std::uint16_t>(0x2E5F + lamp)); }
  bool modeRuns() { return d(0x2C74) == 255; }
  bool setOneDone() { return d(0x01BE) == 255; }
  bool setTwoDone() { return d(0x01BF) == 255; }
  bool questionsReady() { return lampState(17) == 1; }
  void add(std::uint16_t to, std::uint16_t from) { addScore(*this, to, from); }
  void copy(std::uint16_t to, std::uint16_t from) { copyDigits(*this, to, from); }
  bool record(std::uint16_t at) { return scoreRecord(*this, at); }
  // A frame counter of the rules: DW x goes down by one while not 0.
  void countDown(std::uint16_t word);

  // Lamp operations; the phase is the blink counter D 0060.
  std::uint8_t phase() { return d(0x0060); }
  std::uint8_t otherPhase() { return static_cast<std::uint8_t>((d(0x0060) + 10) % 20); }

  // The mask patches: the playfield's wall mask (paragraph 32FF) and the
  // ramps' (3E3F).
  void wallPatch(std::uint16_t at, std::uint16_t from, std::uint16_t width, std::uint16_t rows, std::uint16_t stride);
  void upperPatch(std::uint16_t at, std::uint16_t from, std::uint16_t width, std::uint16_t rows, std::uint16_t stride);
  void targetUp(std::uint16_t index);
  void targetDown(std::uint16_t index);
  // The upper mask's question gate: open (a set is ready) or closed.
  void questionGate(bool open);
  void modeGrowth(std::uint16_t amount, std::uint8_t otherMode);
  void lightQuestion(std::uint16_t flag, std::uint16_t scoreRecord, std::uint16_t lamp, bool otherPhase,
                     std::uint16_t x, std::uint16_t y);
  void collectQuestion(std::uint16_t lamp, std::uint16_t flag);
  void holdAtWheel();
  void releaseUp();
  void holeRelease();
  void threeDigits(std::uint16_t value, std::uint16_t at);

  // The rules with more to them.
  void perFrame();
  void drain();
  void dropTarget(const DropTarget& target);
  void pairTarget(std::uint16_t ownLamp, std::uint16_t partnerLamp, std::uint16_t task);
  void pairComplete();
  void wheelHole();
  void wheelStep();
  void questionAward();
  void hole();
  void rule1768();
  void multiplierStep();
  void zone18D6();
  void zone19BD();
  void rule1A67();
  void passCount();

  bool pairFlag_ = false;
};

}  // namespace lumen
