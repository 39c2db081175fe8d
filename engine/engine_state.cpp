/*
 * Takes a snapshot of the engine's mutable state into a State and writes it back later. saveState
 * assigns the three segments, the display planes, the script, ball, flipper, view, mark and pause
 * members, and the rules state through its accessor. restoreState writes the segments and planes
 * over the live buffers element by element, and it assigns the other members. bytes gives the
 * snapshot's size. Each member listed in one method has to appear in the other as well, or it
 * keeps its live value across a restore.
 */
#include "engine/engine.h"

#include <algorithm>

namespace lumen {

// Adds the segment lengths and each display plane's length to the fixed struct size; spare vector
// capacity is not counted.
std::size_t Engine::State::bytes() const {
  std::size_t total = sizeof(State) + data.size() + code.size() + image.size();
  for (const auto& plane : displayPlanes) total += plane.size();
  return total;
}

void Engine::saveState(State& state) const {
  state.data = dataSegment();
  state.code = codeSegment();
  state.image = loadImage();
  state.textArg1 = textArg1;
  state.textArg2 = textArg2;
  state.countdown = countdown;
  state.scriptPointer = scriptPointer;
  state.palette = palette_;
  state.displayPlanes = displayPlanes_;
  state.stopped = stopped_;
  state.pauseState = pauseState_;
  state.viewLine = viewLine_;
  state.ballX = ballX_;
  state.ballY = ballY_;
  state.ballShown = ballShown_;
  state.flipperFrames = flipperFrames_;
  state.angle = angle_;
  state.baseStrengths = baseStrengths_;
  state.random = random_;
  state.skipMarks = skipMarks_;
  state.againMarks = againMarks_;
  state.markTarget = markTarget_;
  state.marking = marking_;
  state.newBallPosition = newBallPosition_;
  state.nudgePending = nudgePending_;
  state.teleport = teleport_;
  state.drainFlag = drainFlag_;
  state.trail = trail_;
  // The rules state goes through its own getter and setter pair, not a member copy.
  state.rules = rulesState();
}

void Engine::restoreState(const State& state) {
  // Copied into place: the segments keep their size and address.
  std::copy(state.data.begin(), state.data.end(), dataSegment().begin());
  std::copy(state.code.begin(), state.code.end(), codeSegment().begin());
  std::copy(state.image.begin(), state.image.end(), loadImage().begin());
  textArg1 = state.textArg1;
  textArg2 = state.textArg2;
  countdown = state.countdown;
  scriptPointer = state.scriptPointer;
  palette_ = state.palette;
  // The loop runs over the live plane count and indexes the snapshot by it, so the snapshot needs
  // at least that many planes.
  for (std::size_t p = 0; p < displayPlanes_.size(); ++p) {
    std::copy(state.displayPlanes[p].begin(), state.displayPlanes[p].end(), displayPlanes_[p].begin());
  }
  stopped_ = state.stopped;
  pauseState_ = state.pauseState;
  viewLine_ = state.viewLine;
  ballX_ = state.ballX;
  ballY_ = state.ballY;
  ballShown_ = state.ballShown;
  flipperFrames_ = state.flipperFrames;
  angle_ = state.angle;
  baseStrengths_ = state.baseStrengths;
  random_ = state.random;
  skipMarks_ = state.skipMarks;
  againMarks_ = state.againMarks;
  markTarget_ = state.markTarget;
  marking_ = state.marking;
  newBallPosition_ = state.newBallPosition;
  nudgePending_ = state.nudgePending;
  teleport_ = state.teleport;
  drainFlag_ = state.drainFlag;
  trail_ = state.trail;
  // The rules state is set last, after all the engine fields are back.
  setRulesState(state.rules);
}

}  // namespace lumen
