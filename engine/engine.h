#pragma once
// A running table: the loaded program (Program) with routines of our own
// bound to the offsets of the routines they stand for, the cooperative task
// table, the order of a frame, the kernel's keys, pause and start, the score
// display, and the lamp and sequence machinery that the kernel and the
// display share with the game flow. What the DOS program kept outside its
// segments lives here too: video memory planes, palette, sound driver,
// random source.
#include <array>
#include <bitset>
#include <cstdint>
#include <functional>
#include <memory>
#include <random>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include "engine/program.h"
#include "audio/sound_driver.h"
#include "engine/table_parts.h"

namespace lumen {

class Engine : public Program {
 public:
  using FlipperCallback = std::function<void(std::uint16_t record, std::uint16_t oldFrame, std::uint16_t newFrame)>;
  // What the table did that the player may feel (a pad's rumble), counted
  // as it happens until taken.
  struct Happenings {
    std::uint32_t kicks = 0;  // kicker and bumper hits that scored
    std::uint32_t tilts = 0;
    friend bool operator==(const Happenings&, const Happenings&) = default;
  };
  // The 15-byte in-memory high-score entries of one table, best first.
  using HighScoreBytes = std::array<std::array<std::uint8_t, 15>, 4>;

  Engine(std::span<const std::uint8_t> file, int tableIndex, std::shared_ptr<const OffsetMaps> maps = nullptr);
  ~Engine() override;

  // Told of every byte a bound routine writes into the image through a far
  // pointer.
  virtual void onImageWrite(std::uint16_t segment, std::uint16_t offset, std::uint8_t value);

  // Routines. bind takes Carnival's offset (translated here); bindOwn and
  // call take the table's own offset.
  template <std::uint16_t X>
  void bind(Routine routine) {
    bindOwn(R<X>(), std::move(routine));
  }
  void bindOwn(std::uint16_t offset, Routine routine);
  void call(std::uint16_t offset);
  bool isBound(std::uint16_t offset) const { return routines.contains(offset); }
  // Told of every routine called, by its own offset, before it runs (for
  // the tools and tests that follow a game through the table's routines).
  void observeCalls(std::function<void(std::uint16_t)> observer) { callObserver_ = std::move(observer); }

  // DW x counts to n: true (and 0) when it held n, else it grows by one.
  bool countTo(std::uint16_t offset, std::uint16_t n);
  template <std::uint16_t X>
  bool countTo(std::uint16_t n) {
    return countTo(at<X>(), n);
  }

  // The task table.
  void startTask(std::uint16_t routine);
  void endTask();
  void runTasks();
  void setMarkTarget(bool on) { markTarget_ = on; }

  // One 1/60 s frame: eight ticks, the main step, the second step.
  void frame();
  void tick();
  void mainStep();
  void secondStep();
  // One byte of the keyboard (PC set-1 scan codes, 0xE0 before an extended key).
  void keyboard(std::uint8_t byte);
  // Once, before the first frame: the six start bytes and the high scores.
  void start(const std::array<std::uint8_t, 6>& startBytes, const HighScoreBytes* highScores);
  // The six start bytes from the six bytes of the game settings (balls,
  // angle, scrolling, screen mode, music off, grey colours).
  static std::array<std::uint8_t, 6> startBytesFromSettings(const std::array<std::uint8_t, 6>& settings);
  void setAngle(int angle);
  void setScrolling(int rate);

  // Sound.
  void playSound(std::uint16_t record);
  bool playSong(std::uint16_t record);
  void toggleMusic();
  void setSoundDriver(SoundDriver* driver) { soundDriver_ = driver ? driver : &silentDriver_; }
  SoundDriver& soundDriver() { return *soundDriver_; }

  // The components the kernel borrows from the physics and the music.
  void attachPhysics(std::unique_ptr<BallPhysics> physics) { physics_ = std::move(physics); }
  void attachSongs(std::unique_ptr<SongControl> songs) { songs_ = std::move(songs); }

  // Sequences (lists of routine offsets in the data segment with inline
  // arguments; all offsets are the table's own).
  void runSequence(std::uint16_t at);
  void sequenceNext();
  void sequenceSkip(std::uint16_t n);
  void sequenceJump(std::uint16_t at);
  void waitFrames(std::uint16_t frames);
  std::uint16_t scriptArg(std::uint16_t k) const {
    return dataWord(static_cast<std::uint16_t>(scriptPointer + k));
  }

  // Lamps and the colour queue.
  void queueColours(std::uint16_t record, bool lit = true);
  void showLamp(std::uint16_t lamp, bool lit);
  void lampOn(std::uint16_t lamp);
  void lampOff(std::uint16_t lamp);
  void flushLampQueue();
  void flasherOff();
  void flasherStep();
  void blinkLamp(std::uint16_t lamp, std::uint8_t counter, std::uint8_t halfPeriod);
  void stopBlinking(std::uint16_t lamp);
  void clearBlinkTable();
  void blinkStep();
  void timedLampStep();
  void putBall(std::uint16_t x, std::uint16_t y);

  // The score display.
  void clearRectangle(std::uint16_t position, std::uint16_t width, std::uint16_t rows);
  std::uint16_t drawGlyph(std::uint8_t code, std::uint16_t position);
  void drawText(std::uint16_t text, std::uint16_t position);
  void drawNumber(std::uint16_t digits, std::uint16_t position);
  void drawLargeNumber(std::uint16_t digits, std::uint16_t position);
  // A display picture: a run of the 1994 program's byte-store instructions
  // (see display.cpp) read from `data` at `offset`, drawn into plane 0 or 2.
  void drawPicture(std::span<const std::uint8_t> data, std::uint16_t offset, std::uint16_t position, int plane,
                   std::uint8_t firstColour, std::uint8_t secondColour);
  // Writes a word into the image through a far pointer, telling onImageWrite.
  void setFarWord(std::uint16_t segment, std::uint16_t offset, std::uint16_t value);
  void selectFont(int font);
  void showMessage(std::string_view text);
  void showText(std::uint16_t text, std::uint16_t position);
  // Forget the digits last drawn (small numbers: 204 each, large: 18 each),
  // so the next number is drawn whole.
  void resetLastDigits();
  void resetLargeDigits();
  void displayTick();

  // State for the table screen and the renderer.
  bool stopped() const { return stopped_; }
  int pauseState() const { return pauseState_; }
  std::int16_t viewLine() const { return viewLine_; }
  std::int16_t ballScreenX() const { return ballX_; }
  std::int16_t ballScreenY() const { return ballY_; }
  bool ballShown() const { return ballShown_; }
  bool takeNewBallPosition() { return std::exchange(newBallPosition_, false); }
  std::uint16_t flipperFrame(int n) const { return flipperFrames_[static_cast<std::size_t>(n)]; }
  // Flipper n's drawn frame (record word +44) becomes the frame it now
  // takes (+30), telling the flipper callback when it changed.
  void updateFlipperFrame(int n);
  int angle() const { return angle_; }
  const std::array<std::uint8_t, 768>& palette() const { return palette_; }
  std::array<std::uint8_t, 768>& palette() { return palette_; }
  std::vector<std::uint8_t>& displayPlane(int p) { return displayPlanes_[static_cast<std::size_t>(p)]; }
  const std::vector<std::uint8_t>& slopeZones(int level) const { return slopeZones_[static_cast<std::size_t>(level)]; }
  void setFlipperCallback(FlipperCallback callback) { flipperCallback_ = std::move(callback); }
  std::mt19937_64& random() { return random_; }
  void seedRandom(std::uint64_t seed) { random_.seed(seed); }
  bool teleportPending() const { return teleport_; }
  void clearTeleport() { teleport_ = false; }
  std::array<std::uint16_t, 2> baseFlipperStrengths() const { return baseStrengths_; }
  BallTrail& trail() { return trail_; }
  const BallTrail& trail() const { return trail_; }
  // Set when the ball has fallen out; the next new ball clears it.
  bool drainFlag() const { return drainFlag_; }
  void setDrainFlag(bool on) { drainFlag_ = on; }
  // Told by the physics as it happens. They are not part of the table's
  // state (below): no frame step reads them, and nothing recorded, compared
  // or restored holds them.
  void noteKick() { ++happenings_.kicks; }
  void noteTilt() { ++happenings_.tilts; }
  // What happened since the last call.
  Happenings takeHappenings() { return std::exchange(happenings_, {}); }

  // Everything a frame step reads or changes of the table, for going back
  // to an earlier moment of a game: the segments and image, the sequence
  // registers, the display, palette, random source and kernel state, and
  // what a table's own rules keep outside its segments. The routines, the
  // attached parts and the callbacks are not part of it.
  struct State {
    std::vector<std::uint8_t> data, code, image;
    std::int16_t textArg1 = 0, textArg2 = 0, countdown = 0;
    std::uint16_t scriptPointer = 0;
    std::array<std::uint8_t, 768> palette{};
    std::array<std::vector<std::uint8_t>, 4> displayPlanes;
    bool stopped = false;
    int pauseState = 0;
    std::int16_t viewLine = 0, ballX = 0, ballY = 0;
    bool ballShown = false;
    std::array<std::uint16_t, 3> flipperFrames{};
    int angle = 1;
    std::array<std::uint16_t, 2> baseStrengths{};
    std::mt19937_64 random;
    std::bitset<64> skipMarks, againMarks;
    bool markTarget = false, marking = false, newBallPosition = false, nudgePending = false, teleport = false,
         drainFlag = false;
    BallTrail trail;
    std::uint32_t rules = 0;
    std::size_t bytes() const;
  };
  void saveState(State& state) const;
  void restoreState(const State& state);
  // What a table's rules keep outside the table's segments.
  virtual std::uint32_t rulesState() const { return 0; }
  virtual void setRulesState(std::uint32_t) {}

  // A bounded walk over a list of the table's data: throws DataError when a
  // list runs on for more than a segment's worth of steps.
  void checkWalk(std::uint32_t& steps, std::uint16_t list) const;

 protected:
  [[noreturn]] void notWritten(std::string_view part) const;

 private:
  void bindDisplay();
  void bindGame();
  void bindPlunger();

  // Kernel steps.
  void keyboardExtended(std::uint8_t byte);
  void flipperKey(int bit);
  void pausedTick();
  void checkPause();
  void saveDisplay();
  void restoreDisplay();
  void playersKey();
  void codeKeys();
  void scrollStep();
  void ballView();
  void ballSteps();
  void attractMainStep();
  void attractSecondStep();
  void liveDisplayTick();
  void gameStartReset();
  void drawQuestion(std::uint16_t text, std::uint16_t position);
  void adjustSlope(int delta);
  BallPhysics& physics() const;

  // Start-up pieces.
  void widenCoverMasks();
  void loadStripColours();
  void prepareColourLists();
  void fillDisplayPlanes();
  void copyPictureToPlanes(std::uint16_t segment, std::uint16_t offset, std::uint32_t bytes, std::uint16_t index);
  void greyColours();

  // Display pieces.
  void numberInstruction(std::uint16_t handler, bool centre);
  void numberHandler(int font);
  void textInstruction(int font);
  void drawSeparators(std::uint16_t count, std::uint16_t start);
  std::uint16_t separatorCount(std::uint16_t digits) const;
  bool beatsTopScore();
  void idleHandler();
  void countdownHandler();
  void countdownInstruction(bool setCharacters);
  void slideStep();
  void marqueeHandler();
  bool marqueePass();
  void deltaStart();
  void deltaHandler();
  void drawDelta(std::uint16_t segment, std::uint16_t frame);
  void wipeInstruction(std::uint16_t handler, std::uint16_t start);
  // Moves a wipe on; false (and the countdown 0) when it has reached its end.
  bool wipeStep(std::uint16_t step, std::uint16_t end);
  void drawFarPicture(std::uint16_t segment, std::uint16_t offset, std::uint16_t position, int plane,
                      std::uint8_t first, std::uint8_t second);
  template <class Fetch>
  void drawStores(Fetch fetch, std::uint32_t size, std::uint32_t offset, std::uint16_t position, int plane,
                  std::uint8_t first, std::uint8_t second);

  FlipperCallback flipperCallback_;
  SoundDriver silentDriver_;
  SoundDriver* soundDriver_ = &silentDriver_;
  std::unique_ptr<BallPhysics> physics_;
  std::unique_ptr<SongControl> songs_;
  std::array<std::uint8_t, 768> palette_{};
  std::array<std::vector<std::uint8_t>, 4> displayPlanes_;
  bool stopped_ = false;
  int pauseState_ = 0;
  std::int16_t viewLine_ = 0;
  std::int16_t ballX_ = 0;
  std::int16_t ballY_ = 0;
  bool ballShown_ = false;
  std::array<std::uint16_t, 3> flipperFrames_{};
  int angle_ = 1;
  std::array<std::uint16_t, 2> baseStrengths_{};
  std::mt19937_64 random_;
  std::array<std::vector<std::uint8_t>, 2> slopeZones_;
  std::bitset<64> skipMarks_;
  std::bitset<64> againMarks_;
  bool markTarget_ = false;
  bool marking_ = false;
  bool newBallPosition_ = false;
  bool nudgePending_ = false;
  bool teleport_ = false;
  bool drainFlag_ = false;
  BallTrail trail_;
  Happenings happenings_;
  static constexpr int maxCallDepth = 1000;
  int callDepth_ = 0;
  std::function<void(std::uint16_t)> callObserver_;
};

}  // namespace lumen
