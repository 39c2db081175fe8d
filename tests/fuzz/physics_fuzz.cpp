// The physics over damaged data: a table whose ball state, surfaces,
// constants, flipper records, lists and the wall mask around the table's
// middle are patched with fuzzed bytes, the physics prepared as the table's
// start prepares it, and a second of frames run with fuzzed flipper, plunger
// and nudge actions. Damaged data may end the table with a DataError; nothing
// may crash, hang or read outside the program. One table serves every input:
// its segments and image are put back before each (the slope-zone maps, made
// when a table is built, stay those of the undamaged masks).
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "base/data_error.h"
#include "engine/engine.h"
#include "physics/ball_motion.h"
#include "tests/engine/stand_ins.cpp"
#include "tests/physics/physics_table.cpp"
#include "tools/builders/table_builder.h"

namespace {

const std::vector<std::uint8_t>& baseProgram() {
  static const std::vector<std::uint8_t> program = [] {
    auto b = lumen::test::carnivalForPhysics();
    lumen::test::FlipperRecord left{.type = 2, .x = 96, .y = 490, .widthWords = 2, .height = 12, .boxX0 = 96,
                                    .boxX1 = 127, .boxY0 = 490, .boxY1 = 501, .referenceX = 100, .referenceY = 495,
                                    .bytesPerFrame = 3 * 48, .heldAcceleration = -24, .releasedAcceleration = 12,
                                    .heldLimit = -90, .lastFrame = 11, .lastPosition = 605};
    b.flipper(0, left).endFlippers(1);
    return b.build();
  }();
  return program;
}

// A second of play.
constexpr int frames = 60;

// Where the fuzzed bytes go, in this order.
enum class Place { data, code, wallMask };
struct Region {
  Place place;
  std::uint16_t start;
  std::uint16_t length;
};
constexpr std::array<Region, 7> regions{{
    {Place::data, 0x2EDA, 0x30},        // the ball
    {Place::data, 0x2310, 0x90},        // lift, tilt, surfaces
    {Place::data, 0x6890, 0x1B0},       // contact, constants, flipper records
    {Place::data, 0x0CF3, 0x250},       // kicker, contact, zone and switch lists
    {Place::data, 0x6A80, 0x10},        // the slope table
    {Place::code, 0x5A2A, 0x10},        // the slope instructions
    {Place::wallMask, 280 * 40, 40 * 48},  // walls in the table's middle
}};

// The table once, and its memory as the start left it.
struct Fixture {
  lumen::test::PhysicsTable table{baseProgram()};
  lumen::BallMotion physics{*table};
  std::vector<std::uint8_t> data = table->dataSegment();
  std::vector<std::uint8_t> code = table->codeSegment();
  std::vector<std::uint8_t> image = table->loadImage();

  void restore() {
    std::copy(data.begin(), data.end(), table->dataSegment().begin());
    std::copy(code.begin(), code.end(), table->codeSegment().begin());
    std::copy(image.begin(), image.end(), table->loadImage().begin());
    table->seedRandom(1);
    table->trail().clear();
    table->clearTeleport();
    table->setDrainFlag(false);
  }
  // One action a frame: the flipper keys, the plunger, a nudge.
  void act(std::uint8_t action) {
    switch (action % 8) {
      case 1: table->keyboard(0x2A); break;
      case 2: table->keyboard(0xAA); break;
      case 3: table->keyboard(0x36); break;
      case 4: table->keyboard(0xB6); break;
      case 5: table.key(0x50, true, true); break;
      case 6: table.key(0x50, false, true); break;
      case 7: physics.nudge(); break;
      default: break;
    }
  }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* bytes, std::size_t size) {
  static Fixture fixture;
  fixture.restore();
  lumen::test::PhysicsTable& table = fixture.table;
  std::size_t i = 0;
  for (const Region& r : regions) {
    for (std::uint16_t k = 0; k < r.length && i < size; ++k, ++i) {
      const auto at = static_cast<std::uint16_t>(r.start + k);
      std::uint8_t& target = r.place == Place::data   ? table->dataByte(at)
                             : r.place == Place::code ? table->codeByte(at)
                                                      : table->farByte(table->seg<0x3B74>(), at);
      target = bytes[i];
    }
  }
  try {
    fixture.physics.prepare();
    fixture.physics.fillFlipperFrames();
    fixture.physics.startFlippers();
    table.inGame();
    table->dataByte(0x2F2A) = 0;
    for (int frame = 0; frame < frames; ++frame) {
      if (i < size) fixture.act(bytes[i + static_cast<std::size_t>(frame) % (size - i)]);
      table->frame();
      table.log.calls.clear();
    }
  } catch (const lumen::DataError&) {
  }
  return 0;
}
