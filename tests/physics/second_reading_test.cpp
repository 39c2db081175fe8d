// The physics' bounce, slide, move, contact angle and flipper push against a
// second writing of the same steps (second_reading.h), on states drawn from a
// fixed seed: every angle, spin, lift speed, surface push, kick, hit count,
// divisor and speed limit, with the 16-bit and 32-bit wrap cases among them.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "physics/ball_motion.h"
#include "physics/flippers.h"
#include "physics/masks.h"
#include "physics/probe_ring.h"
#include "tests/physics/physics_table.h"
#include "tests/physics/second_reading.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

namespace sr = second_reading;
using test::PhysicsTable;

// The two readings side by side: the game's engine and the second reading's
// copy of its data segment, written to alike.
struct Twin {
  // Binds `e` to the table's engine and copies both of its segments, so the second reading starts
  // every test from the engine's exact bytes.
  explicit Twin(PhysicsTable& table) : e(*table) { resync(); }

  // Copies all 65536 bytes of data and code from the engine. The loop in the bounce test calls it
  // after a failure so that one divergence does not carry into every later state.
  void resync() {
    std::memcpy(data.bytes().data(), e.dataSegment().data(), data.bytes().size());
    std::memcpy(code.bytes().data(), e.codeSegment().data(), code.bytes().size());
  }
  // Each writer sets the same value in the engine and in the copy, so the two readings stay byte
  // for byte alike between steps.
  void byte(std::uint16_t at, std::uint8_t v) {
    e.dataByte(at) = v;
    data.setByte(at, v);
  }
  void word(std::uint16_t at, std::uint16_t v) {
    e.setDataWord(at, v);
    data.setWord(at, v);
  }
  void codeByte(std::uint16_t at, std::uint8_t v) {
    e.codeByte(at) = v;
    code.setByte(at, v);
  }
  // Writes the low word at `at` and the high word two bytes on, wrapping at 16 bits, the same
  // layout `Segment::setDword` uses.
  void dword(std::uint16_t at, std::uint32_t v) {
    word(at, static_cast<std::uint16_t>(v));
    word(static_cast<std::uint16_t>(at + 2), static_cast<std::uint16_t>(v >> 16));
  }
  // The first byte of a span where the readings differ, or -1.
  int differs(std::uint16_t at, int bytes) const {
    // The offset wraps at 16 bits, so a span that runs past 0xFFFF goes on at offset 0, as the
    // segment's own accessors do.
    for (int i = 0; i < bytes; ++i) {
      const auto offset = static_cast<std::uint16_t>(at + i);
      if (e.dataByte(offset) != data.byte(offset)) return offset;
    }
    return -1;
  }
  // Scans the whole data segment, so it catches writes that fall outside the fields a test names.
  int differsAnywhere() const {
    for (std::size_t i = 0; i < data.bytes().size(); ++i) {
      if (e.dataSegment()[i] != data.bytes()[i]) return static_cast<int>(i);
    }
    return -1;
  }

  Engine& e;
  sr::Segment data, code;
};

// Draws of the kinds that matter: mostly ordinary game values, with the
// whole word range and its edges mixed in.
struct Draw {
  // A fixed seed makes every run draw the same states, so the index that a failure reports can be
  // replayed.
  std::mt19937_64 random{0x5EC0'2D2E'AD19'0023ull};

  // Returns 0 to n-1 by taking a remainder, so n must be positive.
  int upTo(int n) { return static_cast<int>(random() % static_cast<std::uint64_t>(n)); }
  bool oneIn(int n) { return upTo(n) == 0; }
  // Both ends are included: within(-8, 328) yields one of 337 values.
  std::int32_t within(std::int32_t from, std::int32_t to) {
    return from + static_cast<std::int32_t>(random() % static_cast<std::uint64_t>(to - from + 1));
  }
  std::uint16_t any() {
    static constexpr std::uint16_t edges[] = {0x0000, 0x0001, 0x7FFF, 0x8000, 0x8001, 0xFFFF};
    // One draw in eight takes an edge: zero, one, the signed extremes around 0x8000, or all ones.
    return oneIn(8) ? edges[upTo(6)] : static_cast<std::uint16_t>(random());
  }
  // A signed word: small, game-sized or any.
  std::uint16_t around(std::int32_t small, std::int32_t large) {
    // A third each: within ±small, within ±large, or any word with its edges.
    switch (upTo(3)) {
      case 0: return static_cast<std::uint16_t>(within(-small, small));
      case 1: return static_cast<std::uint16_t>(within(-large, large));
      default: return any();
    }
  }
  // Returns a 32-bit value of whole part times 1024 plus a fraction below 1024, from 8 below 0 to
  // 8 past `pixels`. One draw in six instead takes a value up to 511 above one of the edges, near
  // the signed and unsigned wraps.
  std::uint32_t position(int pixels) {
    if (oneIn(6)) {
      static constexpr std::uint32_t edges[] = {0x7FFFFF00u, 0x80000010u, 0xFFFFFF80u, 0x00000040u, 0x01FFFF00u};
      return edges[upTo(5)] + static_cast<std::uint32_t>(upTo(512));
    }
    return static_cast<std::uint32_t>(within(-8, pixels + 8) * 1024 + upTo(1024));
  }
};

// Checks each (offset, length) span. Only the first ten failures across the caller's counter are
// reported, so a broken step cannot flood the log, but every failure is counted.
template <class Fields>
void expectSame(const Twin& twin, const Fields& fields, const std::string& state, int& failures) {
  for (const auto& [at, bytes] : fields) {
    const int offset = twin.differs(at, bytes);
    if (offset < 0) continue;
    if (++failures <= 10) {
      ADD_FAILURE() << state << ": D " << std::hex << offset << " is " << int{twin.e.dataByte(static_cast<std::uint16_t>(offset))}
                    << " in the game, " << int{twin.data.byte(static_cast<std::uint16_t>(offset))} << " in the second reading";
    }
  }
}

TEST(SecondReading, TheStartPreparesTheSameConstants) {
  for (const sr::Angle angle : {sr::Angle::low, sr::Angle::high, sr::Angle::higher}) {
    PhysicsTable t(test::carnivalForPhysics().build());
    Twin twin(t);
    // The engine takes ANGLE from its start options, with `setAngle` for higher; the second
    // reading takes it as an argument.
    t->start({0, static_cast<std::uint8_t>(angle == sr::Angle::low), 1, 0, 0, 0}, nullptr);
    if (angle == sr::Angle::higher) t->setAngle(2);
    sr::prepare(twin.data, twin.code, angle);
    // The slope table's data offset and entry count are read from the words that follow the first
    // byte of the instructions at code offsets 0x30E9 and 0x30F9. The assertion keeps the slope
    // span from being empty.
    const std::uint16_t slopes = twin.code.word(0x30E9 + 1);
    const std::uint16_t entries = twin.code.word(0x30F9 + 1);
    ASSERT_GT(entries, 0);
    // The span at lowestSpeed is 14 bytes: the highest speed, both kicks, the kick-3 limit and the
    // four bytes after them. Slope entries are 4 bytes each.
    const std::vector<std::pair<std::uint16_t, int>> fields{
        {sr::at::sine, 2 * 2560}, {sr::at::materials, 8 * 16}, {sr::at::lowestSpeed, 14}, {sr::at::lowAngle, 1},
        {slopes, 4 * entries}};
    int failures = 0;
    expectSame(twin, fields, "ANGLE " + std::to_string(static_cast<int>(angle)), failures);
  }
}

TEST(SecondReading, BounceAndMoveAgreeOnEveryDrawnState) {
  PhysicsTable t(test::carnivalForPhysics().build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  BallMotion motion(*t);
  Twin twin(t);
  Draw draw;

  // Several spans cover neighbours: vx 4 takes vy, x32 8 takes y32, and pixelX 4 takes pixelY. The
  // 3 bytes at angle take the hit count, and lowestSpeed 10 runs through kick3Limit.
  const std::vector<std::pair<std::uint16_t, int>> fields{
      {sr::at::vx, 4},       {sr::at::spin, 2},     {sr::at::x32, 8},        {sr::at::pixelX, 4},
      {sr::at::kickerHit, 1}, {sr::at::fallenOut, 1}, {sr::at::pushX, 4},     {sr::at::materialWords, 10},
      {sr::at::lowestSpeed, 10}, {sr::at::angle, 3},  {sr::at::liftSpeed, 2}, {sr::at::contactMaterial, 1}};
  sr::BounceTrace reached;
  int failures = 0;
  constexpr int states = 120000;
  for (int i = 0; i < states; ++i) {
    // Every angle of the circle, many times over.
    twin.word(sr::at::angle, static_cast<std::uint16_t>(i % 2048));
    twin.byte(sr::at::hits, static_cast<std::uint8_t>(draw.within(1, 44)));
    twin.word(sr::at::vx, draw.around(2000, 9000));
    twin.word(sr::at::vy, draw.around(2000, 9000));
    twin.word(sr::at::spin, draw.around(1024, 8000));
    twin.word(sr::at::liftSpeed, draw.oneIn(2) ? 0 : draw.around(130, 2000));
    twin.word(sr::at::pushX, draw.oneIn(2) ? 0 : draw.around(1500, 6000));
    twin.word(sr::at::pushY, draw.oneIn(2) ? 0 : draw.around(1500, 6000));
    // A third of the states get ±6000 and a third the full signed range. The rest draw both limits
    // on their own, so the lowest can lie above the highest.
    if (draw.oneIn(3)) {
      twin.word(sr::at::lowestSpeed, static_cast<std::uint16_t>(-6000));
      twin.word(sr::at::highestSpeed, 6000);
    } else if (draw.oneIn(2)) {
      twin.word(sr::at::lowestSpeed, 0x8000);
      twin.word(sr::at::highestSpeed, 0x7FFF);
    } else {
      twin.word(sr::at::lowestSpeed, draw.around(9000, 32000));
      twin.word(sr::at::highestSpeed, draw.around(9000, 32000));
    }
    // H, K, P, the threshold and the ratio limit, zero divisors among them.
    const auto divisor = [&] {
      switch (draw.upTo(4)) {
        case 0: return std::uint16_t{0};
        case 1: return static_cast<std::uint16_t>(draw.within(1, 300));
        case 2: return static_cast<std::uint16_t>(draw.within(256, 8192));
        default: return draw.any();
      }
    };
    twin.word(sr::at::materialWords + 0, divisor());
    twin.word(sr::at::materialWords + 2, divisor());
    twin.word(sr::at::materialWords + 4, divisor());
    // The threshold is mostly -400 to 0 and the ratio limit mostly 0 to 2048. One in three of each
    // is any word.
    twin.word(sr::at::materialWords + 6, draw.oneIn(3) ? draw.any() : static_cast<std::uint16_t>(draw.within(-400, 0)));
    twin.word(sr::at::materialWords + 8, draw.oneIn(3) ? draw.any() : static_cast<std::uint16_t>(draw.within(0, 2048)));
    // Materials 3 and 7 are listed twice, so each is drawn a third of the time, and 2 and 6 a
    // sixth each.
    static constexpr std::uint8_t materials[] = {2, 3, 3, 6, 7, 7};
    twin.byte(sr::at::contactMaterial, materials[draw.upTo(6)]);
    twin.byte(sr::at::kickerHit, draw.oneIn(2) ? 255 : 0);
    twin.word(sr::at::kick7, draw.around(2000, 9000));
    twin.word(sr::at::kick3, draw.around(2000, 9000));
    twin.word(sr::at::kick3Limit, draw.oneIn(2) ? static_cast<std::uint16_t>(draw.within(-300, 0)) : draw.any());
    twin.dword(sr::at::x32, draw.position(320));
    twin.dword(sr::at::y32, draw.position(576));
    twin.word(sr::at::slopeX, draw.around(16, 9000));
    twin.word(sr::at::slopeY, draw.around(16, 9000));
    // The fall-out flag is cleared for each state, so the flag that move sets is compared fresh.
    twin.byte(sr::at::fallenOut, 0);
    const std::string state = "state " + std::to_string(i);

    sr::BounceTrace trace;
    // The bounce is compared before move runs. Move then starts from the bounce's speeds, so both
    // steps are checked alone and in sequence.
    motion.bounce();
    sr::bounce(twin.data, &trace);
    expectSame(twin, fields, state + " bounce", failures);
    motion.move();
    sr::move(twin.data);
    expectSame(twin, fields, state + " move", failures);
    // The full 64 KB scan runs only on every thousandth state, and it catches stray writes that
    // the listed fields miss.
    if (i % 1000 == 0 && twin.differsAnywhere() >= 0 && ++failures <= 10) {
      ADD_FAILURE() << state << ": the segments differ at D " << std::hex << twin.differsAnywhere();
    }
    // The counter never goes down, so after the first failure every state is resynced.
    if (failures > 0) twin.resync();

    reached.leaving |= trace.leaving;
    reached.slid |= trace.slid;
    // The wide tangent is counted only on a bounce whose normal speed did not point out of the
    // wall.
    reached.wideTangent |= trace.wideTangent && !trace.leaving;
    reached.kicked |= trace.kicked;
    reached.kickRefused |= trace.kickRefused;
    reached.wideExchange |= trace.wideExchange;
    reached.clamped |= trace.clamped;
    reached.pushedOut |= trace.pushedOut;
  }
  EXPECT_EQ(failures, 0);
  // The draws reach every case of the bounce.
  EXPECT_TRUE(reached.leaving && reached.slid && reached.wideTangent && reached.kicked &&
              reached.kickRefused && reached.wideExchange && reached.clamped && reached.pushedOut);
}

TEST(SecondReading, ContactAnglesAgreeForArcsAndScatteredHits) {
  PhysicsTable t(test::carnivalForPhysics().build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  BallMotion motion(*t);
  CollisionMasks masks(*t);
  Draw draw;
  // The level-0 bit-1 mask's paragraph: the probe pixels are painted here as walls.
  const std::uint16_t walls = masks.level(0).bit1;
  int failures = 0;
  for (int i = 0; i < 30000; ++i) {
    std::uint64_t hitMask = 0;
    if (draw.oneIn(3)) {
      // A third of the states are any 44-bit mask, one bit per probe.
      hitMask = draw.random() & ((std::uint64_t{1} << 44) - 1);
    } else {
      // An arc of the ring, across angle 0 as often as not.
      const int first = draw.upTo(44), length = draw.within(1, 44);
      for (int k = 0; k < length; ++k) hitMask |= std::uint64_t{1} << ((first + k) % 44);
    }
    // An empty mask is replaced by probe 0 alone, since the probe step must find a contact.
    if (hitMask == 0) hitMask = 1;
    const int x = draw.within(8, 296), y = draw.within(8, 550);
    t->putBall(static_cast<std::uint16_t>(x), static_cast<std::uint16_t>(y));
    std::vector<std::uint16_t> marked;
    for (int n = 0; n < 44; ++n) {
      if ((hitMask >> n & 1) == 0) continue;
      const Probe& p = probes[static_cast<std::size_t>(n)];
      const int px = x + 7 + p.dx, py = y + 7 + p.dy;
      // 40 bytes per row, 8 pixels per byte, leftmost pixel in the top bit. For example, px 13
      // gives byte 1 and bit 0x04.
      const auto offset = static_cast<std::uint16_t>(py * 40 + px / 8);
      t->farByte(walls, offset) |= static_cast<std::uint8_t>(0x80 >> (px & 7));
      marked.push_back(offset);
    }
    // The probe must find the painted pixels, then the angle, hit count and contact point are
    // compared.
    ASSERT_TRUE(motion.probe());
    const sr::ContactAngle second = sr::contactAngle(hitMask);
    const int g = sr::contactRingEntry(second.angle);
    // Ring entry g holds the contact point's x and y offsets from the ball at words 0 and 2 of its
    // 4 bytes from 0x67E0.
    const auto ringWord = [&](int k) { return t->dataWord(static_cast<std::uint16_t>(0x67E0 + 4 * g + k)); };
    if ((t->dataWord(sr::at::angle) != second.angle || t->dataByte(sr::at::hits) != second.hits ||
         t->dataWord(sr::at::contactX) != static_cast<std::uint16_t>(x + ringWord(0)) ||
         t->dataWord(sr::at::contactY) != static_cast<std::uint16_t>(y + ringWord(2))) &&
        ++failures <= 10) {
      ADD_FAILURE() << "hits " << std::hex << hitMask << ": angle " << std::dec << t->dataWord(sr::at::angle)
                    << " in the game, " << second.angle << " in the second reading";
    }
    // The painted bytes are cleared, so the next state starts on empty walls.
    for (const std::uint16_t offset : marked) t->farByte(walls, offset) = 0;
  }
  EXPECT_EQ(failures, 0);
}

TEST(SecondReading, SlopesAgreeForEveryZoneAndAddressing) {
  // Zones 0 to 15 scattered over both levels' bit-2 masks, walls in some
  // cells so that the zones are taken from the neighbours.
  Draw draw;
  auto b = test::carnivalForPhysics();
  for (const std::uint16_t paragraph : {0x7194, 0x7CD4}) {
    // Every cell of both levels' zone paragraphs gets a random byte.
    for (std::uint32_t cell = 0; cell < 23040; ++cell) b.farByte(paragraph, cell, static_cast<std::uint8_t>(draw.random()));
  }
  for (int i = 0; i < 2000; ++i) b.materialPixel(draw.upTo(2), draw.upTo(320), draw.upTo(576), 2);
  PhysicsTable t(b.build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  t.inGame();
  BallMotion motion(*t);
  Twin twin(t);
  // The tables that byte displacements reach, before and after offset 0.
  for (int k = -128; k < 128 + 4 * 16; ++k) twin.byte(static_cast<std::uint16_t>(k), static_cast<std::uint8_t>(draw.random()));
  int failures = 0, changed = 0;
  constexpr int states = 30000;
  for (int i = 0; i < states; ++i) {
    const bool ramps = draw.oneIn(2), draining = draw.oneIn(8);
    // 255 selects level 1's zone map for the second reading, as the call below passes.
    twin.byte(0x331A, ramps ? 255 : 0);
    // The drain flag is set only in the engine; the second reading receives it as an argument.
    t->setDrainFlag(draining);
    twin.word(sr::at::pixelX, static_cast<std::uint16_t>(draw.oneIn(10) ? draw.any() : draw.within(-12, 316)));
    twin.word(sr::at::pixelY, static_cast<std::uint16_t>(draw.oneIn(10) ? draw.any() : draw.within(-12, 572)));
    // Known values let the count below tell states that took a zone's acceleration from those that
    // kept it.
    twin.word(sr::at::slopeX, 0x1111);
    twin.word(sr::at::slopeY, 0x2222);
    twin.word(0x2312, 0);  // the tilt meter, which the same frame step decays
    // The zone limit and the two instructions that address the tables: a
    // byte displacement (addressing bytes 0x40 to 0x7F) or a word.
    twin.codeByte(0x5A15 + 2, static_cast<std::uint8_t>(draw.within(0, 17)));
    for (const std::uint16_t instruction : {0x5A2A, 0x5A31}) {
      // Three random bytes after each instruction's first byte draw both the byte-displacement and
      // the word forms.
      twin.codeByte(static_cast<std::uint16_t>(instruction + 1), static_cast<std::uint8_t>(draw.random()));
      twin.codeByte(static_cast<std::uint16_t>(instruction + 2), static_cast<std::uint8_t>(draw.random()));
      twin.codeByte(static_cast<std::uint16_t>(instruction + 3), static_cast<std::uint8_t>(draw.random()));
    }
    // The engine runs its whole frame step; only the slope words and the ramps byte are compared.
    motion.perFrame();
    sr::slope(twin.data, twin.code, t->slopeZones(ramps ? 1 : 0), draining);
    expectSame(twin, std::vector<std::pair<std::uint16_t, int>>{{sr::at::slopeY, 4}, {0x331A, 1}},
               "slope " + std::to_string(i), failures);
    changed += twin.data.word(sr::at::slopeX) != 0x1111;
  }
  // Leaves the table without the drain flag set.
  t->setDrainFlag(false);
  EXPECT_EQ(failures, 0);
  // Some states take a zone's acceleration, others keep theirs.
  EXPECT_GT(changed, 0);
  EXPECT_LT(changed, states);
}

TEST(SecondReading, FlipperPushesAgreeForBothTypesAndLevers) {
  PhysicsTable t(test::carnivalForPhysics().build());
  t->start({0, 0, 1, 0, 0, 0}, nullptr);
  CollisionMasks masks(*t);
  Flippers flippers(*t, masks);
  Draw draw;
  int failures = 0;
  for (const sr::Angle angle : {sr::Angle::high, sr::Angle::higher}) {
    // Set before the twin copies the segments, so the copy holds the same ANGLE.
    t->setAngle(static_cast<int>(angle));
    Twin twin(t);
    for (int i = 0; i < 40000; ++i) {
      const auto cx = static_cast<std::uint16_t>(draw.oneIn(8) ? draw.any() : draw.within(0, 330));
      const auto cy = static_cast<std::uint16_t>(draw.oneIn(8) ? draw.any() : draw.within(0, 590));
      // One to three records, 60 bytes apart, each beginning with a type byte of 1 or 2. The zero
      // byte written after them ends the list.
      const int records = draw.within(1, 3);
      for (int r = 0; r < records; ++r) {
        const auto record = static_cast<std::uint16_t>(sr::at::flippers + 60 * r);
        const auto field = [&](int offset, std::uint16_t v) { twin.word(static_cast<std::uint16_t>(record + offset), v); };
        twin.byte(record, static_cast<std::uint8_t>(draw.within(1, 2)));
        // A box round the point, or one that misses it on some side.
        const bool holds = !draw.oneIn(3);
        // When the box holds, an edge lies 0 to 79 on its side of the point. When it misses, the
        // edge lies 1 to 9 past the point: for cx 100, `below` gives 101 to 109.
        const auto below = [&](std::uint16_t v) { return static_cast<std::uint16_t>(v - (holds ? draw.upTo(80) : -1 - draw.upTo(9))); };
        const auto above = [&](std::uint16_t v) { return static_cast<std::uint16_t>(v + (holds ? draw.upTo(80) : -1 - draw.upTo(9))); };
        field(10, below(cx));
        // Only the left, right and top edges can miss; the bottom edge always holds the point.
        field(12, draw.oneIn(2) ? above(cx) : static_cast<std::uint16_t>(cx + draw.upTo(80)));
        field(14, draw.oneIn(2) ? below(cy) : static_cast<std::uint16_t>(cy - draw.upTo(80)));
        field(16, static_cast<std::uint16_t>(cy + draw.upTo(80)));
        field(18, draw.oneIn(6) ? draw.any() : static_cast<std::uint16_t>(cx + draw.within(-70, 70)));
        field(20, draw.oneIn(6) ? draw.any() : static_cast<std::uint16_t>(cy + draw.within(-40, 40)));
        static constexpr std::uint16_t levers[] = {0, 0, 1, 0x0100, 0xFFFF};
        field(22, levers[draw.upTo(5)]);
        field(26, draw.around(120, 2000));
      }
      twin.byte(static_cast<std::uint16_t>(sr::at::flippers + 60 * records), 0);
      // Both pushes are cleared, so a contact no flipper pushes leaves zeros in both readings.
      twin.word(sr::at::pushX, 0);
      twin.word(sr::at::pushY, 0);
      flippers.push(cx, cy);
      sr::flipperPush(twin.data, cx, cy, angle);
      expectSame(twin, std::vector<std::pair<std::uint16_t, int>>{{sr::at::pushX, 4}},
                 "push " + std::to_string(i) + " at " + std::to_string(cx) + ", " + std::to_string(cy), failures);
    }
    // The twin is never resynced within an angle, so this checks that 40000 pushes left the whole
    // segment alike.
    EXPECT_LT(twin.differsAnywhere(), 0);
  }
  EXPECT_EQ(failures, 0);
}

}  // namespace
}  // namespace lumen
