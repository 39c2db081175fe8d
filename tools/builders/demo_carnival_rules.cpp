#include "tools/builders/demo_carnival_rules.h"

#include "tools/builders/demo_flow_data.h"

#include <array>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <utility>
#include <vector>

namespace lumen::test {

namespace {

// A record at `at`.
void songRecordAt(TableBuilder& b, std::uint16_t at, std::uint16_t song, std::uint64_t score, std::uint64_t bonus,
                  std::uint16_t sequence = 0) {
  b.dataBytes(at, songRecord(b, dataRef(song), score, bonus, sequence == 0 ? Word(0) : dataRef(sequence)));
}

void priorityRecordAt(TableBuilder& b, std::uint16_t at, std::uint8_t priority, std::uint64_t score, std::uint64_t bonus,
                      std::uint16_t sequence = 0) {
  b.dataBytes(at, priorityRecord(b, priority, score, bonus, sequence == 0 ? Word(0) : dataRef(sequence)));
}

void words(TableBuilder& b, std::uint16_t at, std::initializer_list<Word> list) { b.dataBytes(at, wordBytes(b, list)); }

void lampChain(TableBuilder& b) {
  // The lamp chain: lamps 41, 38, 34, 31, 28, the last marked by 255.
  b.dataBytes(0x06CF, {41, 38, 34, 31, 28, 255});
  // The game-over and extra-ball lamps.
  b.immb(0x0BA5, 1, 40).immb(0x0BAA, 1, 39).immb(0x0BAF, 1, 36).immb(0x0BEC, 1, 51);
}

void scoreRecords(TableBuilder& b) {
  // The ball's end: its sequence counts the bonus and passes the turn.
  songRecordAt(b, 0x06D5, 0x0C8A, 0, 0, endOfBall);
  // The award hole: its sequence lets task 1DA2 draw the award.
  songRecordAt(b, 0x06F1, 0x0C8D, 25000, 1000, awardShown);
  // The random awards.
  priorityRecordAt(b, 0x0640, 10, 100000, 5000, shortText);
  songRecordAt(b, 0x065D, 0x0C8A, 50000, 2000, shortText);
  songRecordAt(b, 0x0679, 0x0C8A, 75000, 2000, shortText);
  songRecordAt(b, 0x0695, 0x0C8A, 20000, 1000, shortText);
  songRecordAt(b, 0x06B1, 0x0C8A, 250000, 0, shortText);
  // Modes start with a countdown and end quietly.
  songRecordAt(b, 0x0BA9, 0x0C84, 50000, 0, modeCountdown);
  songRecordAt(b, 0x0BE1, 0x0C84, 50000, 0, modeCountdown);
  songRecordAt(b, 0x0BC5, 0x0C8A, 10000, 0);
  songRecordAt(b, 0x0BFD, 0x0C8A, 10000, 0);
  // Everything else: an amount and a jingle.
  std::uint64_t score = 1000;
  for (const std::uint16_t at : {0x070D, 0x0729, 0x0745, 0x0761, 0x077D, 0x0799, 0x07B5, 0x07D1, 0x07ED, 0x0809, 0x0825,
                                 0x0841, 0x085D, 0x0879, 0x0895, 0x08B1, 0x08CD, 0x08E9, 0x093E, 0x095A, 0x0976, 0x0992,
                                 0x09AE, 0x09CA, 0x09E6, 0x0A02, 0x0A1E, 0x0A3A, 0x0A56, 0x0A72, 0x0AAB, 0x0AC7, 0x0AE3,
                                 0x0AFF, 0x0B1B, 0x0B54, 0x0B70}) {
    songRecordAt(b, at, 0x0C8A, score, score / 10);
    score += 1000;
  }
  for (const std::uint16_t at : {0x0921, 0x0A8E, 0x0B37, 0x0B8C}) priorityRecordAt(b, at, 5, 5000, 500);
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
}

void sequences(TableBuilder& b) {
  // The end of a ball: the modes' totals join the bonus, the multiplier,
  // the count, then the next player.
  words(b, endOfBall, {showText0, dataRef(textBonus), 344, routineRef(0x2D3F), routineRef(0x2D69), routineRef(0x2CCD),
                       dataRef(endOfBall + 18), routineRef(0x2CFD), 0, routineRef(0x0317), waitFor, 20,
                       routineRef(0x0AB2), 0});
  words(b, awardShown, {showText0, dataRef(textAward), 336, waitFor, 30, routineRef(0x2C52), 0, 0});
  words(b, modeCountdown, {countdownStart, 3, 0, routineRef(0x010C), 0});
  words(b, 0x1477, {showText0, dataRef(textSaved), 336, waitFor, 60, 0});
  words(b, 0x1BF0, {showText0, dataRef(textTilt), 336, 0});
  for (const std::uint16_t s : {0x148D, 0x1647, 0x1651, 0x166F}) words(b, s, {waitFor, 1, 0});
}

void playfield(TableBuilder& b) {
  // Target patches (down and raised) and the ramp entrance's closed patch.
  for (std::uint16_t i = 0; i < 30; ++i) {
    b.data(static_cast<std::uint16_t>(0x68B0 + i), 0xFF).data(static_cast<std::uint16_t>(0x68F0 + i), 0xFF);
    b.data(static_cast<std::uint16_t>(0x68D0 + i), 0x00).data(static_cast<std::uint16_t>(0x6910 + i), 0x00);
  }
  for (std::uint16_t i = 0; i < 15; ++i) b.data(static_cast<std::uint16_t>(0x6940 + i), 0xFF).data(static_cast<std::uint16_t>(0x6930 + i), 0);
  for (std::uint16_t i = 0; i < 36; ++i) b.data(static_cast<std::uint16_t>(0x1332 + i), 0xFF);
  // No zones while tilted.
  b.dataWord(0x0EA3, 0).dataWord(0x0EC3, 0);
}

}  // namespace

void addCarnivalRules(TableBuilder& b) {
  addFlowLamps(b);
  lampChain(b);
  addFlowSounds(b);
  scoreRecords(b);
  addFlowTexts(b);
  addFlowSequences(b);
  sequences(b);
  addFlowRecords(b);
  // The ball's places: the new ball, the serve, its speed.
  b.immw(0x0BF7, 4, 300).immw(0x0BFD, 4, 540).immw(0x0CFF, 4, 300).immw(0x0D05, 4, 520).immw(0x0D33, 4, 0);
  playfield(b);
}

}  // namespace lumen::test
