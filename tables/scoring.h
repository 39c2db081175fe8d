#pragma once
// The tables' amounts: 12-digit decimal numbers in the data segment (one
// digit 0 to 9 a byte, most significant first), the one addition every rule
// uses, and the score record, the game data's unit of reward.
//
// A score record at p: {word song record (0: none), [byte priority, only
// when there is no song], 12 score digits, 12 bonus digits, word sequence
// (0: none)}.
#include <cstdint>

namespace lumen {

class Engine;
class Program;

// Adds the 12-digit number at `source` to the one at `destination` in place,
// as the game did it: two runs of six digits with the carry running on, a
// digit byte above 9 adjusted as a decimal digit, the carry out of the first
// digit dropped (999999999999 + 1 is 0). The two may be the same number.
void addScore(Program& program, std::uint16_t destination, std::uint16_t source);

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
