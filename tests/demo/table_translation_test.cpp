#include "tools/builders/table_translation.h"

#include <gtest/gtest.h>

#include <set>
#include <stdexcept>

#include "engine/derived_offset_maps.h"
#include "engine/shared_offsets.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

// Every offset a table's code reaches has a place; the built-in rows keep
// theirs; the fresh routines have room for their constants.
TEST(TableTranslation, EachLayoutPlacesWhatItsTableReachesAndKeepsTheBuiltInRows) {
  const OffsetMaps& builtIn = OffsetMaps::instance();
  for (int t = 1; t <= 3; ++t) {
    SCOPED_TRACE(t);
    const test::TableTranslation& layout = test::TableTranslation::forTable(t);
    std::set<std::uint16_t> fresh;
    for (const SharedOffset& o : offsetsReachedBy(t)) {
      const auto place = layout.maps()->lookup(o.kind, t, o.offset);
      ASSERT_TRUE(place.has_value()) << offsetKindWord(o.kind) << " " << o.offset;
      if (o.kind == OffsetKind::routine && *place >= test::TableTranslation::firstFreshRoutine) fresh.insert(*place);
    }
    for (const MapRow& row : builtIn.rows) {
      const std::uint16_t expected = row.offsets[static_cast<std::size_t>(t)];
      if (expected != 0xFFFF) {
        EXPECT_EQ(layout.maps()->lookup(mapGroupKind(row.group), t, row.offsets[0]), expected);
      }
    }
    ASSERT_FALSE(fresh.empty());
    for (auto it = std::next(fresh.begin()); it != fresh.end(); ++it) EXPECT_EQ(*it - *std::prev(it), 16);
  }
  // A place where the release's table has none refuses derived maps; a
  // place the built-in rows do not know is theirs to give.
  EXPECT_FALSE(contradictions(builtIn, OffsetMaps("data 0086 0100 - -\n"), 1).empty());
  EXPECT_TRUE(contradictions(builtIn, OffsetMaps("data 3716 0100 - -\n"), 1).empty());
}

// A builder with a layout writes Carnival's data, code variables, routines'
// constants and the words that name them where the layout places them, and
// the table's own offsets as they are; Carnival's layout writes in place.
TEST(TableTranslation, TheBuilderWritesWhereTheLayoutPlaces) {
  const test::TableTranslation& layout = test::TableTranslation::forTable(1);
  test::TableBuilder b(layout);
  b.dataWord(0x3314, test::dataRef(0x2F2C)).dataWordAt(0x331B, 2, test::routineRef(0x69FC));
  b.dataBytes(0x45B6, {1, 2, 3}).immw(0x6377, 1, 0x1234).code(0x444B, 7).ownWord(0x0056, 3);
  test::TableBuilder c(test::TableTranslation::carnival());
  c.dataWord(0x3314, test::dataRef(0x2F2C)).immw(0x6377, 1, test::routineRef(0x69FC));
  const auto program = b.build(), carnival = c.build();
  const auto data = [](const std::vector<std::uint8_t>& p, int t, std::uint16_t x) {
    constexpr std::uint16_t paragraphs[] = {0x19B5, 0x18CF};
    return p.at(test::TableBuilder::headerBytes + paragraphs[t] * 16u + x);
  };
  const auto code = [](const std::vector<std::uint8_t>& p, std::uint16_t x) {
    return p.at(test::TableBuilder::headerBytes + 0x100u + x);
  };
  const std::uint16_t queue = layout.data(0x2F2C), free = layout.routine(0x69FC);
  EXPECT_EQ(data(program, 1, layout.data(0x3314)) | data(program, 1, layout.data(0x3314) + 1) << 8, queue);
  EXPECT_EQ(data(program, 1, layout.data(0x331B) + 2) | data(program, 1, layout.data(0x331B) + 3) << 8, free);
  EXPECT_EQ(data(program, 1, 0x464D + 2), 3);  // the score's block at Turbo Jam's score
  EXPECT_EQ(code(program, layout.routine(0x6377) + 1) | code(program, layout.routine(0x6377) + 2) << 8, 0x1234);
  EXPECT_EQ(code(program, layout.codeVariable(0x444B)), 7);
  EXPECT_EQ(data(program, 1, 0x0056), 3);
  EXPECT_EQ(data(carnival, 0, 0x3314) | data(carnival, 0, 0x3315) << 8, 0x2F2C);
  EXPECT_EQ(code(carnival, 0x6378) | code(carnival, 0x6379) << 8, 0x69FC);
}

// Layout mistakes show when the program is built: two different things on
// one byte, a block over a variable the game finds elsewhere, a routine the
// table never reaches.
TEST(TableTranslation, TheBuilderRefusesLayoutMistakes) {
  const test::TableTranslation& layout = test::TableTranslation::forTable(1);
  test::TableBuilder b(layout);
  b.dataBytes(0x0C19, {1, 2, 3, 4}).dataBytes(0x0C19, {5, 6, 7, 8});  // the same record again
  EXPECT_THROW(b.dataBytes(0x0C15, {1, 2, 3, 4, 5}), std::logic_error);  // a block over the record
  EXPECT_THROW(b.ownData(layout.data(0x0C1A), 9), std::logic_error);
  EXPECT_THROW(b.dataBytes(0x45B0, std::vector<std::uint8_t>(12, 0)), std::logic_error);  // over the score
  EXPECT_THROW(b.immb(0x2D3F, 1, 0), std::invalid_argument);  // one of Carnival's own rules
  EXPECT_NO_THROW(test::TableBuilder(0).dataBytes(0x0C19, {1}).dataBytes(0x0C18, {1, 2}));  // untracked, as the tests write
}

}  // namespace
}  // namespace lumen
