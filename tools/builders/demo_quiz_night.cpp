#include "tools/builders/demo_quiz_night.h"

#include <array>

#include "tools/builders/demo_flow_data.h"
#include "tools/builders/demo_quiz_night_playfield.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// Quiz Night's own offsets (the rules name them directly).
constexpr std::array<std::uint16_t, 42> ruleRecords{
    0x03BE, 0x03DA, 0x03F6, 0x0413, 0x0430, 0x044D, 0x046A, 0x0487, 0x04A4, 0x04C1, 0x04DE, 0x04FB, 0x0518, 0x0535,
    0x0551, 0x056D, 0x0589, 0x05A5, 0x05C1, 0x05DD, 0x05F9, 0x0615, 0x063D, 0x0659, 0x0675, 0x0691, 0x06AD, 0x06C9,
    0x06E5, 0x0701, 0x071E, 0x073B, 0x0758, 0x0774, 0x0790, 0x07AC, 0x07C8, 0x07E4, 0x0800, 0x081C, 0x0838, 0x0854};
constexpr std::uint16_t launched = 0x0E9E, questionsReady = 0x10EF, finalReady = 0x10FD, wheelStop = 0x12E7,
                        prize = 0x12F9, wheelStart = 0x12FF, wheelStep = 0x1309, extraBallShown = 0x1738,
                        kickerShown = 0x19DC, tilted = 0x1A0A;
// Our texts in the own area (kept where the layout puts it).
constexpr std::uint16_t textLaunch = ownTexts, textWheel = textLaunch + 0x10,
                        textPrize = textLaunch + 0x20, textQuestion = textLaunch + 0x30, textExtraBall = textLaunch + 0x40,
                        textMultiplier = textLaunch + 0x50, textMode = textLaunch + 0x60;

void songsAndSounds(TableBuilder& b) {
  // Sounds {instrument, note, unused, channel}.
  std::uint8_t instrument = 1;
  for (const std::uint16_t at : {0x0865, 0x0871, 0x0875, 0x0881, 0x0885, 0x0889, 0x089D}) {
    b.ownBytes(at, {instrument, static_cast<std::uint8_t>(20 + 2 * instrument), 0, static_cast<std::uint8_t>(instrument % 4)});
    ++instrument;
  }
  // Songs {position, loops, priority}: the table song, cues and jingles,
  // silence for a tilt.
  b.ownBytes(0x08B0, {2, 1, 20}).ownBytes(0x08B3, {3, 0, 40}).ownBytes(0x08C0, {1, 1, 15}).ownBytes(0x08D2, {0, 0, 1});
  b.ownBytes(0x08DE, {0, 0, 0}).ownBytes(0x08E1, {1, 1, 10}).ownBytes(0x08E8, {2, 1, 10}).ownBytes(0x08EB, {1, 1, 20});
  b.ownBytes(0x08FD, {1, 1, 20}).ownBytes(0x0918, {2, 1, 25}).ownBytes(0x091E, {1, 1, 20});
}

void wheelAndAmounts(TableBuilder& b) {
  // The wheel slows: eight steps, 4 to 18 frames apart.
  for (std::uint16_t i = 0; i < 8; ++i) b.ownWord(static_cast<std::uint16_t>(0x00D0 + 2 * i), static_cast<std::uint16_t>(4 + 2 * i));
  b.ownWord(0x00E0, 0xFFFF);
  // The prizes of the eight places (place 0's own at D 0131), then the
  // amounts after them.
  b.ownBytes(0x0131, digits(5000));
  for (std::uint16_t p = 0; p < 8; ++p) b.ownBytes(static_cast<std::uint16_t>(0x013D + 12 * p), digits(10000 + 5000 * p));
  b.ownBytes(0x019D, digits(1000)).ownBytes(0x01A9, digits(500));
  b.ownBytes(0x01D3, digits(1000)).ownBytes(0x01DF, digits(500));
  b.ownBytes(0x0631, digits(20000)).ownBytes(0x0617, digits(20000));
  // The multipliers 2, 3, 4, 5, 6 and 10, each step showing its text.
  b.ownBytes(0x01C1, {2, 3, 4, 5, 6, 10});
  for (std::uint16_t k = 1; k <= 6; ++k) {
    b.ownWord(static_cast<std::uint16_t>(0x01C5 + 2 * k), b.resolve(ownSequence(3)));
  }
}

void scoreRecords(TableBuilder& b) {
  const Word jingle = dataRef(0x0C8A);
  addRuleRecords(b, ruleRecords);
  // The ball's end (the drain's record) counts the bonus; the questions
  // show their text.
  b.ownBytes(0x0838, songRecord(b, jingle, 0, 0, dataRef(endOfBall)));
  for (const std::uint16_t at : {0x0790, 0x07AC, 0x07C8, 0x07E4}) b.ownBytes(at, priorityRecord(b, 5, 5000, 500, ownSequence(0)));
  b.ownBytes(0x0800, songRecord(b, jingle, 5000, 500, ownSequence(0)));
  b.ownBytes(0x081C, songRecord(b, jingle, 5000, 500, ownSequence(0)));
}

void sequences(TableBuilder& b) {
  addTexts(b, {{textLaunch, "QUIZ"}, {textWheel, "WHEEL"}, {textPrize, "PRIZE"}, {textQuestion, "QUESTION"},
               {textExtraBall, "EXTRA BALL"}, {textMultiplier, "MULTIPLIER"}, {textMode, "QUESTIONS"}});
  // The end of a ball: the multiplier, the passes into the bonus, the
  // count, then the next player.
  addEndOfBall(b, 0x20A4, 0x215B);
  b.ownBytes(launched, showing(b, dataRef(textLaunch), 30));
  b.ownBytes(questionsReady, showing(b, dataRef(textMode), 40));
  b.ownBytes(finalReady, showing(b, dataRef(textMode), 40));
  b.ownBytes(wheelStart, showing(b, dataRef(textWheel), 20));
  b.ownBytes(wheelStep, wordBytes(b, {0x20A3, 0}));
  b.ownBytes(wheelStop, showing(b, dataRef(textWheel), 10));
  b.ownBytes(prize, showing(b, dataRef(textPrize), 40));
  b.ownBytes(extraBallShown, showing(b, dataRef(textExtraBall), 60));
  b.ownBytes(kickerShown, showing(b, dataRef(textLaunch), 20));
  b.ownBytes(tilted, wordBytes(b, {showText0, dataRef(textTilt), 336, 0}));
  addShowingSequences(b, ownSequences,
                      {dataRef(textQuestion), dataRef(textWheel), dataRef(textPrize), dataRef(textMultiplier)});
}

void rules(TableBuilder& b) {
  songsAndSounds(b);
  wheelAndAmounts(b);
  scoreRecords(b);
  sequences(b);
}

}  // namespace

std::vector<std::uint8_t> demoQuizNight() {
  return buildDemoTable({.layout = 2,
                         .recordSize = 40,
                         .lamps = 56,
                         .rules = rules,
                         .playfield = addQuizNightPlayfield});
}

}  // namespace lumen::test
