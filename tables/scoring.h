#pragma once
// The score record, the game data's unit of reward (its amounts are
// 12-digit numbers, added with addScore).
//
// A score record at p: {word song record (0: none), [byte priority, only
// when there is no song], 12 score digits, 12 bonus digits, word sequence
// (0: none)}.
#include <cstdint>

#include "engine/score_digits.h"

namespace lumen {

class Engine;

// Copies the 12-digit number at `from` to `to`; sets the one at `at` to 0.
void copyDigits(Program& program, std::uint16_t to, std::uint16_t from);
void clearDigits(Program& program, std::uint16_t at);

// The guarded form: adds the amounts to the score and the bonus, plays the
// song when the music allows it and starts the sequence when nothing holds
// it back. True only when the sequence started.
bool scoreRecord(Engine& engine, std::uint16_t record);

// The unguarded form: always plays the song and starts the sequence the
// record names. True when the sequence started.
bool plainScoreRecord(Engine& engine, std::uint16_t record);

}  // namespace lumen
