#pragma once
// Where a table program of our own design in Turbo Jam's, Quiz Night's or
// Graveyard's layout keeps what the shared layers name by Carnival's
// offsets. One layout serves both the builders, which write Carnival's
// variables, routines' constants and pointers at the places it gives and
// the code that names them there (tools/builders/table_code.h), and the
// tests, which check that the maps the game derives from that code place
// everything as the layout does.
//
// The places: the supported release's built-in row where there is one; the
// table's own rows (where its rules share a variable with the flow); else
// Carnival's variables and code variables 8000 further (our own data past
// Carnival's 8000 at 7800), Carnival's routines at fresh code offsets 16
// bytes apart from F000 on, the segments where Carnival has them.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "engine/offset_maps.h"

namespace lumen::test {

class TableTranslation {
 public:
  // Carnival's own layout: every offset stays where it is.
  static const TableTranslation& carnival();
  // The demo layout of table index 1 to 3, with its own rows.
  static const TableTranslation& forTable(int tableIndex);

  // A layout of table index t (1 to 3) with the table's own rows (in the
  // text form of engine/offset_map.txt, this table's column only filled).
  TableTranslation(int tableIndex, std::string_view ownRows);

  int tableIndex() const { return tableIndex_; }
  bool identity() const { return tableIndex_ == 0; }

  // The place of Carnival's data offset, code variable, routine and segment
  // (the paragraph, without the load segment). Throws std::invalid_argument
  // for a routine the table's code never reaches (it has no place) or data
  // past our own area.
  std::uint16_t data(std::uint16_t x) const;
  std::uint16_t codeVariable(std::uint16_t x) const;
  std::uint16_t routine(std::uint16_t x) const;
  std::uint16_t segment(std::uint16_t x) const;
  // Whether the game looks Carnival's data offset x up on its own (the
  // table's code reaches it, or a built-in row places it).
  bool looksUp(std::uint16_t x) const;
  // Whether byte k of the block at `base` (a block moves as one) is a
  // variable the game finds elsewhere: a built-in row or the layout's
  // rule placed them apart. (The table's own rows move a variable out of a
  // block's way, or a block away from Carnival's neighbours, on purpose.)
  bool liesApart(std::uint16_t base, std::uint16_t k) const;

  // The maps the game plays this layout with: the built-in rows and ours.
  std::shared_ptr<const OffsetMaps> maps() const { return maps_; }

  static constexpr std::uint16_t firstFreshRoutine = 0xF000, routineSpacing = 16;
  static constexpr std::uint16_t ownArea = 0x8000, ownAreaPlace = 0x7800, ownAreaBytes = 0x0800;

 private:
  TableTranslation();
  int tableIndex_ = 0;
  std::shared_ptr<const OffsetMaps> maps_;
  std::set<std::uint16_t> reachedData_;
  std::set<std::uint16_t> ownData_;
};

// Takes the addresses of what a table screen runs, so that every offset the
// shared layers and the tables' rules note is linked into the program that
// asks (the list is the same in every program that builds a layout).
void linkTableCode();

}  // namespace lumen::test
