#include "tools/builders/demo_graveyard.h"

#include <array>

#include "tools/builders/demo_flow_data.h"
#include "tools/builders/demo_graveyard_playfield.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {

// Graveyard's own offsets (the rules name them directly).
constexpr std::array<std::uint16_t, 35> ruleRecords{
    0x033D, 0x0376, 0x048F, 0x04AB, 0x04C7, 0x0537, 0x0553, 0x056F, 0x058C, 0x05A8, 0x05C4, 0x05E0,
    0x0618, 0x0634, 0x0650, 0x066C, 0x0688, 0x06A4, 0x06C0, 0x06DC, 0x06F8, 0x0714, 0x0730, 0x074C,
    0x0768, 0x0784, 0x07A0, 0x07BC, 0x07D8, 0x07F4, 0x0810, 0x082C, 0x0848, 0x0864, 0x0880};
constexpr std::uint16_t launched = 0x1C0F, modeOne = 0x1CA3, modeTwo = 0x1DD9, extraBallShown = 0x203E,
                        kickerShown = 0x22FC, tilted = 0x2368;
// Display texts with the three-character numbers the ramp writes (at
// D 1E40, D 1EB0 and D 1EC5).
constexpr std::uint16_t textRamps = 0x1E3C, textFirstGoal = 0x1EAC, textGoal = 0x1EC1;
// A ramp shows the big pictures, then its count.
constexpr std::uint16_t rampShown = ownSequences + 0x40, lastGhost = 130;
// Our texts in the own area (kept where the layout puts it).
constexpr std::uint16_t textLaunch = ownTexts, textMode = textLaunch + 0x10,
                        textExtraBall = textLaunch + 0x20, textLane = textLaunch + 0x30, textBank = textLaunch + 0x40,
                        textGhost = textLaunch + 0x50, textBlank = textLaunch + 0x60;

void songsAndSounds(TableBuilder& b) {
  // Sounds {instrument, note, unused, channel}; the nine targets' note.
  b.ownBytes(0x08BC, {3, 20, 0, 1}).ownBytes(0x08CC, {6, 30, 0, 2}).ownBytes(0x08D0, {5, 26, 0, 3});
  b.ownBytes(0x08D4, {2, 34, 0, 1}).ownBytes(0x08D8, {4, 28, 0, 2}).ownBytes(0x08DC, {1, 24, 0, 3});
  // Songs {position, loops, priority}: the table song at the game's start,
  // a ball's start, the launch, jingles for the cues and the match, silence
  // for a tilt.
  b.ownBytes(0x08EF, {0, 0, 0}).ownBytes(0x08F2, {1, 1, 5}).ownBytes(0x08F5, {0, 0, 1}).ownBytes(0x08F8, {1, 1, 10});
  b.ownBytes(0x08FB, {2, 1, 20}).ownBytes(0x08FE, {3, 0, 40}).ownBytes(0x090D, {2, 1, 30}).ownBytes(0x0910, {3, 1, 30});
  b.ownBytes(0x094F, {0, 0, 1}).ownBytes(0x095B, {1, 1, 20});
}

void amounts(TableBuilder& b) {
  // The twenty amounts the rules add (D 00EE on, 12 bytes each): the
  // jackpots' start, bonus units, target, lane, ramp and hole scores.
  constexpr std::array<std::uint64_t, 20> values{50000, 100, 200, 300, 100, 200, 300, 100, 100, 5000,
                                                 2000,  3000, 2500, 1500, 4000, 3000, 1000, 1000, 1000, 1000};
  for (std::uint16_t k = 0; k < values.size(); ++k) b.ownBytes(static_cast<std::uint16_t>(0x00EE + 12 * k), digits(values[k]));
  // The holes' and locks' values, their bases and growth.
  for (const std::uint16_t at : {0x0275, 0x0299, 0x02BD, 0x02E1}) {
    b.ownBytes(at, digits(10000)).ownBytes(static_cast<std::uint16_t>(at + 12), digits(10000));
    b.ownBytes(static_cast<std::uint16_t>(at + 24), digits(1000));
  }
  // A ramp grows the ramp value by 500 and counts 250 in the bonus.
  b.ownBytes(0x089C, digits(500)).ownBytes(0x08A8, digits(250));
  // The match's delays, slowing: the words at D 0000 on.
  for (std::uint16_t k = 0; k < 40; ++k) b.ownWord(static_cast<std::uint16_t>(2 * k), static_cast<std::uint16_t>(2 + k / 4));
}

void scoreRecords(TableBuilder& b) {
  const Word jingle = dataRef(0x0C8A);
  addRuleRecords(b, ruleRecords);
  // The ball's end (the drain's record) counts the bonus; the ramps show
  // the big pictures and their count, the lanes and the bank their texts.
  b.ownBytes(0x0880, songRecord(b, jingle, 0, 0, dataRef(endOfBall)));
  b.ownBytes(0x0848, songRecord(b, jingle, 10000, 1000, dataRef(rampShown)));
  b.ownBytes(0x0864, songRecord(b, dataRef(0x0C8D), 25000, 2500, dataRef(rampShown)));
  b.ownBytes(0x058C, songRecord(b, jingle, 20000, 2000, ownSequence(1)));
  b.ownBytes(0x0376, songRecord(b, dataRef(0x0C8D), 50000, 5000, ownSequence(2)));
  // The scoop ladder: step k lights lamp 31 + k, calls the step that does
  // nothing, scores its record; the bank scores 0376 meanwhile.
  for (std::uint16_t k = 0; k < 8; ++k) {
    const auto step = static_cast<std::uint16_t>(0x0305 + 7 * k);
    b.ownData(step, static_cast<std::uint8_t>(31 + k)).ownWord(static_cast<std::uint16_t>(step + 1), 0x35A6);
    b.ownWord(static_cast<std::uint16_t>(step + 3), 0x05E0).ownWord(static_cast<std::uint16_t>(step + 5), 0x0376);
  }
}

void sequences(TableBuilder& b) {
  // ('*' is the display's blank: it clears its cell, where a space leaves
  // what was there.)
  addTexts(b, {{textLaunch, "GRAVE"}, {textMode, "HAUNTED"}, {textExtraBall, "EXTRA BALL"}, {textLane, "SKILL LANE"},
               {textBank, "BONES"},
               {textGhost, "***GHOST*RAMP**"}, {textBlank, "***************"}});
  b.ownBytes(textRamps, displayText("RAMP000"));
  b.ownBytes(textFirstGoal, displayText("NEXT010"));
  b.ownBytes(textGoal, displayText("NEXT020"));
  // The end of a ball: the multiplier, the ramps into the bonus, the count,
  // then the next player.
  addEndOfBall(b, 0x35FF, 0x3418);
  b.ownBytes(launched, showing(b, dataRef(textLaunch), 30));
  b.ownBytes(modeOne, showing(b, dataRef(textMode), 60));
  b.ownBytes(modeTwo, showing(b, dataRef(textMode), 60));
  b.ownBytes(extraBallShown, showing(b, dataRef(textExtraBall), 60));
  b.ownBytes(kickerShown, showing(b, dataRef(textLaunch), 20));
  b.ownBytes(tilted, wordBytes(b, {showText0, dataRef(textTilt), 336, 0}));
  addShowingSequences(b, ownSequences, {textRamps, dataRef(textLane), dataRef(textBank)});
  b.dataBytes(rampShown, wordBytes(b, {showText0, dataRef(textGhost), 336, 0x3681, lastGhost, waitFor, 40, showText0,
                                       dataRef(textBlank), 336, showText0, textRamps, 336, waitFor, 40, 0}));
}

// The big pictures (20 x 8 dots, four dots a byte in bits 7, 5, 3 and 1):
// a ghost rising from its grave beside a tombstone, one picture a frame
// from 151 down to the last. The segment word the step reads names the
// left flipper's picture block, whose twelve pictures (5184 bytes) end
// before picture 130 begins.
void bigPictures(TableBuilder& b) {
  constexpr std::uint16_t block = 0x4C54;
  constexpr std::array<const char*, 6> ghost{"..###..", ".#####.", "##.#.##", "#######", "#######", "#.#.#.#"};
  constexpr std::array<const char*, 6> stone{"..##..", ".####.", "##..##", "#....#", "#.##.#", "######"};
  for (std::uint16_t k = lastGhost; k < 152; ++k) {
    const int risen = (151 - k) / 3;  // rows of the ghost above the ground
    const int left = 2 + ((151 - k) / 2) % 2;
    std::array<std::array<bool, 20>, 8> dots{};
    for (int x = 0; x < 20; ++x) dots[7][static_cast<std::size_t>(x)] = true;
    for (std::size_t r = 0; r < stone.size(); ++r) {
      for (std::size_t c = 0; stone[r][c] != 0; ++c) dots[r + 1][13 + c] = stone[r][c] == '#';
    }
    for (int r = 0; r < 6; ++r) {
      const int row = 7 - risen + r;
      if (row < 0 || row >= 7) continue;
      for (int c = 0; c < 7; ++c) {
        if (ghost[static_cast<std::size_t>(r)][c] == '#') dots[static_cast<std::size_t>(row)][static_cast<std::size_t>(left + c)] = true;
      }
    }
    for (std::uint32_t row = 0; row < 8; ++row) {
      for (std::uint32_t column = 0; column < 5; ++column) {
        std::uint8_t byte = 0;
        for (std::uint32_t d = 0; d < 4; ++d) {
          if (dots[row][4 * column + d]) byte = static_cast<std::uint8_t>(byte | (0x80 >> (2 * d)));
        }
        b.farByte(block, 40u * k + 5 * row + column, byte);
      }
    }
  }
  b.ownCodeWord(0x3697, b.translation().segment(block)).relocation(0x3697, 0x0010);
}

void rules(TableBuilder& b) {
  songsAndSounds(b);
  amounts(b);
  scoreRecords(b);
  sequences(b);
  bigPictures(b);
}

}  // namespace

std::vector<std::uint8_t> demoGraveyard() {
  return buildDemoTable({.layout = 3,
                         .recordSize = 67,
                         .lamps = 56,
                         .rules = rules,
                         .contacts = addGraveyardBoxes,
                         .playfield = addGraveyardPlayfield});
}

}  // namespace lumen::test
