#include "tables/scoring.h"

#include "engine/engine.h"

namespace lumen {

void copyDigits(Program& program, std::uint16_t to, std::uint16_t from) {
  for (std::uint16_t i = 0; i < 12; ++i) {
    program.dataByte(static_cast<std::uint16_t>(to + i)) = program.dataByte(static_cast<std::uint16_t>(from + i));
  }
}

void clearDigits(Program& program, std::uint16_t at) {
  for (std::uint16_t i = 0; i < 12; ++i) program.dataByte(static_cast<std::uint16_t>(at + i)) = 0;
}

namespace {

// What every score record does: the idle display gives way to the score,
// and the amounts go to the score and the bonus.
void addAmounts(Engine& e, std::uint16_t amounts) {
  e.setDW<0x36F6>(0);
  if (e.DW<0x36F8>() == 255) {
    e.runSequence(e.at<0x1ACC>());
    e.setDW<0x36F8>(0);
  }
  addScore(e, e.at<0x45B6>(), amounts);
  e.D<0x33DE>() = 255;
  addScore(e, e.at<0x3399>(), static_cast<std::uint16_t>(amounts + 12));
}

}  // namespace

bool scoreRecord(Engine& e, std::uint16_t record) {
  const std::uint16_t song = e.dataWord(record);
  auto amounts = static_cast<std::uint16_t>(record + 2);
  bool refused = false;
  if (song != 0) {
    // While a rule holds its awards back or a mode plays its music, only the
    // songs of the mode's own position may play.
    const bool mayPlay = static_cast<std::uint8_t>(song) == e.D<0x0C84>() ||
                         (e.D<0x3398>() != 255 && e.D<0x33E2>() != 255);
    if (mayPlay) refused = !e.playSong(song);
  } else {
    refused = e.dataByte(amounts) < e.D<0x3389>();
    amounts = static_cast<std::uint16_t>(record + 3);
  }
  addAmounts(e, amounts);
  const std::uint16_t sequence = e.dataWord(static_cast<std::uint16_t>(amounts + 24));
  if (!refused && sequence != 0 && e.D<0x3398>() != 255 && e.D<0x33E2>() != 255) {
    e.runSequence(sequence);
    return true;
  }
  e.D<0x33F8>() = 255;
  return false;
}

bool plainScoreRecord(Engine& e, std::uint16_t record) {
  const std::uint16_t song = e.dataWord(record);
  auto amounts = static_cast<std::uint16_t>(record + 3);
  if (song != 0) {
    e.playSong(song);
    amounts = static_cast<std::uint16_t>(record + 2);
  }
  addAmounts(e, amounts);
  const std::uint16_t sequence = e.dataWord(static_cast<std::uint16_t>(amounts + 24));
  if (sequence == 0) return false;
  e.runSequence(sequence);
  return true;
}

}  // namespace lumen
