#include "tests/tables/graveyard_under_test.h"

#include <cstdio>

#include "engine/derived_offset_maps.h"
#include "tests/tables/carnival_under_test.h"
#include "tools/builders/table_builder.h"
#include "tools/builders/table_translation.h"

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

// The rows that place `lacks` where the demo layout of table 4 has them.
std::string graveyardMapRows(const std::vector<SharedOffset>& lacks) {
  const OffsetMaps& layout = *TableTranslation::forTable(3).maps();
  std::string text = "# The rows of the Graveyard of the tests\n";
  for (const SharedOffset& o : lacks) {
    const std::string_view group = o.kind == OffsetKind::data           ? "data"
                                   : o.kind == OffsetKind::codeVariable ? "codevar"
                                   : o.kind == OffsetKind::routine      ? "routine"
                                                                        : "common";
    char line[40];
    std::snprintf(line, sizeof line, "%.*s %04x - - %04x\n", static_cast<int>(group.size()), group.data(), o.offset,
                  layout.lookup(o.kind, 3, o.offset).value_or(0xFFFF));
    text += line;
  }
  return text;
}

// The demo layout of table 4.
std::shared_ptr<const OffsetMaps> graveyardMaps() { return TableTranslation::forTable(3).maps(); }

namespace {
TableBuilder graveyardBuilder() {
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
  return b;
}
}  // namespace

std::vector<std::uint8_t> graveyardProgram() { return graveyardBuilder().build(); }

// What carnivalForFrames gives Carnival, at the places graveyardMaps gives
// Carnival's offsets; Graveyard's own sequences do nothing.
std::vector<std::uint8_t> graveyardForFrames(const OffsetMaps& maps) {
  TableBuilder b = graveyardBuilder();
  const auto d = [&](std::uint16_t x) { return maps.data(3, x).value(); };
  const auto r = [&](std::uint16_t x) { return maps.routine(3, x).value(); };
  const auto plus = [](std::uint16_t x, int k) { return static_cast<std::uint16_t>(x + k); };
  b.immw(r(0x5B2A), 1, 50).immw(r(0x3873), 1, 50);
  for (std::uint16_t i = 0; i < 50; ++i) b.dataWord(plus(d(0x331B), 2 * i), r(0x69FC));
  b.dataWord(d(0x338C), r(0x69FC)).dataWord(d(0x23A7), r(0x69FC)).dataWord(d(0x36FA), r(0x69FC));
  b.dataWord(d(0x33E7), r(0x535B));
  b.immb(r(0x4AFA), 1, 0x0F).immb(r(0x4B01), 1, 0x01);
  b.immw(r(0x57E1), 1, 60);
  b.dataWord(d(0x3314), d(0x2F2C));
  b.dataWord(d(0x0F41), 0xFFFF);
  b.dataWord(d(0x373D), 255);
  b.data(d(0x36E9), 255);
  b.data(d(0x33E3), 255);  // players may be taken in attract mode
  b.immw(r(0x05D4), 1, 67);  // the player record's size
  for (const std::uint16_t sequence : {0x14B9, 0x17C4, 0x19D4, 0x1ADC, 0x1AEA, 0x1ACC, 0x18EA, 0x13F7, 0x4414}) {
    b.dataWord(d(sequence), r(0x4D52)).dataWord(plus(d(sequence), 2), 1);
  }
  for (const std::uint16_t sequence : {0x1C0F, 0x1CA3, 0x1DD9, 0x203E, 0x22FC, 0x2368}) b.dataWord(sequence, nothing);
  // The high-score table and the large digits' block (all pictures empty),
  // 8000 past where carnivalForPhysics has them, out of the way of the
  // physics' data.
  const std::uint16_t highScores = 0xF800;
  const std::uint16_t pictureOffsets = 0xFA00;
  const std::uint16_t largeNumber = 0xFC10;
  b.immw(r(0x6377), 1, highScores).immw(r(0x5425), 1, highScores).immw(r(0x04AF), 1, highScores);
  b.immw(r(0x05B5), 1, highScores + 47).immw(r(0x05B8), 1, highScores + 63);
  b.codeWord(static_cast<std::uint16_t>(r(0x531C) - 2), 0x0810 + 0x8300);
  for (const std::uint16_t at : {200, 281}) {
    b.farByte(0x8300, at, static_cast<std::uint8_t>(pictureOffsets)).farByte(0x8300, at + 1u, pictureOffsets >> 8);
  }
  for (const std::uint16_t k : {0, 2, 4}) {
    const auto to = static_cast<std::uint16_t>(largeNumber + k);
    b.farByte(0x8300, 129u + 2 * k, static_cast<std::uint8_t>(to)).farByte(0x8300, 130u + 2 * k, to >> 8);
  }
  b.farByte(0x8300, 1000, 0xC3);  // every digit picture: an empty picture at offset 1000
  for (std::uint16_t c = 0; c < 256; ++c) b.dataWord(plus(pictureOffsets, 2 * c), 1000);
  return b.build();
}

GraveyardInPlay::GraveyardInPlay()
    : table(std::make_unique<Graveyard>(graveyardForFrames(*graveyardMaps()), graveyardMaps())) {
  table->attachPhysics(std::make_unique<PhysicsDouble>(log));
  table->attachSongs(std::make_unique<SongsDouble>(log));
  table->setSoundDriver(&sound);
  table->seedRandom(1994);
  table->start(Engine::startBytesFromSettings({3, 1, 1, 0, 0, 0}), nullptr);
}

void GraveyardInPlay::press(std::uint8_t scanCode) { pressKey(*table, scanCode); }

void GraveyardInPlay::frames(int count) {
  for (int i = 0; i < count && !table->stopped(); ++i) {
    table->frame();
    log.calls.clear();
  }
}

GraveyardUnderTest::GraveyardUnderTest(const std::vector<std::uint8_t>& program)
    : table(std::make_unique<Graveyard>(program, graveyardMaps())) {
  readyForCalls(*table, log, sound);
  table->setCodeWord(static_cast<std::uint16_t>(table->R<0x05D4>() + 1), 67);
  table->dataByte(0x3CEA) = 1;  // the first player
  table->dataByte(0x3CE6) = 1;
  table->resetTable();
}

bool GraveyardUnderTest::lit(std::uint16_t lamp) {
  return table->dataByte(static_cast<std::uint16_t>(lampStates + lamp)) == 255;
}

bool GraveyardUnderTest::blinking(std::uint8_t lamp) { return blinkEntry(*table, blinkTable, lamp).has_value(); }

}  // namespace lumen::test
