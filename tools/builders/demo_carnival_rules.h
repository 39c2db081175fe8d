#pragma once
// The game data that Carnival's rules and the shared game flow read, of our
// own design, for a Carnival-layout program: lamp records and colour lists,
// score records in both forms, songs and sounds, the sequences of the end of
// a ball and of game over, texts, the player records, the high-score table,
// the typed codes, and the patches the rules copy into the masks (the bank's
// targets down and raised, the ramps' closed gate). The playfield these
// rules play on, with its boxes, is addCarnivalPlayfield's.
#include "tools/builders/table_builder.h"

namespace lumen::test {

void addCarnivalRules(TableBuilder& b);

}  // namespace lumen::test
