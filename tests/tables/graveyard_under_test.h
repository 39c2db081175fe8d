#pragma once
// A Graveyard made from a program of our own design in table 4's layout,
// with the offset maps that place Carnival's offsets in it, stand-in songs
// and sound, the lamps' colour queue and the task table ready, the first of
// one player in play and the table reset. No frames run: the tests call its
// routines as the physics and the sequences do.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "engine/shared_offsets.h"
#include "tables/graveyard.h"
#include "tests/engine/stand_ins.h"

namespace lumen::test {

// Graveyard's lamp states; its handler that does nothing.
constexpr std::uint16_t graveyardLamps = 0x3B6D;
constexpr std::uint16_t graveyardNothing = 0x5A78;
constexpr std::uint16_t graveyardBlinkTable = graveyardLamps - 0x3C;

// The rows that place `lacks` (Carnival offsets the built-in rows lack) as
// the demo layout of table 4 does, in the text form of
// engine/offset_map.txt; the demo layout's maps.
std::string graveyardMapRows(const std::vector<SharedOffset>& lacks);
std::shared_ptr<const OffsetMaps> graveyardMaps();
std::vector<std::uint8_t> graveyardProgram();
// The same program with what the kernel, the display and the flow read to
// run frames, at the places `maps` give Carnival's offsets.
std::vector<std::uint8_t> graveyardForFrames(const OffsetMaps& maps);

struct GraveyardUnderTest {
  CallLog log;
  SoundDouble sound{log};
  std::unique_ptr<Graveyard> table;

  explicit GraveyardUnderTest(const std::vector<std::uint8_t>& program = graveyardProgram());
  Graveyard* operator->() { return table.get(); }
  bool lit(std::uint16_t lamp);
  bool blinking(std::uint8_t lamp);
};

// graveyardForFrames started as the table screen starts it, with the
// stand-in physics, songs and sound: frames run, the players keys start a
// game.
struct GraveyardInPlay {
  CallLog log;
  SoundDouble sound{log};
  std::unique_ptr<Graveyard> table;

  GraveyardInPlay();
  Graveyard* operator->() { return table.get(); }
  // A key pressed and released, then a frame.
  void press(std::uint8_t scanCode);
  void frames(int count);
};

}  // namespace lumen::test
