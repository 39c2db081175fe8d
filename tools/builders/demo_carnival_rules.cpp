#include "tools/builders/demo_carnival_rules.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace lumen::test {

namespace {

using Words = std::initializer_list<std::uint16_t>;

// A number as its 12 digit bytes.
std::vector<std::uint8_t> digits(std::uint64_t value) {
  std::vector<std::uint8_t> d(12, 0);
  for (int i = 11; i >= 0 && value != 0; --i, value /= 10) d[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value % 10);
  return d;
}

void words(TableBuilder& b, std::uint16_t at, Words list) {
  for (const std::uint16_t w : list) {
    b.dataWord(at, w);
    at = static_cast<std::uint16_t>(at + 2);
  }
}

// A display text: letters and spaces as they are, digits as the display's
// digit characters (55 to 64).
void displayText(TableBuilder& b, std::uint16_t at, const std::string& text) {
  for (const char c : text) {
    b.data(at++, static_cast<std::uint8_t>(c >= '0' && c <= '9' ? c - '0' + 55 : c));
  }
  b.data(at, 0);
}

// Score records: {song, score, bonus, sequence} (28 bytes) or {0, priority,
// score, bonus, sequence} (29 bytes).
void songRecord(TableBuilder& b, std::uint16_t at, std::uint16_t song, std::uint64_t score, std::uint64_t bonus,
                std::uint16_t sequence = 0) {
  b.dataWord(at, song).dataBytes(static_cast<std::uint16_t>(at + 2), digits(score));
  b.dataBytes(static_cast<std::uint16_t>(at + 14), digits(bonus)).dataWord(static_cast<std::uint16_t>(at + 26), sequence);
}

void priorityRecord(TableBuilder& b, std::uint16_t at, std::uint8_t priority, std::uint64_t score, std::uint64_t bonus,
                    std::uint16_t sequence = 0) {
  b.dataWord(at, 0).data(static_cast<std::uint16_t>(at + 2), priority);
  b.dataBytes(static_cast<std::uint16_t>(at + 3), digits(score)).dataBytes(static_cast<std::uint16_t>(at + 15), digits(bonus));
  b.dataWord(static_cast<std::uint16_t>(at + 27), sequence);
}

struct Box {
  std::uint16_t x0, y0, x1, y1, what;
};

void boxes(TableBuilder& b, std::uint16_t at, std::initializer_list<Box> list, std::uint16_t end) {
  for (const Box& box : list) {
    words(b, at, {box.x0, box.y0, box.x1, box.y1, box.what});
    at = static_cast<std::uint16_t>(at + 10);
  }
  b.dataWord(at, end);
}

// Instructions of the display and the flow used below.
constexpr std::uint16_t showText0 = 0x4B53, waitFor = 0x4D52, jump = 0x2CF1, countdownStart = 0x4780;

// Our own sequences, texts and records lie from here on.
constexpr std::uint16_t area = 0x8000;
constexpr std::uint16_t textBonus = area, textGameOver = area + 0x10, textShootAgain = area + 0x20, textTilt = area + 0x30,
                        textAward = area + 0x40, textSaved = area + 0x50, textJackpot = area + 0x60, textCode = area + 0x70;
constexpr std::uint16_t endOfBall = area + 0x100, gameOver = area + 0x140, extraBall = area + 0x180, rollCallWait = area + 0x1C0,
                        awardShown = area + 0x1D0, modeCountdown = area + 0x1E0, shortText = area + 0x1F0;
constexpr std::uint16_t kickerRecords = area + 0x200;
constexpr std::uint16_t highScoreTable = 0x6A40;

void lamps(TableBuilder& b) {
  // 56 lamps, each one colour of its own (101 to 156), listed with the
  // colour lists from D 1079 that the start prepares; their records are
  // named by the words from DW 12BD.
  constexpr std::uint16_t count = 56;
  b.immw(0x588E, 1, count).immw(0x5912, 1, count).immw(0x6A34, 1, count);
  for (std::uint16_t n = 1; n <= count; ++n) {
    const auto record = static_cast<std::uint16_t>(0x1079 + 5 * (n - 1));
    b.dataBytes(record, {static_cast<std::uint8_t>(100 + n), 1, static_cast<std::uint8_t>(4 * (n % 16)), 63,
                         static_cast<std::uint8_t>(n % 2 ? 40 : 10)});
    b.dataWord(static_cast<std::uint16_t>(0x12BD + 2 * (n - 1)), record);
  }
  b.data(static_cast<std::uint16_t>(0x1079 + 5 * count), 0);
  // The attract flasher's two colour records (byte counts already).
  b.dataBytes(0x12B7, {200, 3, 63, 63, 0}).dataBytes(0x132D, {200, 3, 20, 20, 0});
  // The lamp chain: lamps 41, 38, 34, 31, 28, the last marked by 255.
  b.dataBytes(0x06CF, {41, 38, 34, 31, 28, 255});
  // The game-over and extra-ball lamps.
  b.immb(0x0BA5, 1, 40).immb(0x0BAA, 1, 39).immb(0x0BAF, 1, 36).immb(0x0BEC, 1, 51);
}

void sounds(TableBuilder& b) {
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

void scoreRecords(TableBuilder& b) {
  // The ball's end: its sequence counts the bonus and passes the turn.
  songRecord(b, 0x06D5, 0x0C8A, 0, 0, endOfBall);
  // The award hole: its sequence lets task 1DA2 draw the award.
  songRecord(b, 0x06F1, 0x0C8D, 25000, 1000, awardShown);
  // The random awards.
  priorityRecord(b, 0x0640, 10, 100000, 5000, shortText);
  songRecord(b, 0x065D, 0x0C8A, 50000, 2000, shortText);
  songRecord(b, 0x0679, 0x0C8A, 75000, 2000, shortText);
  songRecord(b, 0x0695, 0x0C8A, 20000, 1000, shortText);
  songRecord(b, 0x06B1, 0x0C8A, 250000, 0, shortText);
  // Modes start with a countdown and end quietly.
  songRecord(b, 0x0BA9, 0x0C84, 50000, 0, modeCountdown);
  songRecord(b, 0x0BE1, 0x0C84, 50000, 0, modeCountdown);
  songRecord(b, 0x0BC5, 0x0C8A, 10000, 0);
  songRecord(b, 0x0BFD, 0x0C8A, 10000, 0);
  // Everything else: an amount and a jingle.
  std::uint64_t score = 1000;
  for (const std::uint16_t at : {0x070D, 0x0729, 0x0745, 0x0761, 0x077D, 0x0799, 0x07B5, 0x07D1, 0x07ED, 0x0809, 0x0825,
                                 0x0841, 0x085D, 0x0879, 0x0895, 0x08B1, 0x08CD, 0x08E9, 0x093E, 0x095A, 0x0976, 0x0992,
                                 0x09AE, 0x09CA, 0x09E6, 0x0A02, 0x0A1E, 0x0A3A, 0x0A56, 0x0A72, 0x0AAB, 0x0AC7, 0x0AE3,
                                 0x0AFF, 0x0B1B, 0x0B54, 0x0B70}) {
    songRecord(b, at, 0x0C8A, score, score / 10);
    score += 1000;
  }
  for (const std::uint16_t at : {0x0921, 0x0A8E, 0x0B37, 0x0B8C}) priorityRecord(b, at, 5, 5000, 500);
  // Amounts the rules add.
  struct Amount {
    std::uint16_t at;
    std::uint64_t value;
  };
  for (const Amount& a : {Amount{0x0118, 5000}, Amount{0x0124, 50000}, Amount{0x0130, 1000}, Amount{0x013C, 5000},
                          Amount{0x0154, 2500}, Amount{0x0160, 500}, Amount{0x016C, 10000}, Amount{0x0178, 10000},
                          Amount{0x0184, 3000}, Amount{0x0190, 100}, Amount{0x019C, 2000}, Amount{0x01A8, 200},
                          Amount{0x01B4, 500}, Amount{0x01C0, 5000}, Amount{0x01CC, 300}}) {
    b.dataBytes(a.at, digits(a.value));
  }
  // The bonus count's unit row: eleven zeros, a one, eleven zeros.
  std::vector<std::uint8_t> row(23, 0);
  row[11] = 1;
  b.dataBytes(0x33B3, row);
}

void texts(TableBuilder& b) {
  displayText(b, textBonus, "BONUS");
  displayText(b, textGameOver, "GAME OVER");
  displayText(b, textShootAgain, "SHOOT AGAIN");
  displayText(b, textTilt, "TILT");
  displayText(b, textAward, "AWARD");
  displayText(b, textSaved, "BALL SAVED");
  displayText(b, textJackpot, "JACKPOT");
  displayText(b, textCode, "CODE ACCEPTED");
  // The roll-call's "PLAYER n", the ball counter, the name entry's prompt
  // with the player's number and the three letters typed, its thanks.
  displayText(b, 0x2281, "PLAYER 1");
  displayText(b, 0x228A, "BALL 1");
  b.data(0x228E, ' ');
  displayText(b, 0x2291, "GREAT  PLAYER1     ");
  displayText(b, 0x22A6, "THANK YOU");
  // The match's lines, digit and blank.
  for (const std::uint16_t line : {0x1C16, 0x1C28}) {
    for (std::uint16_t i = 0; i < 16; ++i) b.data(static_cast<std::uint16_t>(line + i), ' ');
    b.data(static_cast<std::uint16_t>(line + 16), 0);
  }
  b.dataBytes(0x1C3A, {55, 0, ' ', 0});
  // Ready-made texts the codes show.
  for (std::uint16_t s = 0x439C; s <= 0x43FC; s = static_cast<std::uint16_t>(s + 8)) words(b, s, {showText0, textCode, 336, 0});
}

void sequences(TableBuilder& b) {
  // The end of a ball: the modes' totals join the bonus, the multiplier,
  // the count, then the next player.
  words(b, endOfBall, {showText0, textBonus, 344, 0x2D3F, 0x2D69, 0x2CCD, endOfBall + 18, 0x2CFD, 0, 0x0317, waitFor,
                       20, 0x0AB2, 0});
  // Game over: the roll-call, the high scores, the match.
  words(b, 0x17A8, {jump, gameOver});
  words(b, gameOver, {showText0, textGameOver, 336, waitFor, 60, 0x0735, 0, 0x0762, rollCallWait, waitFor, 60, 0x047F,
                      0, 0x07E5, 0, waitFor, 60, 0x0A19});
  words(b, rollCallWait, {waitFor, 60, jump, gameOver + 14});
  // After the match: the next award or game over.
  words(b, 0x17B6, {0x0A19, 0x0B5B, 0});
  // An extra ball (and after a match award, the next one).
  words(b, 0x1790, {jump, extraBall});
  words(b, extraBall, {0x0A6B, showText0, textShootAgain, 336, waitFor, 60, 0x0B43, 0});
  words(b, awardShown, {showText0, textAward, 336, waitFor, 30, 0x2C52, 0, 0});
  words(b, modeCountdown, {countdownStart, 3, 0, 0x010C, 0});
  b.dataWord(0x36EC, 30);  // frames a countdown step
  words(b, shortText, {showText0, textJackpot, 336, waitFor, 30, 0});
  words(b, 0x1477, {showText0, textSaved, 336, waitFor, 60, 0});
  words(b, 0x1BF0, {showText0, textTilt, 336, 0});
  for (const std::uint16_t s : {0x148D, 0x1647, 0x1651, 0x166F, 0x13CD}) words(b, s, {waitFor, 1, 0});
}

void records(TableBuilder& b) {
  b.immw(0x05D4, 1, 116);  // the player record's size
  // The high scores, best first, 16 bytes each; and the ranks that the
  // check moves down.
  b.immw(0x6377, 1, highScoreTable).immw(0x5425, 1, highScoreTable).immw(0x04AF, 1, highScoreTable);
  b.immw(0x05B5, 1, highScoreTable + 47).immw(0x05B8, 1, highScoreTable + 63);
  const std::array<std::uint64_t, 4> scores{50000000, 25000000, 10000000, 5000000};
  const char* const names[] = {"ACE", "BOB", "CAT", "DAN"};
  for (std::uint16_t e = 0; e < 4; ++e) {
    const auto entry = static_cast<std::uint16_t>(highScoreTable + 16 * e);
    b.dataBytes(entry, digits(scores[e]));
    for (std::uint16_t i = 0; i < 3; ++i) b.data(static_cast<std::uint16_t>(entry + 12 + i), static_cast<std::uint8_t>(names[e][i]));
  }
  // Players may be taken in attract mode.
  b.data(0x33E3, 255);
  // The match shows three digits.
  b.immw(0x087A, 1, 3);
  // The ball's places: the new ball, the serve, its speed.
  b.immw(0x0BF7, 4, 300).immw(0x0BFD, 4, 540).immw(0x0CFF, 4, 300).immw(0x0D05, 4, 520).immw(0x0D33, 4, 0);
  // Typed codes: five balls, the slow ball, back to normal.
  std::uint16_t at = 0x373D;
  for (const auto& [routine, code] : {std::pair<std::uint16_t, const char*>{0x6B8F, "BALLS"}, {0x6B7E, "SLOW"}, {0x6BA0, "NORMAL"}}) {
    b.dataWord(at, routine);
    at = static_cast<std::uint16_t>(at + 2);
    for (const char* c = code; *c != 0; ++c) b.data(at++, static_cast<std::uint8_t>(*c));
    b.data(at++, '$');
  }
  b.dataWord(at, 255);
}

void playfield(TableBuilder& b) {
  // Target patches (down and raised) and the ramp entrance's closed patch.
  for (std::uint16_t i = 0; i < 30; ++i) {
    b.data(static_cast<std::uint16_t>(0x68B0 + i), 0xFF).data(static_cast<std::uint16_t>(0x68F0 + i), 0xFF);
    b.data(static_cast<std::uint16_t>(0x68D0 + i), 0x00).data(static_cast<std::uint16_t>(0x6910 + i), 0x00);
  }
  for (std::uint16_t i = 0; i < 15; ++i) b.data(static_cast<std::uint16_t>(0x6940 + i), 0xFF).data(static_cast<std::uint16_t>(0x6930 + i), 0);
  for (std::uint16_t i = 0; i < 36; ++i) b.data(static_cast<std::uint16_t>(0x1332 + i), 0xFF);
  // Kickers: {effect record, 12 score digits}.
  b.dataWord(kickerRecords, 0x0C49).dataBytes(kickerRecords + 2, digits(110));
  b.dataWord(kickerRecords + 14, 0x0C45).dataBytes(kickerRecords + 16, digits(50));
  boxes(b, 0x0CF3, {{100, 180, 130, 210, kickerRecords}, {60, 200, 90, 230, kickerRecords}, {140, 200, 170, 230, kickerRecords}},
        0xFFFF);
  boxes(b, 0x0D1B, {{50, 440, 70, 480, kickerRecords + 14}, {230, 440, 250, 480, kickerRecords + 14}}, 0xFFFF);
  // Contacts: the bank's three targets and the spinner.
  boxes(b, 0x0D71, {{100, 380, 110, 395, 0x13AE}, {115, 380, 125, 395, 0x142E}, {130, 380, 140, 395, 0x14AE},
                    {150, 250, 170, 270, 0x134C}},
        0);
  // Zones of the playfield and of the ramps; none while tilted.
  boxes(b, 0x0D9B,
        {{292, 300, 319, 575, 0x25C2}, {250, 20, 319, 60, 0x2264}, {60, 40, 75, 60, 0x26CE}, {100, 40, 115, 60, 0x272B},
         {140, 40, 155, 60, 0x2788}, {180, 40, 195, 60, 0x27E5}, {20, 200, 40, 230, 0x16B6}, {270, 200, 290, 230, 0x18AF},
         {120, 150, 150, 165, 0x26CA}, {60, 300, 80, 320, 0x1B29}, {30, 120, 45, 135, 0x1CDA}, {152, 330, 168, 345, 0x1F92},
         {250, 305, 270, 325, 0x2299}},
        0);
  boxes(b, 0x0E29, {{20, 60, 60, 90, 0x25DC}, {240, 300, 260, 320, 0x29E9}, {20, 480, 35, 500, 0x24F2}}, 0);
  b.dataWord(0x0EA3, 0).dataWord(0x0EC3, 0);
  // Level switches: into the ramps at their entrance, back at their end.
  words(b, 0x0F17, {125, 140, 145, 150, 0xFFFF});
  words(b, 0x0EC5, {20, 92, 60, 100, 0xFFFF});
}

}  // namespace

void addCarnivalRules(TableBuilder& b) {
  lamps(b);
  sounds(b);
  scoreRecords(b);
  texts(b);
  sequences(b);
  records(b);
  playfield(b);
}

}  // namespace lumen::test
