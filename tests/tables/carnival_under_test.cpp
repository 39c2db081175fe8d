#include "tests/tables/carnival_under_test.h"

#include "audio/table_songs.h"
#include "tools/builders/demo_carnival_rules.h"

namespace lumen::test {

void FallingPhysics::perFrame() {
  // The base's per-frame work runs first. The check repeats every frame, so the routine is called
  // again each frame until D 33CE reaches 255 or D 239C changes.
  PhysicsDouble::perFrame();
  if (engine_.D<0x239C>() == 255 && engine_.D<0x33CE>() != 255) {
    engine_.call(engine_.R<0x0215>());
    engine_.setDrainFlag(true);
  }
}

// `twelve` must hold at least twelve characters, because indexes 0 to 11 are read unchecked. For
// example, "000000000203" writes 2 at at+9, 0 at at+10 and 3 at at+11, with zeros before them.
void putDigits(Engine& engine, std::uint16_t at, const std::string& twelve) {
  for (std::uint16_t i = 0; i < 12; ++i) engine.dataByte(static_cast<std::uint16_t>(at + i)) = static_cast<std::uint8_t>(twelve[i] - '0');
}

std::string digitsAt(Engine& engine, std::uint16_t at) {
  std::string s;
  // This is the inverse of putDigits. Any byte above 9 comes out as a character past '9'.
  for (std::uint16_t i = 0; i < 12; ++i) s.push_back(static_cast<char>('0' + engine.dataByte(static_cast<std::uint16_t>(at + i))));
  return s;
}

void readyForCalls(Engine& table, CallLog& log, SoundDouble& sound) {
  table.attachSongs(std::make_unique<SongsDouble>(log));
  table.setSoundDriver(&sound);
  table.seedRandom(1994);
  // DW 3314 is set to the address of 2F2C, which is the value a test later expects the queue
  // pointer to keep.
  table.setDW<0x3314>(table.at<0x2F2C>());
  table.setCodeWord(static_cast<std::uint16_t>(table.R<0x5B2A>() + 1), 50);
  // Fills 50 two-byte slots, the same count and spacing that taskStarted scans.
  for (std::uint16_t i = 0; i < 50; ++i) {
    table.setDataWord(static_cast<std::uint16_t>(table.at<0x331B>() + 2 * i), table.R<0x69FC>());
  }
}

std::optional<std::uint16_t> blinkEntry(Engine& engine, std::uint16_t blinkTable, std::uint8_t lamp) {
  for (std::uint16_t e = 0; e < 15; ++e) {
    const auto entry = static_cast<std::uint16_t>(blinkTable + 4 * e);
    // The lamp number is the entry's first byte. The scan returns the lowest-addressed match.
    if (engine.dataByte(entry) == lamp) return entry;
  }
  return std::nullopt;
}

std::vector<int> blinkHalfPeriods(Engine& engine, std::uint16_t blinkTable, std::uint8_t lamp) {
  std::vector<int> halves;
  for (std::uint16_t e = 0; e < 15; ++e) {
    const auto entry = static_cast<std::uint16_t>(blinkTable + 4 * e);
    // The half-period is the entry's third byte. A lamp held in several entries gives several
    // values, in address order.
    if (engine.dataByte(entry) == lamp) halves.push_back(engine.dataByte(static_cast<std::uint16_t>(entry + 2)));
  }
  return halves;
}

bool taskStarted(Engine& engine, std::uint16_t routine) {
  for (std::uint16_t i = 0; i < 50; ++i) {
    if (engine.dataWord(static_cast<std::uint16_t>(engine.at<0x331B>() + 2 * i)) == routine) return true;
  }
  return false;
}

TableBuilder carnivalProgram() {
  // The rules are added after the frame-ready layout is built.
  TableBuilder b = carnivalForFrames();
  addCarnivalRules(b);
  return b;
}

CarnivalUnderTest::CarnivalUnderTest(const std::vector<std::uint8_t>& program, const Engine::HighScoreBytes* highScores,
                                     bool started)
    : table(std::make_unique<Carnival>(program)) {
  table->attachPhysics(std::make_unique<FallingPhysics>(log, *table));
  table->attachSongs(std::make_unique<TableSongs>(*table));
  table->setSoundDriver(&sound);
  if (started) start(highScores);
}

void CarnivalUnderTest::start(const Engine::HighScoreBytes* highScores) {
  table->seedRandom(1994);
  // The seed is set before the start, so every fixture draws the same random numbers.
  table->start(Engine::startBytesFromSettings({3, 1, 1, 0, 0, 0}), highScores);
}

void pressKey(Engine& engine, std::uint8_t scanCode) {
  engine.keyboard(scanCode);
  // The release is sent as the press code with bit 7 set, which is the PC keyboard break code;
  // 0x3B, for example, is released as 0xBB.
  engine.keyboard(static_cast<std::uint8_t>(scanCode | 0x80));
  engine.frame();
}

void CarnivalUnderTest::press(std::uint8_t scanCode) { pressKey(*table, scanCode); }

void CarnivalUnderTest::frames(int count) {
  // Ends early once the table stops, so `count` is an upper bound.
  for (int i = 0; i < count && !table->stopped(); ++i) table->frame();
}

void CarnivalUnderTest::startGame(int players) {
  press(0x3B);  // F1: one player
  for (int p = 1; p < players; ++p) {
    frames(16);    // the players key may be taken again after 15 frames
    press(0x1C);   // Return: one more
  }
}

void CarnivalUnderTest::passZone(std::uint16_t routine) {
  // D 3316 holds the routine while it runs, and D 3318 receives it only after the call returns.
  table->setDataWord(0x3316, routine);
  table->call(routine);
  table->setDataWord(0x3318, routine);
}

// The next frame's FallingPhysics::perFrame acts on this.
void CarnivalUnderTest::fallOut() { table->dataByte(0x239C) = 255; }

int CarnivalUnderTest::framesUntil(const std::function<bool()>& done, int limit) {
  int n = 0;
  // `done` is checked before each frame, so 0 is returned when it already holds. A stopped table
  // also ends the loop, so the count alone does not say which condition ended it.
  while (n < limit && !done() && !table->stopped()) {
    table->frame();
    ++n;
  }
  return n;
}

}  // namespace lumen::test
