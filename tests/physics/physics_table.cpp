#include "tests/physics/physics_table.h"

#include <cstdio>
#include <string>

namespace lumen::test {

PhysicsTable::PhysicsTable(const std::vector<std::uint8_t>& program) : engine(std::make_unique<Engine>(program, 0)) {
  engine->attachSongs(std::make_unique<SongsDouble>(log));
  engine->setSoundDriver(&sound);
  // The flow's routines, and the zone and contact routines the demo
  // playfield's boxes name (the ball meets them and goes on).
  for (const std::uint16_t offset : {0x0004, 0x000B, 0x01CD, 0x0202, 0x0BCA, 0x0B73, 0x0FCC, 0x2AB1, 0x0215, 0x2BD1,
                                     0x0FA0, 0x0FC5, 0x0609, 0x25C2, 0x2264, 0x26CE, 0x272B, 0x2788, 0x27E5, 0x16B6,
                                     0x18AF, 0x134C, 0x1CDA, 0x2299, 0x1F92, 0x13AE, 0x142E, 0x14AE}) {
    char text[16];
    std::snprintf(text, sizeof text, "R %04x", offset);
    engine->bindOwn(offset, [this, name = std::string(text)] { log.note(name); });
  }
}

void PhysicsTable::inGame() {
  Engine& e = *engine;
  e.dataByte(0x2F29) = 255;
  e.dataByte(0x3713) = 0;
  e.codeByte(0x3475) = 255;
  e.dataByte(0x33CE) = 0;
  e.dataByte(0x338A) = 0;
  e.dataByte(0x33CF) = 255;
  e.setDataWord(0x3383, 0xFFFF);
  e.setDataWord(0x3385, 0xFFFF);
}

void PhysicsTable::release(int x, int y, int vx, int vy) {
  engine->putBall(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
  engine->clearTeleport();
  engine->dataByte(0x2F2A) = 0;
  engine->setDataWord(0x2EEC, static_cast<std::uint16_t>(vx));
  engine->setDataWord(0x2EEE, static_cast<std::uint16_t>(vy));
}

void PhysicsTable::key(std::uint8_t code, bool down, bool extended) {
  // An extended key reaches the engine as a 0xE0 prefix byte, then the code.
  if (extended) engine->keyboard(0xE0);
  // A release is the code with bit 7 set: releasing 0x50 sends 0xD0.
  engine->keyboard(static_cast<std::uint8_t>(down ? code : code | 0x80));
}

std::int32_t PhysicsTable::x32() const {
  // Joins the low word and the high word, then casts to signed, so high 0xFFFF and low 0xFC00 read
  // as -1024.
  return static_cast<std::int32_t>(engine->dataWord(0x2EE4) | static_cast<std::uint32_t>(engine->dataWord(0x2EE6)) << 16);
}

std::int32_t PhysicsTable::y32() const {
  return static_cast<std::int32_t>(engine->dataWord(0x2EE8) | static_cast<std::uint32_t>(engine->dataWord(0x2EEA)) << 16);
}

}  // namespace lumen::test
