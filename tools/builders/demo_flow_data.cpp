#include "tools/builders/demo_flow_data.h"

#include <array>
#include <utility>

#include "tools/builders/table_code.h"

namespace lumen::test {

std::vector<std::uint8_t> digits(std::uint64_t value) {
  std::vector<std::uint8_t> d(12, 0);
  for (int i = 11; i >= 0 && value != 0; --i, value /= 10) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value % 10);
  return d;
}

std::vector<std::uint8_t> wordBytes(const TableBuilder& b, std::initializer_list<Word> list) {
  std::vector<std::uint8_t> bytes;
  for (const Word w : list) {
    const std::uint16_t value = b.resolve(w);
    bytes.push_back(static_cast<std::uint8_t>(value));
    bytes.push_back(static_cast<std::uint8_t>(value >> 8));
  }
  return bytes;
}

std::vector<std::uint8_t> displayText(const std::string& text) {
  std::vector<std::uint8_t> bytes;
  for (const char c : text) bytes.push_back(static_cast<std::uint8_t>(c >= '0' && c <= '9' ? c - '0' + 55 : c));
  bytes.push_back(0);
  return bytes;
}

std::vector<std::uint8_t> songRecord(const TableBuilder& b, Word song, std::uint64_t score, std::uint64_t bonus,
                                     Word sequence) {
  std::vector<std::uint8_t> bytes = wordBytes(b, {song});
  for (const std::uint64_t amount : {score, bonus}) {
    const auto d = digits(amount);
    bytes.insert(bytes.end(), d.begin(), d.end());
  }
  const auto tail = wordBytes(b, {sequence});
  bytes.insert(bytes.end(), tail.begin(), tail.end());
  return bytes;
}

std::vector<std::uint8_t> priorityRecord(const TableBuilder& b, std::uint8_t priority, std::uint64_t score,
                                         std::uint64_t bonus, Word sequence) {
  std::vector<std::uint8_t> bytes = songRecord(b, 0, score, bonus, sequence);
  bytes.insert(bytes.begin() + 2, priority);
  return bytes;
}

std::vector<std::uint8_t> showing(const TableBuilder& b, Word text, std::uint16_t frames) {
  return wordBytes(b, {showText0, text, 336, waitFor, frames, 0});
}

void addTexts(TableBuilder& b, std::initializer_list<std::pair<std::uint16_t, const char*>> texts) {
  for (const auto& [at, text] : texts) b.dataBytes(at, displayText(text));
}

void addShowingSequences(TableBuilder& b, std::uint16_t at, std::initializer_list<Word> texts) {
  for (const Word text : texts) {
    b.dataBytes(at, showing(b, text, 40));
    at = static_cast<std::uint16_t>(at + 16);
  }
}

void addEndOfBall(TableBuilder& b, std::uint16_t multiplierStep, std::uint16_t bonusStep) {
  b.dataBytes(endOfBall, wordBytes(b, {showText0, dataRef(textBonus), 344, multiplierStep, 0, bonusStep,
                                       routineRef(0x0317), waitFor, 20, routineRef(0x0AB2), 0}));
}

void addRuleRecords(TableBuilder& b, std::span<const std::uint16_t> records, std::uint16_t end) {
  std::uint64_t score = 5000;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const std::uint16_t at = records[i];
    const std::uint16_t next = i + 1 < records.size() ? records[i + 1] : end;
    b.ownBytes(at, next - at == 29 ? priorityRecord(b, 5, score, score / 10)
                                   : songRecord(b, dataRef(0x0C8A), score, score / 10));
    score += 1000;
  }
}

void addFlowLamps(TableBuilder& b, std::uint16_t count) {
  // The lamps, each one colour of its own (101 on), listed with the colour
  // lists from D 1079 that the start prepares; their records are named by
  // the words from DW 12BD.
  b.immw(0x588E, 1, count).immw(0x5912, 1, count).immw(0x6A34, 1, count);
  for (std::uint16_t n = 1; n <= count; ++n) {
    const auto record = static_cast<std::uint16_t>(5 * (n - 1));
    b.dataAt(0x1079, record, static_cast<std::uint8_t>(100 + n)).dataAt(0x1079, record + 1, 1);
    b.dataAt(0x1079, record + 2, static_cast<std::uint8_t>(4 * (n % 16))).dataAt(0x1079, record + 3, 63);
    b.dataAt(0x1079, record + 4, static_cast<std::uint8_t>(n % 2 ? 40 : 10));
    b.dataWordAt(0x12BD, static_cast<std::uint16_t>(2 * (n - 1)), static_cast<std::uint16_t>(b.resolve(dataRef(0x1079)) + record));
  }
  b.dataAt(0x1079, 5 * count, 0);
  // The attract flasher's two colour records (byte counts already).
  b.dataBytes(0x12B7, {200, 3, 63, 63, 0}).dataBytes(0x132D, {200, 3, 20, 20, 0});
}

void addFlowSounds(TableBuilder& b) {
  // Sound records {instrument, note, unused, channel}.
  std::uint8_t instrument = 1;
  for (const std::uint16_t at : {0x0C19, 0x0C1D, 0x0C2D, 0x0C31, 0x0C35, 0x0C41, 0x0C45, 0x0C49, 0x0C5D, 0x0C61, 0x0C65}) {
    b.dataBytes(at, {instrument, static_cast<std::uint8_t>(12 + instrument), 0, static_cast<std::uint8_t>(instrument % 4)});
    ++instrument;
  }
  // Song records {start position, loops, priority}: the endless table song
  // at 0, jingles after it, silence at 30.
  struct Song {
    std::uint16_t at;
    std::uint8_t position, loops, priority;
  };
  for (const Song& s : {Song{0x0C6C, 0, 0, 0}, Song{0x0C6F, 2, 1, 10}, Song{0x0C72, 0, 0, 1}, Song{0x0C75, 4, 0, 1},
                        Song{0x0C78, 6, 1, 30}, Song{0x0C7B, 7, 1, 40}, Song{0x0C7E, 8, 1, 20}, Song{0x0C81, 9, 1, 20},
                        Song{0x0C84, 10, 0, 25}, Song{0x0C87, 11, 1, 20}, Song{0x0C8A, 12, 1, 15}, Song{0x0C8D, 13, 1, 25},
                        Song{0x0C90, 14, 1, 20}, Song{0x0C93, 15, 1, 30}, Song{0x0CA2, 16, 1, 30}}) {
    b.dataBytes(s.at, {s.position, s.loops, s.priority});
  }
  // The silent position, the mode music's position, the match's return.
  b.immb(0x3522, 1, 30).immb(0x34F2, 1, 0).immb(0x34F7, 4, 10).immb(0x5C87, 1, 30);
  b.immb(0x0A0F, 4, 0).immb(0x3AAC, 1, 29).immb(0x3AB3, 1, 30);
}

void addFlowTexts(TableBuilder& b) {
  const std::pair<std::uint16_t, const char*> ours[] = {
      {textBonus, "BONUS"},   {textGameOver, "GAME OVER"}, {textShootAgain, "SHOOT AGAIN"}, {textTilt, "TILT"},
      {textAward, "AWARD"},   {textSaved, "BALL SAVED"},   {textJackpot, "JACKPOT"},         {textCode, "CODE ACCEPTED"}};
  for (const auto& [at, text] : ours) b.dataBytes(at, displayText(text));
  // The roll-call's "PLAYER n", the ball counter, the name entry's prompt
  // with the player's number and the three letters typed, its thanks.
  b.dataBytes(0x2281, displayText("PLAYER 1"));
  b.dataBytes(0x228A, {'B', 'A', 'L', 'L'}).data(0x228E, ' ').data(0x228F, 56).data(0x2290, 0);
  b.dataBytes(0x2291, displayText("GREAT  PLAYER1     "));
  b.dataBytes(0x22A6, displayText("THANK YOU"));
  // The match's lines, digit and blank.
  for (const std::uint16_t line : {0x1C16, 0x1C28}) {
    std::vector<std::uint8_t> blank(16, ' ');
    blank.push_back(0);
    b.dataBytes(line, blank);
  }
  b.dataBytes(0x1C3A, {55, 0, ' ', 0});
  // Ready-made texts the codes show.
  for (std::uint16_t s = 0x439C; s <= 0x43FC; s = static_cast<std::uint16_t>(s + 8)) {
    b.dataBytes(s, wordBytes(b, {showText0, dataRef(textCode), 336, 0}));
  }
}

void addFlowSequences(TableBuilder& b) {
  // Game over: the roll-call, the high scores, the match.
  b.dataBytes(0x17A8, wordBytes(b, {jump, dataRef(gameOver)}));
  b.dataBytes(gameOver, wordBytes(b, {showText0, dataRef(textGameOver), 336, waitFor, 60, routineRef(0x0735), 0,
                                      routineRef(0x0762), dataRef(rollCallWait), waitFor, 60, routineRef(0x047F), 0,
                                      routineRef(0x07E5), 0, waitFor, 60, routineRef(0x0A19)}));
  b.dataBytes(rollCallWait, wordBytes(b, {waitFor, 60, jump, dataRef(static_cast<std::uint16_t>(gameOver + 14))}));
  // After the match: the next award or game over.
  b.dataBytes(0x17B6, wordBytes(b, {routineRef(0x0A19), routineRef(0x0B5B), 0}));
  // An extra ball (and after a match award, the next one).
  b.dataBytes(0x1790, wordBytes(b, {jump, dataRef(extraBall)}));
  b.dataBytes(extraBall, wordBytes(b, {routineRef(0x0A6B), showText0, dataRef(textShootAgain), 336, waitFor, 60,
                                       routineRef(0x0B43), 0}));
  b.dataWord(0x36EC, 30);  // frames a countdown step
  b.dataBytes(shortText, wordBytes(b, {showText0, dataRef(textJackpot), 336, waitFor, 30, 0}));
  b.dataBytes(0x13CD, wordBytes(b, {waitFor, 1, 0}));
}

void addFlowRecords(TableBuilder& b, std::uint16_t recordSize) {
  constexpr std::uint16_t highScoreTable = 0x6A40;
  b.immw(0x05D4, 1, recordSize);
  // The high scores, best first, 16 bytes each; and the ranks that the
  // check moves down.
  b.immw(0x6377, 1, dataRef(highScoreTable)).immw(0x5425, 1, dataRef(highScoreTable)).immw(0x04AF, 1, dataRef(highScoreTable));
  const std::uint16_t table = b.resolve(dataRef(highScoreTable));
  b.immw(0x05B5, 1, static_cast<std::uint16_t>(table + 47)).immw(0x05B8, 1, static_cast<std::uint16_t>(table + 63));
  const std::array<std::uint64_t, 4> scores{50000000, 25000000, 10000000, 5000000};
  const char* const names[] = {"ACE", "BOB", "CAT", "DAN"};
  for (std::uint16_t e = 0; e < 4; ++e) {
    std::vector<std::uint8_t> entry = digits(scores[e]);
    entry.insert(entry.end(), names[e], names[e] + 3);
    b.dataBytes(static_cast<std::uint16_t>(highScoreTable + 16 * e), entry);
  }
  // Players may be taken in attract mode.
  b.data(0x33E3, 255);
  // The match shows three digits.
  b.immw(0x087A, 1, 3);
  // Typed codes: five balls, the slow ball, back to normal.
  std::vector<std::uint8_t> codes;
  for (const auto& [routine, code] : {std::pair<std::uint16_t, std::string>{0x6B8F, "BALLS"}, {0x6B7E, "SLOW"}, {0x6BA0, "NORMAL"}}) {
    const auto named = wordBytes(b, {routineRef(routine)});
    codes.insert(codes.end(), named.begin(), named.end());
    codes.insert(codes.end(), code.begin(), code.end());
    codes.push_back('$');
  }
  codes.push_back(255);
  codes.push_back(0);
  b.dataBytes(0x373D, codes);
  // The bonus count's unit row: eleven zeros, a one, eleven zeros.
  std::vector<std::uint8_t> row(23, 0);
  row[11] = 1;
  b.dataBytes(0x33B3, row);
}

std::vector<std::uint8_t> buildDemoTable(const DemoTable& table) {
  TableBuilder b = carnivalForPhysics(TableBuilder(TableTranslation::forTable(table.layout)));
  addFlowLamps(b, table.lamps);
  addFlowSounds(b);
  addFlowTexts(b);
  addFlowSequences(b);
  addFlowRecords(b, table.recordSize);
  table.rules(b);
  table.playfield(b);
  if (table.contacts) table.contacts(b);
  addTableCode(b);
  return b.build();
}

}  // namespace lumen::test
