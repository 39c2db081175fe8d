#include "tests/tables/turbo_jam_under_test.h"

#include <array>
#include <optional>

#include "tests/tables/carnival_under_test.h"
#include "tools/builders/table_builder.h"
#include "tools/builders/table_translation.h"

namespace lumen::test {

namespace {
constexpr std::uint16_t lampStates = turboJamLamps;
constexpr std::uint16_t nothing = turboJamNothing;
constexpr std::uint16_t blinkTable = turboJamBlinkTable;  // 15 entries right below the lamp states (as in the layout)
constexpr std::uint16_t score = 0x464D;

// A score record with a song (28 bytes) that adds `amount` (1 to 9 at
// digit `place` from the right) to the score and starts a sequence.
void scoreRecordAt(TableBuilder& b, std::uint16_t at, std::uint16_t sequence, std::uint8_t amount = 1,
                   std::uint16_t place = 0) {
  b.dataWord(at, 0x7F00);
  b.data(static_cast<std::uint16_t>(at + 2 + 11 - place), amount);
  b.dataWord(static_cast<std::uint16_t>(at + 26), sequence);
}
}  // namespace

// The maps of this test's Turbo Jam program: the demo layout of table 2.
std::shared_ptr<const OffsetMaps> turboJamMaps() { return TableTranslation::forTable(1).maps(); }

// Turbo Jam's program of this test: the rules' score records (each adds 1
// to the score and starts a sequence that does nothing), the sequences the
// rules start, some of the game data's amounts and the bonus-lamp table.
std::vector<std::uint8_t> turboJamProgram() {
  TableBuilder b(1);
  b.dataWord(0x7000, nothing);  // a sequence that does nothing
  for (const std::uint16_t s : {0x17FA, 0x1D1B, 0x12A4, 0x12BC, 0x137F, 0x138F, 0x157E}) b.dataWord(s, nothing);
  for (const std::uint16_t r : {0x0393, 0x03AF, 0x03E9, 0x0406, 0x0423, 0x043F, 0x045B, 0x0477, 0x0493, 0x04AF, 0x04CB,
                                0x04EA, 0x0506, 0x0522, 0x053E, 0x055A, 0x0576, 0x0592, 0x05AE, 0x05CA, 0x05E6, 0x0602,
                                0x061E, 0x063A, 0x0657, 0x0673, 0x0690, 0x06AD, 0x06C9, 0x06E6, 0x0704}) {
    scoreRecordAt(b, r, 0x7000);
  }
  // Record 03CC without a song: its priority byte, then the amounts.
  b.data(0x03CC + 3 + 11, 1);
  b.dataWord(0x03CC + 27, 0x7000);
  for (std::uint16_t k = 0; k < 12; ++k) scoreRecordAt(b, static_cast<std::uint16_t>(0x0721 + 29 * k), 0x7000);
  // The multiplier ladder's steps score 100 times their number.
  for (std::uint16_t i = 0; i < 8; ++i) {
    scoreRecordAt(b, static_cast<std::uint16_t>(0x087D + 28 * i), 0x7000, static_cast<std::uint8_t>(i + 1), 2);
  }
  // Amounts: each shot adds 2 to the jackpot, whose base is 50; a lap is
  // worth 3 of lap value; a lap in the bonus 4; the two mode awards grow by
  // 6 and 7; a bank target scores 10 and 5 bonus units.
  b.data(0x0976 + 11, 2);
  b.data(0x0982 + 10, 5);
  b.data(0x098E + 11, 3);
  b.data(0x099A + 11, 4);
  b.data(0x09A6 + 11, 6);
  b.data(0x09E2 + 11, 7);
  b.data(0x09B2 + 10, 1);
  b.data(0x09CA + 11, 5);
  // The stage award's bonus lamps.
  for (std::uint16_t i = 0; i < 5; ++i) b.data(static_cast<std::uint16_t>(0x108F + 4 * i), static_cast<std::uint8_t>(68 + i));
  return b.build();
}

TurboJamUnderTest::TurboJamUnderTest(const std::vector<std::uint8_t>& program, bool newGame)
    : table(std::make_unique<TurboJam>(program, turboJamMaps())) {
  readyForCalls(*table, log, sound);
  table->setCodeWord(static_cast<std::uint16_t>(table->R<0x57E1>() + 1), 60);  // the blink table's bytes
  table->dataByte(0x37B1) = 1;  // the first player
  if (newGame) table->call(0x0008);  // the jackpot at its base, the records cleared
  table->resetTable();
  for (std::uint16_t i = 0; i < 12; ++i) table->dataByte(static_cast<std::uint16_t>(score + i)) = 0;
}

bool TurboJamUnderTest::lit(std::uint16_t lamp) {
  return table->dataByte(static_cast<std::uint16_t>(lampStates + lamp)) == 255;
}

std::pair<int, int> TurboJamUnderTest::blink(std::uint8_t lamp) {
  const std::optional<std::uint16_t> entry = blinkEntry(*table, blinkTable, lamp);
  if (!entry) return {-1, -1};
  return {table->dataByte(static_cast<std::uint16_t>(*entry + 1)), table->dataByte(static_cast<std::uint16_t>(*entry + 2))};
}

bool TurboJamUnderTest::blinking(std::uint8_t lamp) { return blink(lamp).first >= 0; }

int TurboJamUnderTest::records() {
  int n = 0;
  for (std::uint16_t i = 0; i < 12; ++i) n = n * 10 + table->dataByte(static_cast<std::uint16_t>(score + i));
  return n;
}

void TurboJamUnderTest::taskFrames(int n) {
  for (int i = 0; i < n; ++i) table->runTasks();
}

}  // namespace lumen::test
