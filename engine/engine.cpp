/*
 * Implements the running table's constructor and kernel plumbing: calls by offset through the
 * routines map under a depth limit, the cooperative task table, the order of a frame, and the
 * sound hand-offs. The constructor zeroes four display planes, builds two slope-zone maps, binds
 * the empty routine at the free-slot offset, then the display, game and plunger routines, and
 * attaches ball motion. A task is a routine offset in a data word of the slot table at at<0x331B>.
 * startTask fills a free slot, runTasks calls each slot, and endTask frees the slot being run. Bad
 * data surfaces as DataError.
 */
#include "engine/engine.h"

#include <cstdio>
#include <string>

#include "base/data_error.h"
#include "physics/ball_motion.h"
#include "physics/slope_zones.h"

namespace lumen {

Engine::Engine(std::span<const std::uint8_t> file, int tableIndex, std::shared_ptr<const OffsetMaps> maps)
    : Program(file, tableIndex, std::move(maps)) {
  // A segment's worth (65536 bytes) per plane, all zero before anything is drawn.
  for (auto& plane : displayPlanes_) plane.assign(65536, 0);
  slopeZones_[0] = buildSlopeZoneMap(*this, seg<0x4114>(), seg<0x3B74>(), seg<0x7194>());
  slopeZones_[1] = buildSlopeZoneMap(*this, seg<0x7734>(), seg<0x46B4>(), seg<0x7CD4>());
  // The free task slot and "no handler": a routine that does nothing.
  bind<0x69FC>([] {});
  bindDisplay();
  bindGame();
  bindPlunger();
  attachPhysics(std::make_unique<BallMotion>(*this));
}

Engine::~Engine() = default;

void Engine::onImageWrite(std::uint16_t, std::uint16_t, std::uint8_t) {}

// Assigns into the map, so a later bind at the same offset replaces an earlier one.
void Engine::bindOwn(std::uint16_t offset, Routine routine) { routines[offset] = std::move(routine); }

void Engine::call(std::uint16_t offset) {
  const auto it = routines.find(offset);
  if (it == routines.end()) {
    char message[80];
    std::snprintf(message, sizeof message, "table %d: the routine at %04x is not written yet", tableNumber(), offset);
    throw DataError(message);
  }
  // Sequences chain their instructions by calls; damaged data can make a
  // chain that never waits, which would otherwise exhaust the stack.
  if (callDepth_ >= maxCallDepth) {
    char message[96];
    std::snprintf(message, sizeof message, "table %d: the routine at %04x is reached without end", tableNumber(), offset);
    throw DataError(message);
  }
  ++callDepth_;
  // Restores the depth on every exit, including when the routine throws, so a caught DataError
  // leaves the count balanced.
  struct Leave {
    int& depth;
    ~Leave() { --depth; }
  } leave{callDepth_};
  if (callObserver_) callObserver_(offset);
  it->second();
}

void Engine::notWritten(std::string_view part) const {
  throw DataError("table " + std::to_string(tableNumber()) + ": the " + std::string(part) + " is not written yet");
}

void Engine::checkWalk(std::uint32_t& steps, std::uint16_t list) const {
  // The counter belongs to the caller, so one counter bounds one walk: step 65537 throws.
  if (++steps > 65536) {
    char message[80];
    std::snprintf(message, sizeof message, "table %d: the list at %04x does not end", tableNumber(), list);
    throw DataError(message);
  }
}

BallPhysics& Engine::physics() const {
  if (!physics_) notWritten("ball physics");
  return *physics_;
}

// With n = 3 the word runs 0, 1, 2, 3, and the call that finds 3 resets it and returns true, so
// every fourth call is true.
bool Engine::countTo(std::uint16_t offset, std::uint16_t n) {
  if (dataWord(offset) == n) {
    setDataWord(offset, 0);
    return true;
  }
  setDataWord(offset, static_cast<std::uint16_t>(dataWord(offset) + 1));
  return false;
}

void Engine::startTask(std::uint16_t routine) {
  const std::uint16_t first = at<0x331B>();
  const std::uint16_t end = at<0x337F>();
  const std::uint16_t free = R<0x69FC>();
  bool found = false;
  // The slots run up to the task counter; the walk wraps like the segment.
  for (scriptPointer = first; scriptPointer != end; scriptPointer = static_cast<std::uint16_t>(scriptPointer + 2)) {
    if (dataWord(scriptPointer) == free) {
      found = true;
      break;
    }
    // Ends the walk after a segment's worth of slots when end is never met, as when end - first is
    // odd.
    if (static_cast<std::uint16_t>(scriptPointer - first) >= 0xFFFE) break;
  }
  if (!found) {
    // No free slot: the table stops, and neither the counter nor any slot changes.
    stopped_ = true;
    return;
  }
  setDW<0x337F>(static_cast<std::uint16_t>(DW<0x337F>() + 1));
  setDataWord(scriptPointer, routine);
  if (marking_) {
    // While runTasks runs, a task started with the mark target set is rerun in a later pass;
    // otherwise it is passed over for the rest of this run.
    const std::size_t slot = (static_cast<std::uint16_t>(scriptPointer - first) / 2) & 63;
    (markTarget_ ? againMarks_ : skipMarks_).set(slot);
  }
}

void Engine::endTask() {
  // DW<0x3381> names the slot runTasks is running, so this only frees the right slot from inside a
  // running task.
  setDataWord(DW<0x3381>(), R<0x69FC>());
  setDW<0x337F>(static_cast<std::uint16_t>(DW<0x337F>() - 1));
}

void Engine::runTasks() {
  marking_ = true;
  const std::uint16_t first = at<0x331B>();
  const std::uint16_t slots = immw<0x5B2A>(1);
  const auto runSlot = [&](std::uint16_t i) {
    const auto slot = static_cast<std::uint16_t>(first + 2 * i);
    // Set before the call so that endTask and scriptArg see the running slot.
    setDW<0x3381>(slot);
    scriptPointer = slot;
    call(dataWord(slot));
  };
  for (std::uint16_t i = 0; i < slots; ++i) {
    if (skipMarks_.test(i & 63)) continue;
    againMarks_.reset(i & 63);
    runSlot(i);
  }
  // Tasks started with the mark target set that were passed over run in
  // repeat passes. Each pass runs at least one task or ends the loop; a
  // table whose tasks keep marking each other again is bounded.
  for (std::uint32_t pass = 0; slots != 0 && againMarks_.any(); ++pass) {
    if (pass > 65536) throw DataError("table " + std::to_string(tableNumber()) + ": the tasks do not settle");
    bool ran = false;
    for (std::uint16_t i = 0; i < slots; ++i) {
      if (!againMarks_.test(i & 63)) continue;
      againMarks_.reset(i & 63);
      runSlot(i);
      ran = true;
    }
    if (!ran) break;
  }
  marking_ = false;
  // The again marks are already empty unless a pass ran nothing.
  skipMarks_.reset();
}

void Engine::frame() {
  for (int i = 0; i < 8; ++i) tick();
  mainStep();
  secondStep();
}

void Engine::playSound(std::uint16_t record) {
  // Passes bytes +0 and +1, then 0, then byte +3 plus one, which wraps 255 to 0; byte +2 is not
  // read.
  soundDriver_->playNote(dataByte(record), dataByte(static_cast<std::uint16_t>(record + 1)), 0,
                         static_cast<std::uint8_t>(dataByte(static_cast<std::uint16_t>(record + 3)) + 1));
}

bool Engine::playSong(std::uint16_t record) {
  if (!songs_) notWritten("table music");
  return songs_->playSong(record);
}

void Engine::toggleMusic() {
  if (!songs_) notWritten("table music");
  songs_->toggleMusic();
}

}  // namespace lumen
