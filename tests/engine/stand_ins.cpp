/*
 * Implements the test doubles, each of which records its calls as text lines in a shared CallLog.
 * TableUnderTest builds an Engine, attaches the physics and song doubles and the sound double. For
 * table 0 it also binds recording routines at fixed code offsets, so tests can assert which calls
 * happened and how often.
 */
#include "tests/engine/stand_ins.h"

#include <algorithm>
#include <cstdio>

namespace lumen::test {

std::size_t CallLog::count(const std::string& what) const {
  // Counts entries equal to the whole string, so "R 0004" does not match "R 0004x".
  return static_cast<std::size_t>(std::count(calls.begin(), calls.end(), what));
}

bool SongsDouble::playSong(std::uint16_t record) {
  char text[32];
  // The record is printed as four zero-padded hex digits, e.g. 0x1A gives "playSong 001a".
  std::snprintf(text, sizeof text, "playSong %04x", record);
  log_.note(text);
  return true;
}

void SoundDouble::playNote(std::uint8_t instrument, std::uint8_t note, std::uint8_t volume, std::uint8_t channel) {
  char text[64];
  std::snprintf(text, sizeof text, "playNote %d %d %d %d", instrument, note, volume, channel);
  log_.note(text);
}

TableUnderTest::TableUnderTest(const std::vector<std::uint8_t>& program, int tableIndex)
    : engine(std::make_unique<Engine>(program, tableIndex)) {
  engine->attachPhysics(std::make_unique<PhysicsDouble>(log));
  engine->attachSongs(std::make_unique<SongsDouble>(log));
  engine->setSoundDriver(&sound);
  // Only table 0 gets routines bound at these offsets; other tables run with none.
  if (tableIndex == 0) bindStandIns(*engine, log);
}

void bindStandIns(Engine& engine, CallLog& log) {
  for (const std::uint16_t offset : {0x0004, 0x000B, 0x01CD, 0x0202, 0x0BCA, 0x0B73, 0x0FCC, 0x2AB1, 0x2DDC, 0x0609,
                                     0x5E0D, 0x5E6A}) {
    char text[16];
    std::snprintf(text, sizeof text, "R %04x", offset);
    // The lambda keeps a reference to log, so the CallLog must outlive the engine. In
    // TableUnderTest, log is declared before engine and so is destroyed after it.
    engine.bindOwn(offset, [&log, name = std::string(text)] { log.note(name); });
  }
}

void TableUnderTest::start() { engine->start({0, 0, 1, 0, 0, 0}, nullptr); }

}  // namespace lumen::test
