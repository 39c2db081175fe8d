#include "tests/tables/quiz_night_under_test.h"

#include <array>
#include <optional>

#include "tests/tables/carnival_under_test.h"
#include "tools/builders/table_translation.h"

namespace lumen::test {

namespace {
constexpr int tableIndex = 2;
constexpr std::uint16_t nothing = 0x455A;      // Quiz Night's handler that does nothing
constexpr std::uint16_t quietSequence = 0x7000;

// The rules' score records. Those 29 bytes apart from the next have no song
// and claim the music with priority 0; the others name a song.
constexpr std::array<std::uint16_t, 42> scoreRecords{
    0x03BE, 0x03DA, 0x03F6, 0x0413, 0x0430, 0x044D, 0x046A, 0x0487, 0x04A4, 0x04C1, 0x04DE, 0x04FB, 0x0518, 0x0535,
    0x0551, 0x056D, 0x0589, 0x05A5, 0x05C1, 0x05DD, 0x05F9, 0x0615, 0x063D, 0x0659, 0x0675, 0x0691, 0x06AD, 0x06C9,
    0x06E5, 0x0701, 0x071E, 0x073B, 0x0758, 0x0774, 0x0790, 0x07AC, 0x07C8, 0x07E4, 0x0800, 0x081C, 0x0838, 0x0854};
}  // namespace

// Where this program keeps what the rules share with the flow: the demo
// layout of table 3.
std::shared_ptr<const OffsetMaps> quizNightMaps() { return TableTranslation::forTable(tableIndex).maps(); }

TableBuilder quizNightProgram() {
  TableBuilder b(2);
  b.dataWord(quietSequence, nothing);
  for (std::size_t i = 0; i + 1 < scoreRecords.size(); ++i) {
    const std::uint16_t at = scoreRecords[i];
    const bool withSong = scoreRecords[i + 1] - at != 29;
    const auto amounts = static_cast<std::uint16_t>(at + (withSong ? 2 : 3));
    if (withSong) b.dataWord(at, 0x7F00);
    b.data(static_cast<std::uint16_t>(amounts + 11), 1);
    b.dataWord(static_cast<std::uint16_t>(amounts + 24), quietSequence);
  }
  // The wheel: four delays of 3 frames; the prizes 5 (place 0's own), then
  // 10 + place; the amounts; the multipliers 2, 3, 4, 5, 6 and 10.
  for (std::uint16_t i = 0; i < 4; ++i) b.dataWord(static_cast<std::uint16_t>(0x00D0 + 2 * i), 3);
  b.dataWord(0x00D8, 0xFFFF);
  b.data(0x0131 + 11, 5);
  for (std::uint16_t k = 0; k < 8; ++k) {
    b.data(static_cast<std::uint16_t>(0x013D + 12 * k + 10), 1).data(static_cast<std::uint16_t>(0x013D + 12 * k + 11),
                                                                     static_cast<std::uint8_t>(k));
  }
  b.data(0x019D + 11, 2).data(0x01A9 + 11, 3).data(0x01D3 + 11, 4).data(0x01DF + 11, 7).data(0x0631 + 11, 9);
  const std::array<std::uint8_t, 6> multipliers{2, 3, 4, 5, 6, 10};
  for (std::uint16_t k = 0; k < 6; ++k) {
    b.data(static_cast<std::uint16_t>(0x01C1 + k), multipliers[k]);
    b.dataWord(static_cast<std::uint16_t>(0x01C7 + 2 * k), quietSequence);
  }
  // The sequences the rules run.
  for (const std::uint16_t sequence : {0x0E9E, 0x10EF, 0x10FD, 0x12E7, 0x12F9, 0x12FF, 0x1309, 0x19DC, 0x1A0A}) {
    b.dataWord(sequence, nothing);
  }
  // The pictures the rules patch into the masks: each a byte of its own.
  for (const auto& [at, value] : std::array<std::array<std::uint16_t, 2>, 12>{{{0x6190, 0x61},
                                                                               {0x61E0, 0x6E},
                                                                               {0x6230, 0x62},
                                                                               {0x6280, 0x68},
                                                                               {0x62D0, 0xD0},
                                                                               {0x6370, 0x70},
                                                                               {0x6394, 0x94},
                                                                               {0x6484, 0x84},
                                                                               {0x6574, 0x74},
                                                                               {0x6624, 0x24},
                                                                               {0x6300, 0x30},
                                                                               {0x6350, 0x50}}}) {
    b.data(at, static_cast<std::uint8_t>(value));
  }
  return b;
}

TableBuilder quizNightForFrames() {
  TableBuilder b = quizNightProgram();
  const OffsetMaps& maps = *quizNightMaps();
  const auto d = [&](std::uint16_t x) { return maps.data(tableIndex, x).value(); };
  const auto r = [&](std::uint16_t x) { return maps.routine(tableIndex, x).value(); };
  const auto immw = [&](std::uint16_t routine, std::uint16_t value) {
    b.codeWord(static_cast<std::uint16_t>(r(routine) + 1), value);
  };
  // The task table: 50 free slots.
  immw(0x5B2A, 50);
  immw(0x3873, 50);
  for (std::uint16_t i = 0; i < 50; ++i) b.dataWord(static_cast<std::uint16_t>(d(0x331B) + 2 * i), r(0x69FC));
  // Handlers that start as "nothing", the display's idle handler.
  for (const std::uint16_t handler : {0x338C, 0x23A7, 0x36FA}) b.dataWord(d(handler), r(0x69FC));
  b.dataWord(d(0x33E7), r(0x535B));
  b.code(static_cast<std::uint16_t>(maps.codeVariable(tableIndex, 0x444B).value()), 0);
  b.code(static_cast<std::uint16_t>(maps.codeVariable(tableIndex, 0x444A).value()), 0);
  // Dot colours, the blink table's size, the lamp queue, the record size.
  b.code(static_cast<std::uint16_t>(r(0x4AFA) + 1), 0x0F).code(static_cast<std::uint16_t>(r(0x4B01) + 1), 0x01);
  immw(0x57E1, 60);
  immw(0x05D4, 40);
  b.dataWord(d(0x3314), d(0x2F2C));
  // Timed lamps and colour lists end at once; no codes, no key waiting.
  b.data(0x2C75, 255);  // players may be added
  b.dataWord(d(0x0F41), 0xFFFF).data(d(0x1079), 0).dataWord(d(0x373D), 255).data(d(0x36E9), 255);
  // The sequences that start-up and attract mode run: one instruction that
  // waits one frame.
  for (const std::uint16_t sequence : {0x14B9, 0x17C4, 0x19D4, 0x1ADC, 0x1AEA, 0x1ACC, 0x18EA, 0x13F7, 0x4414}) {
    b.dataWord(d(sequence), r(0x4D52)).dataWord(static_cast<std::uint16_t>(d(sequence) + 2), 1);
  }
  // The high-score table and the large digits' block (all pictures empty),
  // in a free part of the data segment.
  immw(0x6377, 0x5000);
  immw(0x5425, 0x5000);
  b.codeWord(static_cast<std::uint16_t>(r(0x531C) - 2), 0x0810 + 0x8300);
  b.farByte(0x8300, 200, 0x00).farByte(0x8300, 201, 0x51).farByte(0x8300, 281, 0x00).farByte(0x8300, 282, 0x51);
  b.farByte(0x8300, 129, 0x10).farByte(0x8300, 130, 0x54).farByte(0x8300, 133, 0x12).farByte(0x8300, 134, 0x54);
  b.farByte(0x8300, 137, 0x14).farByte(0x8300, 138, 0x54).farByte(0x8300, 1000, 0xC3);
  for (std::uint16_t c = 0; c < 256; ++c) b.dataWord(static_cast<std::uint16_t>(0x5100 + 2 * c), 1000);
  return b;
}

std::unique_ptr<QuizNightUnderTest> QuizNightUnderTest::started() {
  auto t = std::make_unique<QuizNightUnderTest>(quizNightForFrames().build());
  t->table->attachPhysics(std::make_unique<PhysicsDouble>(t->log));
  t->table->start(Engine::startBytesFromSettings({3, 1, 1, 0, 0, 0}), nullptr);
  return t;
}

QuizNightUnderTest::QuizNightUnderTest(const std::vector<std::uint8_t>& program)
    : table(std::make_unique<QuizNight>(program, quizNightMaps())) {
  readyForCalls(*table, log, sound);
  table->setCodeWord(static_cast<std::uint16_t>(table->R<0x05D4>() + 1), 40);
  table->setCodeWord(static_cast<std::uint16_t>(table->R<0x57E1>() + 1), 60);
  table->dataByte(0x2FD6) = 1;  // the first player
  table->resetTable();
}

bool QuizNightUnderTest::lit(std::uint16_t lamp) {
  return table->dataByte(static_cast<std::uint16_t>(quizNightLamps + lamp)) == 255;
}

bool QuizNightUnderTest::blinking(std::uint8_t lamp) { return blinkEntry(*table, quizNightBlinkTable, lamp).has_value(); }

std::uint8_t QuizNightUnderTest::blinkCounter(std::uint8_t lamp) {
  const std::optional<std::uint16_t> entry = blinkEntry(*table, quizNightBlinkTable, lamp);
  return entry ? table->dataByte(static_cast<std::uint16_t>(*entry + 1)) : 0xFF;
}

void QuizNightUnderTest::runTasks(int count) {
  for (int i = 0; i < count; ++i) table->runTasks();
}

void QuizNightUnderTest::passZones(std::uint16_t before, std::uint16_t routine) {
  table->setDataWord(0x2BE6, before);
  table->call(routine);
}

}  // namespace lumen::test
