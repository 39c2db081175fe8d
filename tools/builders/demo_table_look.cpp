#include "tools/builders/demo_table_look.h"

#include <algorithm>
#include <array>
#include <string>

#include "render/table_screen.h"
#include "tables/flow.h"
#include "replay/table_runner.h"
#include "tools/builders/demo_folder.h"
#include "tools/builders/table_translation.h"

namespace lumen::test {

namespace {

DemoTableLook openLook(int table) {
  const int index = table - 1;
  // Tables 2 to 4 play with the maps their builder wrote them for, the maps
  // the game derives from their code.
  TableScreen screen(demoTable(table), demoFile("TABLE" + std::to_string(table) + ".MOD"), defaultStart(index, 0),
                           index == 0 ? nullptr : TableTranslation::forTable(index).maps());
  const TableGraphics& graphics = screen.graphics();
  DemoTableLook look;
  look.picture = graphics.picture;
  look.floor = graphics.picture;
  // The flippers are drawn over the playfield as they move; the picture
  // under them shows what the table shows with no flipper there.
  for (const FlipperShape& shape : screen.flipperShapes().shapes()) {
    for (int r = 0; r < shape.height && shape.y + r < DemoTableLook::height; ++r) {
      for (int c = 0; c < shape.width && shape.x + c < DemoTableLook::width; ++c) {
        look.floor[static_cast<std::size_t>((shape.y + r) * DemoTableLook::width + shape.x + c)] =
            shape.floor[static_cast<std::size_t>(r * shape.width + c)];
      }
    }
  }
  look.unlit = screen.lampColours(false);
  look.lit = screen.lampColours(true);
  look.ballSide = graphics.ballWidth;
  look.ball = graphics.ball;
  // The plunger's picture where the table keeps it, rows of its width.
  Flow& flow = screen.table();
  look.plungerWidth = flow.immw<0x65E9>(1);
  look.plungerHeight = flow.immw<0x6660>(1);
  for (int i = 0; i < look.plungerWidth * look.plungerHeight; ++i) {
    look.plunger.push_back(flow.farByte(flow.seg<0x82E2>(), static_cast<std::uint16_t>(i)));
  }
  return look;
}

}  // namespace

const DemoTableLook& demoTableLook(int table) {
  // The chooser's panels and the picture set both read all four.
  static const std::array<DemoTableLook, 4> looks{openLook(1), openLook(2), openLook(3), openLook(4)};
  return looks.at(static_cast<std::size_t>(table - 1));
}

}  // namespace lumen::test
