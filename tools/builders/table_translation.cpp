#include "tools/builders/table_translation.h"

#include <array>
#include <stdexcept>

#include "engine/derived_offset_maps.h"
#include "engine/engine.h"
#include "engine/shared_offsets.h"
#include "render/table_screen.h"
#include "replay/table_runner.h"
#include "tables/tables.h"

namespace lumen::test {

namespace {

template <class Member>
void linkIn(Member member) {
  [[maybe_unused]] static volatile Member kept;
  kept = member;
}

// The group of rows that places Carnival's offsets of this kind.
MapGroup groupOf(OffsetKind kind) {
  switch (kind) {
    case OffsetKind::data: return MapGroup::data;
    case OffsetKind::codeVariable: return MapGroup::codeVariable;
    case OffsetKind::routine: return MapGroup::routine;
    case OffsetKind::segment: return MapGroup::common;
  }
  return MapGroup::data;
}

// One row of a map file placing Carnival's x at `place` in table index t
// only.
std::string row(OffsetKind kind, int t, std::uint16_t x, std::uint16_t place) {
  MapRow r{groupOf(kind), {x, 0xFFFF, 0xFFFF, 0xFFFF}};
  r.offsets[static_cast<std::size_t>(t)] = place;
  return mapRowText(r) + "\n";
}

std::string tableName(int t) { return "table " + std::to_string(t + 1); }

}  // namespace

void linkTableCode() {
  linkIn(&Engine::start);
  linkIn(&Engine::frame);
  linkIn(&Engine::keyboard);
  linkIn(&Engine::showMessage);
  linkIn(&Engine::setAngle);
  linkIn(&Engine::setScrolling);
  linkIn(&makeTable);
  linkIn(&TableRunner::step);
  linkIn(&TableScreen::step);
}

TableTranslation::TableTranslation() = default;

const TableTranslation& TableTranslation::carnival() {
  static const TableTranslation identity;
  return identity;
}

const TableTranslation& TableTranslation::forTable(int tableIndex) {
  // Where each table's rules keep what they share with the flow: the blink
  // table right below the lamp states, the players' records, Quiz Night's
  // task counters, the match's set-up, draw and step delay. The name
  // entry's letters lie in its prompt, which the segment row 2291 places for
  // every table. The contacts of our tables need a longer list than
  // Carnival's four, and Turbo Jam's 67 lamps' words run past Carnival's
  // attract flasher record: both move.
  static const std::array<TableTranslation, 3> layouts{
      TableTranslation(1,
                       "data 3555 35e1 - -\n"
                       "data 021a 00b3 - -\n"
                       "data 229e 20ad - -\n"
                       "data 22a1 20b0 - -\n"
                       "data 22a4 20b3 - -\n"
                       "data 0d71 8f60 - -\n"
                       "data 132d 9360 - -\n"
                       "codevar 089d 07e0 - -\n"),
      TableTranslation(2,
                       "data 3555 - 2e23 -\n"
                       "data 021a - 0263 -\n"
                       "data 35ca - 2e84 -\n"
                       "data 229e - 1d60 -\n"
                       "data 22a1 - 1d63 -\n"
                       "data 22a4 - 1d66 -\n"
                       "data 0d71 - 8f60 -\n"
                       "routine 07e5 - 06d0 -\n"
                       "routine 07fa - 06e5 -\n"
                       "codevar 089d - 0762 -\n"),
      TableTranslation(3,
                       "data 3555 - - 3b31\n"
                       "data 021a - - 0d02\n"
                       "data 229e - - 270e\n"
                       "data 22a1 - - 2711\n"
                       "data 22a4 - - 2714\n"
                       "data 0d71 - - 8f60\n"
                       "routine 07fa - - 07f4\n"
                       "routine 089f - - 08a4\n")};
  if (tableIndex < 1 || tableIndex > 3) throw std::invalid_argument("a demo layout is for tables 2 to 4");
  return layouts[static_cast<std::size_t>(tableIndex - 1)];
}

TableTranslation::TableTranslation(int tableIndex, std::string_view ownRows) : tableIndex_(tableIndex) {
  linkTableCode();
  const OffsetMaps& builtIn = OffsetMaps::instance();
  const OffsetMaps own(ownRows);
  for (const auto& [x, place] : own.dataMap[static_cast<std::size_t>(tableIndex - 1)]) ownData_.insert(x);
  std::string text = "# Where " + tableName(tableIndex) + " of the demo keeps Carnival's offsets\n";
  text += ownRows;
  std::uint16_t nextRoutine = firstFreshRoutine;
  for (const SharedOffset& o : offsetsReachedBy(tableIndex)) {
    if (o.kind == OffsetKind::data) reachedData_.insert(o.offset);
    if (builtIn.lookup(o.kind, tableIndex, o.offset) || own.lookup(o.kind, tableIndex, o.offset)) continue;
    std::uint16_t place = o.offset;
    switch (o.kind) {
      case OffsetKind::data:
      case OffsetKind::codeVariable: place = static_cast<std::uint16_t>(o.offset + 0x8000); break;
      case OffsetKind::routine:
        place = nextRoutine;
        nextRoutine = static_cast<std::uint16_t>(nextRoutine + routineSpacing);
        if (nextRoutine < firstFreshRoutine) throw std::length_error("no room left for " + tableName(tableIndex) + "'s routines");
        break;
      case OffsetKind::segment: break;
    }
    text += row(o.kind, tableIndex, o.offset, place);
  }
  const OffsetMaps ours(text);
  // The game derives these rows from the programs and checks them as it
  // checks an owner's.
  const std::vector<std::string> refused = contradictions(builtIn, ours, tableIndex);
  if (!refused.empty()) throw std::logic_error(tableName(tableIndex) + "'s demo layout contradicts " + refused.front());
  maps_ = std::make_shared<const OffsetMaps>(combineMaps(builtIn, ours));
}

bool TableTranslation::looksUp(std::uint16_t x) const {
  if (identity()) return false;
  const auto i = static_cast<std::size_t>(tableIndex_ - 1);
  return reachedData_.contains(x) || maps_->dataMap[i].contains(x) || maps_->secondDataMap[i].contains(x);
}

bool TableTranslation::liesApart(std::uint16_t base, std::uint16_t k) const {
  const auto x = static_cast<std::uint16_t>(base + k);
  return k != 0 && looksUp(x) && !ownData_.contains(x) && !ownData_.contains(base) &&
         data(x) != static_cast<std::uint16_t>(data(base) + k);
}

std::uint16_t TableTranslation::data(std::uint16_t x) const {
  if (identity()) return x;
  // A segment value's row answers for data only where the code looks it up.
  if (looksUp(x)) {
    if (const auto place = maps_->data(tableIndex_, x)) return *place;
  }
  if (x < 0x8000) return static_cast<std::uint16_t>(x + 0x8000);
  if (x >= ownArea && x - ownArea < ownAreaBytes) return static_cast<std::uint16_t>(x - ownArea + ownAreaPlace);
  throw std::invalid_argument(tableName(tableIndex_) + "'s demo layout has no place for data " + mapOffsetText(x));
}

std::uint16_t TableTranslation::codeVariable(std::uint16_t x) const {
  if (identity()) return x;
  if (const auto place = maps_->codeVariable(tableIndex_, x)) return *place;
  return static_cast<std::uint16_t>(x + 0x8000);
}

std::uint16_t TableTranslation::routine(std::uint16_t x) const {
  if (identity()) return x;
  if (const auto place = maps_->routine(tableIndex_, x)) return *place;
  throw std::invalid_argument(tableName(tableIndex_) + "'s code never reaches Carnival's routine " + mapOffsetText(x));
}

std::uint16_t TableTranslation::segment(std::uint16_t x) const {
  if (identity()) return x;
  return maps_->segment(tableIndex_, x).value_or(x);
}

}  // namespace lumen::test
