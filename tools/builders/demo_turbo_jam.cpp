#include "tools/builders/demo_turbo_jam.h"

#include <array>
#include <string>

#include "tools/builders/demo_flow_data.h"
#include "tools/builders/demo_turbo_jam_playfield.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// Turbo Jam's own offsets: its score records, amounts, sounds, songs,
// sequences and texts (the rules name them directly).
constexpr std::array<std::uint16_t, 31> ruleRecords{
    0x0393, 0x03AF, 0x03CC, 0x03E9, 0x0406, 0x0423, 0x043F, 0x045B, 0x0477, 0x0493, 0x04AF, 0x04CB, 0x04EA, 0x0506, 0x0522,
    0x053E, 0x055A, 0x0576, 0x0592, 0x05AE, 0x05CA, 0x05E6, 0x0602, 0x061E, 0x063A, 0x0657, 0x0673, 0x0690, 0x06AD, 0x06C9,
    0x06E6};
constexpr std::uint16_t lastRuleRecord = 0x0704, lapRecords = 0x0721, multiplierRecords = 0x087D;
constexpr std::uint16_t launched = 0x12A4, modeB = 0x12BC, modeA = 0x137F, ladderCleared = 0x138F, extraBallShown = 0x157E,
                        kickerShown = 0x17FA, tilted = 0x1D1B;
// Display texts with the three-character numbers the rules write (at
// D 1924, D 1937 and D 19B5).
constexpr std::uint16_t textMilestone = 0x191F, textLapRecord = 0x1932, textLaps = 0x19B1;
// Our texts in the own area (kept where the layout puts it).
constexpr std::uint16_t textLaunch = ownTexts, textModeA = textLaunch + 0x10,
                        textModeB = textLaunch + 0x20, textExtraBall = textLaunch + 0x30, textStage = textLaunch + 0x40,
                        textBank = textLaunch + 0x50;

void songsAndSounds(TableBuilder& b) {
  // Sounds {instrument, note, unused, channel}: the drain, the release, a
  // rule's, the targets'.
  b.ownBytes(0x09FE, {3, 20, 0, 1}).ownBytes(0x0A0E, {6, 30, 0, 2}).ownBytes(0x0A1A, {5, 26, 0, 3});
  b.ownBytes(0x0A2A, {2, 34, 0, 1});
  // Songs {position, loops, priority}: the table song from the start, the
  // launch's, jingles for the modes, silence for a tilt.
  b.ownBytes(0x0A41, {0, 0, 0}).ownBytes(0x0A44, {0, 0, 1}).ownBytes(0x0A47, {1, 1, 10}).ownBytes(0x0A4A, {2, 1, 20});
  b.ownBytes(0x0A4D, {3, 0, 40}).ownBytes(0x0AA1, {1, 1, 20}).ownBytes(0x0AA7, {2, 1, 25}).ownBytes(0x0AAA, {1, 1, 20});
}

void amounts(TableBuilder& b) {
  // A shot grows the jackpot by 2,500 from its base of 100,000; a lap is
  // worth 1,000 of lap value and 500 in the bonus count; the modes' awards
  // grow by 25,000; a bank target scores 3,000 with 10 bonus units; a
  // completed bank grows the jackpot by 10,000 (D 03D0, inside record 03CC).
  struct Amount {
    std::uint16_t at;
    std::uint64_t value;
  };
  for (const Amount& a : {Amount{0x0976, 2500}, Amount{0x0982, 100000}, Amount{0x098E, 1000}, Amount{0x099A, 500},
                          Amount{0x09A6, 25000}, Amount{0x09B2, 3000}, Amount{0x09CA, 10}, Amount{0x09E2, 25000}}) {
    b.ownBytes(a.at, digits(a.value));
  }
  // The stage award's bonus lamps: the six-lamp ladder's first five.
  for (std::uint16_t i = 0; i < 5; ++i) b.ownData(static_cast<std::uint16_t>(0x108F + 4 * i), static_cast<std::uint8_t>(26 + i));
}

void scoreRecords(TableBuilder& b) {
  const Word jingle = dataRef(0x0C8A);
  addRuleRecords(b, ruleRecords, lastRuleRecord);
  b.ownBytes(lastRuleRecord, songRecord(b, jingle, 50000, 5000));
  // The ball's end (the drain's record): its sequence counts the bonus.
  b.ownBytes(0x063A, songRecord(b, dataRef(0x0C8A), 0, 0, dataRef(endOfBall)));
  // What the laps show: the milestone coming, the lap record, each lap.
  b.ownBytes(0x03AF, priorityRecord(b, 5, 2000, 200, ownSequence(0)));
  b.ownBytes(0x0406, priorityRecord(b, 5, 4000, 400, ownSequence(1)));
  b.ownBytes(0x03CC, priorityRecord(b, 5, 10000, 100, ownSequence(2)));
  b.ownBytes(0x03E9, priorityRecord(b, 5, 20000, 200, ownSequence(2)));
  for (std::uint16_t k = 0; k < 12; ++k) {
    b.ownBytes(static_cast<std::uint16_t>(lapRecords + 29 * k), priorityRecord(b, 5, 10000 + 5000 * k, 1000, ownSequence(2)));
  }
  // The bank and stage awards show their texts.
  b.ownBytes(0x05AE, songRecord(b, dataRef(0x0C8D), 25000, 2500, ownSequence(3)));
  b.ownBytes(0x0690, songRecord(b, jingle, 2000, 200, ownSequence(4)));
  // The multiplier ladder: 10,000 more a step.
  for (std::uint16_t i = 0; i < 8; ++i) {
    b.ownBytes(static_cast<std::uint16_t>(multiplierRecords + 28 * i), songRecord(b, jingle, 10000 * (i + 1), 0));
  }
}

void sequences(TableBuilder& b) {
  addTexts(b, {{textLaunch, "TURBO"}, {textModeA, "DOUBLE"}, {textModeB, "JAM MODE"}, {textExtraBall, "EXTRA BALL"},
               {textStage, "STAGE"}, {textBank, "TARGET"}});
  b.ownBytes(textMilestone, displayText("GOAL 030"));
  b.ownBytes(textLapRecord, displayText("BEST 040"));
  b.ownBytes(textLaps, displayText("LAP 000"));
  // The end of a ball: the multiplier, the laps into the bonus, the count,
  // then the next player.
  addEndOfBall(b, 0x2602, 0x26C8);
  b.ownBytes(launched, showing(b, dataRef(textLaunch), 30));
  b.ownBytes(modeB, showing(b, dataRef(textModeB), 60));
  b.ownBytes(modeA, showing(b, dataRef(textModeA), 60));
  b.ownBytes(ladderCleared, showing(b, dataRef(textModeA), 30));
  b.ownBytes(extraBallShown, showing(b, dataRef(textExtraBall), 60));
  b.ownBytes(kickerShown, showing(b, dataRef(textLaunch), 20));
  b.ownBytes(tilted, wordBytes(b, {showText0, dataRef(textTilt), 336, 0}));
  // The laps' texts, the stage's, the bank's.
  addShowingSequences(b, ownSequences, {textMilestone, textLapRecord, textLaps, dataRef(textStage), dataRef(textBank)});
}

void rules(TableBuilder& b) {
  songsAndSounds(b);
  amounts(b);
  scoreRecords(b);
  sequences(b);
}

}  // namespace

std::vector<std::uint8_t> demoTurboJam() {
  // 67 lamps: the stage lamps end the rules' list.
  return buildDemoTable({.layout = 1,
                         .recordSize = 92,
                         .lamps = 67,
                         .rules = rules,
                         .contacts = addTurboJamBoxes,
                         .playfield = addTurboJamPlayfield});
}

}  // namespace lumen::test
