#include "tests/tables/graveyard_under_test.h"

#include "engine/shared_offsets.h"
#include "tools/builders/table_builder.h"

namespace lumen::test {

namespace {
constexpr std::uint16_t lampStates = graveyardLamps;
constexpr std::uint16_t nothing = graveyardNothing;
constexpr std::uint16_t blinkTable = lampStates - 0x3C;  // 15 entries right below the lamp states

// A score record with a song (28 bytes): amounts and a sequence.
void scoreRecordAt(TableBuilder& b, std::uint16_t at, std::uint8_t scoreDigit, std::uint16_t sequence) {
  b.dataWord(at, 0x7F00);
  b.data(static_cast<std::uint16_t>(at + 2 + 11), scoreDigit);
  b.dataWord(static_cast<std::uint16_t>(at + 26), sequence);
}
}  // namespace

// The maps of this test's Graveyard program: the known rows, and for every
// other Carnival offset Graveyard's code reaches, the place this program gives
// it. Carnival's variables that the rows do not place lie 8000 further (the
// blink table right below the lamp states, as in Carnival), the routines
// from C000 on, the code variables 8000 further, the segments where
// Carnival has them.
std::shared_ptr<const OffsetMaps> graveyardMaps() {
  static const std::shared_ptr<const OffsetMaps> built = [] {
    auto maps = std::make_shared<OffsetMaps>(offsetMapRows);
    std::uint16_t nextRoutine = 0xC000;
    for (const SharedOffset& o : offsetsReachedBy(3)) {
      if (maps->lookup(o.kind, 3, o.offset)) continue;
      switch (o.kind) {
        case OffsetKind::data: maps->dataMap[2][o.offset] = static_cast<std::uint16_t>(o.offset + 0x8000); break;
        case OffsetKind::codeVariable:
          maps->codeVariableMap[2][o.offset] = static_cast<std::uint16_t>(o.offset + 0x8000);
          break;
        case OffsetKind::routine:
          maps->routineMap[2][o.offset] = nextRoutine;
          nextRoutine = static_cast<std::uint16_t>(nextRoutine + 4);
          break;
        case OffsetKind::segment: maps->commonMap[2][o.offset] = o.offset; break;
      }
    }
    maps->dataMap[2][0x3555] = blinkTable;
    // Graveyard's own match stands where Carnival's set-up and draw are.
    maps->routineMap[2][0x07FA] = 0x07F4;
    maps->routineMap[2][0x089F] = 0x08A4;
    return std::shared_ptr<const OffsetMaps>(maps);
  }();
  return built;
}

// Graveyard's program of this test: the rules' score records (each adds 1
// to the score and starts a sequence that does nothing), some of the game
// data's amounts and the scoop ladder; its picture records are empty.
std::vector<std::uint8_t> graveyardProgram() {
  TableBuilder b(3);
  b.dataWord(0x7000, nothing);  // a sequence that does nothing
  for (const std::uint16_t r : {0x033D, 0x0376, 0x048F, 0x04AB, 0x04C7, 0x0537, 0x0553, 0x056F, 0x058C, 0x05A8, 0x05C4,
                                0x05E0, 0x0618, 0x0634, 0x0650, 0x066C, 0x0688, 0x06A4, 0x06C0, 0x06DC, 0x06F8, 0x0714,
                                0x0730, 0x074C, 0x0768, 0x0784, 0x07A0, 0x07BC, 0x07D8, 0x07F4, 0x0810, 0x082C, 0x0848,
                                0x0864, 0x0880}) {
    scoreRecordAt(b, r, 1, 0x7000);
  }
  b.data(0x089C + 11, 1);   // the ramp value grows by 1
  b.data(0x08A8 + 11, 5);   // each ramp is worth 5 in the bonus
  b.data(0x02A5 + 11, 7);   // the hole's base value
  b.data(0x00EE + 11, 2);   // the jackpots' start
  // The scoop ladder: step k lights lamp 31 + k, calls nothing, scores 05E0.
  for (std::uint16_t k = 0; k < 8; ++k) {
    const auto step = static_cast<std::uint16_t>(0x0305 + 7 * k);
    b.data(step, static_cast<std::uint8_t>(31 + k));
    b.dataWord(static_cast<std::uint16_t>(step + 1), nothing);
    b.dataWord(static_cast<std::uint16_t>(step + 3), 0x05E0);
    b.dataWord(static_cast<std::uint16_t>(step + 5), 0x0376);
  }
  return b.build();
}

GraveyardUnderTest::GraveyardUnderTest(const std::vector<std::uint8_t>& program)
    : table(std::make_unique<Graveyard>(program, graveyardMaps())) {
  table->attachSongs(std::make_unique<SongsDouble>(log));
  table->setSoundDriver(&sound);
  table->seedRandom(1994);
  table->setCodeWord(static_cast<std::uint16_t>(table->R<0x05D4>() + 1), 67);
  table->setDW<0x3314>(table->at<0x2F2C>());
  table->setCodeWord(static_cast<std::uint16_t>(table->R<0x5B2A>() + 1), 50);
  for (std::uint16_t i = 0; i < 50; ++i) {
    table->setDataWord(static_cast<std::uint16_t>(table->at<0x331B>() + 2 * i), table->R<0x69FC>());
  }
  table->dataByte(0x3CEA) = 1;  // the first player
  table->dataByte(0x3CE6) = 1;
  table->resetTable();
}

bool GraveyardUnderTest::lit(std::uint16_t lamp) {
  return table->dataByte(static_cast<std::uint16_t>(lampStates + lamp)) == 255;
}

bool GraveyardUnderTest::blinking(std::uint8_t lamp) {
  for (std::uint16_t e = 0; e < 15; ++e) {
    if (table->dataByte(static_cast<std::uint16_t>(blinkTable + 4 * e)) == lamp) return true;
  }
  return false;
}

}  // namespace lumen::test
