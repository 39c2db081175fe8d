#include "tools/builders/demo_carnival.h"

#include "tools/builders/demo_carnival_playfield.h"
#include "tools/builders/demo_carnival_rules.h"
#include "tools/builders/table_builder.h"
#include "tools/builders/table_code.h"

namespace lumen::test {

std::vector<std::uint8_t> demoCarnival() {
  TableBuilder b = carnivalForPhysics();
  addCarnivalPlayfield(b);
  return b.build();
}

std::vector<std::uint8_t> demoCarnivalGame() {
  TableBuilder b = carnivalForPhysics(TableBuilder(TableTranslation::carnival()));
  // The rules' data first: the playfield's own kickers, sounds, ball places
  // and boxes replace the rules' stand-in ones.
  addCarnivalRules(b);
  addCarnivalPlayfield(b);
  addTableCode(b);
  return b.build();
}

}  // namespace lumen::test
