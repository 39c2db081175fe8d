#pragma once
// The 16-bit code of a table program of our own design, as a compiler would
// have emitted it from the source the four tables share: each routine the
// game binds is a real routine at its place in the table's layout, the
// constants the game reads from inside routines are operands of real
// instructions there, and the shared routines name the variables, code
// variables, routines and segments that the shared layers use, each at the
// table's own place. The game derives the maps of tables 2 to 4 from this
// code, by matching Carnival's program against the other table's, as it
// does for an owner's programs.
#include "tools/builders/table_builder.h"

namespace lumen::test {

// Writes the code into `b` after every constant is written (the routines are
// built around them). Carnival's program holds the shared routines of every
// table; another table's, those its own code reaches. Throws
// std::logic_error for a constant no instruction can hold or code that
// meets other bytes.
void addTableCode(TableBuilder& b);

}  // namespace lumen::test
