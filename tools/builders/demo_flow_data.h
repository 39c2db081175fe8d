#pragma once
// The game data of our own design that the shared game flow reads, for a
// program in any table's layout (written by Carnival's offsets through the
// builder's translation): lamp records and colour lists, sounds and songs,
// texts, the sequences of game over, the match and an extra ball, the
// player records, the high-score table, the typed codes and the bonus
// count's unit row. And the helpers every demo table's data is made with.
#include <cstdint>
#include <initializer_list>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "tools/builders/table_builder.h"

namespace lumen::test {

// A number as its 12 digit bytes.
std::vector<std::uint8_t> digits(std::uint64_t value);
// Words as the program stores them (pointers and routines at their places).
std::vector<std::uint8_t> wordBytes(const TableBuilder& b, std::initializer_list<Word> list);
// A display text: letters and spaces as they are, digits as the display's
// digit characters (55 to 64), a zero at the end.
std::vector<std::uint8_t> displayText(const std::string& text);
// Score records: {song, score, bonus, sequence} (28 bytes) or {0, priority,
// score, bonus, sequence} (29 bytes).
std::vector<std::uint8_t> songRecord(const TableBuilder& b, Word song, std::uint64_t score, std::uint64_t bonus,
                                     Word sequence = 0);
std::vector<std::uint8_t> priorityRecord(const TableBuilder& b, std::uint8_t priority, std::uint64_t score,
                                         std::uint64_t bonus, Word sequence = 0);

// Instructions of the display and the flow.
inline constexpr Word showText0 = routineRef(0x4B53), waitFor = routineRef(0x4D52), jump = routineRef(0x2CF1),
                      countdownStart = routineRef(0x4780);

// Our own sequences, texts and records lie from here on (Carnival's data
// ends below; the other tables keep this area where their layout puts it).
inline constexpr std::uint16_t ownArea = TableTranslation::ownArea;
inline constexpr std::uint16_t textBonus = ownArea, textGameOver = ownArea + 0x10, textShootAgain = ownArea + 0x20,
                               textTilt = ownArea + 0x30, textAward = ownArea + 0x40, textSaved = ownArea + 0x50,
                               textJackpot = ownArea + 0x60, textCode = ownArea + 0x70;
inline constexpr std::uint16_t endOfBall = ownArea + 0x100, gameOver = ownArea + 0x140, extraBall = ownArea + 0x180,
                               rollCallWait = ownArea + 0x1C0, awardShown = ownArea + 0x1D0,
                               modeCountdown = ownArea + 0x1E0, shortText = ownArea + 0x1F0;
inline constexpr std::uint16_t kickerRecords = ownArea + 0x200;
// The other tables' own texts (16 bytes apart) and their showing sequences
// (see addShowingSequences); sequence k of them.
inline constexpr std::uint16_t ownTexts = ownArea + 0x300, ownSequences = ownArea + 0x400;
constexpr Word ownSequence(std::uint16_t k) { return dataRef(static_cast<std::uint16_t>(ownSequences + 16 * k)); }

// The parts of the other tables' data made the same way: a sequence that
// shows a text for some frames; texts of our own area; sequences one after
// another 16 bytes apart, each showing its text for 40 frames; the end of a
// ball (the text, the table's own multiplier step with its argument and its
// own bonus step, the count, the next player); the rules' score records,
// amounts from 5,000 up, those 29 bytes from the next (or from `end` for
// the last) claiming the music with a priority instead of naming a song.
std::vector<std::uint8_t> showing(const TableBuilder& b, Word text, std::uint16_t frames);
void addTexts(TableBuilder& b, std::initializer_list<std::pair<std::uint16_t, const char*>> texts);
void addShowingSequences(TableBuilder& b, std::uint16_t at, std::initializer_list<Word> texts);
void addEndOfBall(TableBuilder& b, std::uint16_t multiplierStep, std::uint16_t bonusStep);
void addRuleRecords(TableBuilder& b, std::span<const std::uint16_t> records, std::uint16_t end = 0);

// 56 lamps with colours of their own; sounds and songs; texts.
void addFlowLamps(TableBuilder& b, std::uint16_t count = 56);
void addFlowSounds(TableBuilder& b);
void addFlowTexts(TableBuilder& b);
// Game over with the roll-call, the high scores and the match; an extra
// ball; the short texts.
void addFlowSequences(TableBuilder& b);
// The player record's size (Carnival's is 116 bytes), the high scores,
// the typed codes, the unit row.
void addFlowRecords(TableBuilder& b, std::uint16_t recordSize = 116);

// A demo table in another table's layout (table index 1 to 3), made in
// this order: the physics' stand-ins; the shared flow's data, with the
// table's lamps and player record size; the table's own rules' data; its
// playfield; and, when given apart, where its rules meet the playfield
// (after the playfield, whose masks they may read).
struct DemoTable {
  int layout;
  std::uint16_t recordSize;
  std::uint16_t lamps;
  void (*rules)(TableBuilder&);
  void (*contacts)(TableBuilder&) = nullptr;
  void (*playfield)(TableBuilder&);
};
std::vector<std::uint8_t> buildDemoTable(const DemoTable& table);

}  // namespace lumen::test
