/*
 * A plain C++ reading of the ball physics that works on data-segment words named in `at`.
 * flipperPush finds the flipper box holding a contact point and stores a push, which bounce then
 * adds to the speed before turning it into the contact's frame. bounce applies slide, kicker,
 * restitution and spin rules there and turns the result back. move steps the 32-bit position,
 * fall-out flag, slope pull and spin decay, while contactAngle averages the angles of the hit
 * probes. slope picks a zone's pull through tables the code segment addresses, and prepare
 * converts the start data once; a second call would swap the bytes back and scale the speeds
 * again.
 */
#include "tests/physics/second_reading.h"

#include <cstdlib>

namespace lumen::second_reading {
namespace {

// The low 16 bits of a value, as a signed word.
std::int16_t cut(std::int64_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value)); }

// A 32-bit product, wrapping like the game's 32-bit multiply.
std::uint32_t product(std::int32_t a, std::int32_t b) {
  // Unsigned operands make an overflowing product wrap modulo 2^32 instead of being undefined.
  return static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b);
}

// The high half of a 32-bit value, taken as a signed word.
std::int16_t high(std::uint32_t value) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(value >> 16)); }

// A division by a material divisor; a zero divisor leaves the dividend.
std::int32_t divide(std::int32_t dividend, std::int32_t divisor) {
  // C++ division truncates toward zero, so divide(-7, 2) is -3.
  return divisor == 0 ? dividend : dividend / divisor;
}

// The bounds are checked in order, so if lowest exceeded highest, highest would win; clamped stays
// set for the rest of a bounce once any speed is cut.
std::int16_t clampSpeed(const Segment& data, std::int16_t v, BounceTrace& trace) {
  const std::int16_t lowest = data.signedWord(at::lowestSpeed);
  const std::int16_t highest = data.signedWord(at::highestSpeed);
  const std::int16_t given = v;
  if (v < lowest) v = lowest;
  if (v > highest) v = highest;
  trace.clamped |= v != given;
  return v;
}

std::int16_t sine(const Segment& data, std::uint16_t step) {
  // Steps are in 2048ths of a turn; the table offset is formed in 16 bits.
  return data.signedWord(static_cast<std::uint16_t>(at::sine + 2 * step));
}

std::int16_t cosine(const Segment& data, std::uint16_t step) {
  return data.signedWord(static_cast<std::uint16_t>(at::cosine + 2 * step));
}

// Truncates toward zero: fiveQuarters(-50) is -62, and fiveSixths(-24) is -20.
std::int16_t fiveQuarters(std::int16_t v) { return cut(5 * static_cast<std::int32_t>(v) / 4); }
std::int16_t fiveSixths(std::int16_t v) { return cut(5 * static_cast<std::int32_t>(v) / 6); }

// The data offset that the instruction at a code offset addresses: a signed
// byte displacement for addressing bytes 0x40 to 0x7F, else a word.
std::uint16_t addressedOffset(const Segment& code, std::uint16_t instruction) {
  // The mode byte follows the opcode and the operand starts two bytes in; a byte operand 0xF0
  // yields 0xFFF0.
  const std::uint8_t mode = code.byte(static_cast<std::uint16_t>(instruction + 1));
  const std::uint16_t operand = static_cast<std::uint16_t>(instruction + 2);
  if (mode >= 0x40 && mode <= 0x7F) return static_cast<std::uint16_t>(static_cast<std::int8_t>(code.byte(operand)));
  return code.word(operand);
}

// One probe point at an (dx, dy) offset around the ball, with its direction in 2048ths of a turn:
// 0 is +x, 512 is +y, 1024 is -x.
struct Probe {
  int dx, dy;
  std::uint16_t angle;
};

constexpr std::array<Probe, 44> ring{{
    {8, 0, 0},       {8, 1, 41},      {8, 2, 80},      {7, 3, 132},     {7, 4, 169},     {6, 5, 226},
    {5, 6, 286},     {4, 7, 343},     {3, 7, 380},     {2, 8, 432},     {1, 8, 471},     {0, 8, 512},
    {-1, 8, 553},    {-2, 8, 592},    {-3, 7, 644},    {-4, 7, 681},    {-5, 6, 738},    {-6, 5, 798},
    {-7, 4, 855},    {-7, 3, 892},    {-8, 2, 944},    {-8, 1, 983},    {-8, 0, 1024},   {-8, -1, 1065},
    {-8, -2, 1104},  {-7, -3, 1156},  {-7, -4, 1193},  {-6, -5, 1250},  {-5, -6, 1310},  {-4, -7, 1367},
    {-3, -7, 1404},  {-2, -8, 1456},  {-1, -8, 1495},  {0, -8, 1536},   {1, -8, 1577},   {2, -8, 1616},
    {3, -7, 1668},   {4, -7, 1705},   {5, -6, 1762},   {6, -5, 1822},   {7, -4, 1879},   {7, -3, 1916},
    {8, -2, 1968},   {8, -1, 2007},
}};

// Visits each of the 44 probe indexes once; the order only decides which hit probe ends as
// lastHit, since the 16-bit sum does not depend on order.
constexpr std::array<int, 44> probeOrder{35, 34, 33, 32, 31, 37, 36, 30, 29, 38, 28, 39, 27, 40, 26,
                                         41, 25, 42, 24, 43, 23, 0,  22, 1,  21, 2,  20, 3,  19, 4,
                                         18, 5,  17, 6,  16, 7,  8,  14, 15, 9,  10, 11, 12, 13};

// A flipper record holds 60 bytes; a walk of the list stops at the latest
// when it has gone once round the segment.
constexpr int flipperRecordSize = 60;
// 65536 / 60 is 1092, and the extra record makes 1093 × 60 = 65580 bytes, past one full round of
// the segment.
constexpr int flipperRecordsInSegment = 65536 / flipperRecordSize + 1;

}  // namespace

void flipperPush(Segment& data, std::uint16_t cx, std::uint16_t cy, Angle angle) {
  std::uint16_t record = at::flippers;
  bool found = false;
  std::uint8_t type = 0;
  // The walk ends, with no write, at the first record whose type byte is neither 1 nor 2; the
  // first record whose inclusive box holds the point is used.
  for (int i = 0; i < flipperRecordsInSegment; ++i, record = static_cast<std::uint16_t>(record + flipperRecordSize)) {
    type = data.byte(record);
    if (type != 1 && type != 2) return;
    const auto field = [&](int offset) { return data.word(static_cast<std::uint16_t>(record + offset)); };
    if (cx >= field(10) && cx <= field(12) && cy >= field(14) && cy <= field(16)) {
      found = true;
      break;
    }
  }
  // With no box found, the push words keep their earlier values.
  if (!found) return;
  const auto field = [&](int offset) { return data.word(static_cast<std::uint16_t>(record + offset)); };
  const std::int16_t p = cut(cx - field(18));
  // Type 1 pushes only left of its pivot and type 2 only at or right of it, so a point at the
  // right pivot (p 0) gets nothing.
  if (type == 1 && p >= 0) return;
  if (type == 2 && p < 0) return;
  const std::int16_t r0 = cut(cy - field(20));
  std::int16_t b, q, r;
  // For a nonzero field 22, b is the halved |p|. Otherwise type 1 mirrors both offsets and b is
  // |r| / 4. For the left flipper at (140, 495) with pivot (100, 500): p 40, r0 -5, so r -5, q 40,
  // b 1.
  if (field(22) != 0) {
    b = cut(std::abs(p >> 1));
    q = r0;
    r = p;
  } else {
    r = type == 1 ? cut(-r0) : r0;
    q = type == 1 ? cut(-p) : p;
    b = cut(static_cast<std::uint16_t>(std::abs(static_cast<int>(r))) >> 2);
  }
  const std::int16_t speed = static_cast<std::int16_t>(field(26));
  // With speed -50: pushY = -(41 × -50) = 2050 and pushX = -5 × -50 = 250; the higher angle makes
  // them 2562 and 312.
  std::int16_t pushY = cut(-cut(static_cast<std::int32_t>(cut(b + q)) * speed));
  std::int16_t pushX = cut(static_cast<std::int32_t>(r) * speed);
  if (angle == Angle::higher) {
    pushY = fiveQuarters(pushY);
    pushX = fiveQuarters(pushX);
  }
  data.setWord(at::pushX, static_cast<std::uint16_t>(pushX));
  data.setWord(at::pushY, static_cast<std::uint16_t>(pushY));
}

void bounce(Segment& data, BounceTrace* traced) {
  BounceTrace ignored;
  // Without a caller's trace, the flags go to a local and are dropped.
  BounceTrace& trace = traced != nullptr ? *traced : ignored;
  const std::int16_t pushX = data.signedWord(at::pushX);
  const std::int16_t pushY = data.signedWord(at::pushY);
  const std::int16_t lift = data.signedWord(at::liftSpeed);
  const std::int16_t vx1 = clampSpeed(data, cut(data.signedWord(at::vx) + pushX), trace);
  const std::int16_t vy1 = clampSpeed(data, cut(data.signedWord(at::vy) + pushY + lift), trace);

  // Into the contact's frame: n along the normal (into the wall), t along it.
  const std::uint16_t angle = data.word(at::angle);
  const std::uint16_t back = static_cast<std::uint16_t>(-angle & 2047);
  const std::int16_t c = cosine(data, back);
  const std::int16_t s = sine(data, back);
  // n > 0 means the ball moves into the wall. Otherwise the function returns before writing vx and
  // vy, so the clamped sums are discarded.
  const std::int16_t n = high(product(8 * vx1, c) - product(8 * vy1, s));
  const std::int16_t t = high(product(8 * vy1, c) + product(8 * vx1, s));
  if (n <= 0) {
    trace.leaving = true;
    data.setByte(at::kickerHit, 0);
    return;
  }

  // a is never zero here, since n is at least 1, so the ratio's division is always defined.
  std::int16_t a = cut(-n);
  const std::int16_t threshold = data.signedWord(at::materialWords + 6);
  const std::uint16_t ratioLimit = data.word(at::materialWords + 8);
  // The ratio is a word throughout, unlike the products of the turns: 16 t
  // is cut to 16 bits before the division, and the size of the quotient is
  // compared unsigned.
  const std::uint16_t ratio = static_cast<std::uint16_t>(std::abs(static_cast<std::int32_t>(cut(cut(16 * t) / a))));
  trace.wideTangent = 16 * static_cast<std::int32_t>(t) != cut(16 * t);
  // Too small a normal speed (at or above the material threshold) or too steep a tangent ratio is
  // a slide: the normal speed is dropped and the kicker flag cleared.
  if (a >= threshold || ratio >= ratioLimit) {
    trace.slid = true;
    a = 0;
    data.setByte(at::kickerHit, 0);
  } else if (data.byte(at::kickerHit) != 0) {
    if (data.byte(at::contactMaterial) == 3) {
      if (a > data.signedWord(at::kick3Limit)) {
        trace.kickRefused = true;
        data.setByte(at::kickerHit, 0);
      } else {
        trace.kicked = true;
        a = cut(a + data.signedWord(at::kick3));
      }
    } else {
      trace.kicked = true;
      a = cut(a + data.signedWord(at::kick7));
    }
  }

  // Restitution, then the exchange between spin and tangential speed.
  a = cut(a + divide(-static_cast<std::int32_t>(a) * 256, data.signedWord(at::materialWords + 4)));
  std::int32_t h = data.signedWord(at::materialWords + 0);
  std::int32_t k = data.signedWord(at::materialWords + 2);
  // With a -384, f is 6 + 1 = 7, so both divisors grow sevenfold; below -1023 they stay unscaled.
  if (a >= -1023) {
    const std::int32_t f = (-static_cast<std::int32_t>(a) >> 6) + 1;
    h *= f;
    k *= f;
  }
  std::int16_t spin = data.signedWord(at::spin);
  // The slip between spin plus lift and the tangential speed, ×256, is shared: spin loses r / k,
  // and the tangent gains r / h.
  const std::int32_t r = static_cast<std::int32_t>(cut(lift + spin - t)) * 256;
  const std::int32_t sExchange = divide(r, h);
  const std::int32_t u = divide(r, k);
  spin = cut(spin - u);
  data.setWord(at::spin, static_cast<std::uint16_t>(spin));
  trace.wideExchange = sExchange + t != cut(sExchange + t);
  // Truncates toward zero, so a tangent of 2049 becomes 2048.
  const std::int32_t l = static_cast<std::int32_t>(cut(sExchange + t)) * 2048 / 2049;

  // Back into the table's frame.
  const std::int16_t cc = cosine(data, angle);
  const std::int16_t nn = sine(data, angle);
  // The push and lift added at the start are taken off again after the turn back.
  const std::int16_t vx = clampSpeed(data, cut(high(product(2 * cc, a) - product(2 * nn, l)) - pushX), trace);
  const std::int16_t vy = clampSpeed(data, cut(high(product(2 * nn, a) + product(2 * cc, l)) - pushY - lift), trace);
  data.setWord(at::vx, static_cast<std::uint16_t>(vx));
  data.setWord(at::vy, static_cast<std::uint16_t>(vy));

  // After six or more hits, the position is also stepped against the contact direction, scaled by
  // 1024.
  if (data.byte(at::hits) >= 6) {
    trace.pushedOut = true;
    data.setDword(at::x32, data.dword(at::x32) + static_cast<std::uint32_t>(static_cast<std::int32_t>(high(product(-1024, cc)))));
    data.setDword(at::y32, data.dword(at::y32) + static_cast<std::uint32_t>(static_cast<std::int32_t>(high(product(-1024, nn)))));
  }
}

void move(Segment& data) {
  const std::int16_t vx = data.signedWord(at::vx);
  const std::int16_t vy = data.signedWord(at::vy);
  // Adding in unsigned arithmetic makes the 32-bit position wrap instead of overflowing.
  const std::int32_t y32 = static_cast<std::int32_t>(data.dword(at::y32) + static_cast<std::uint32_t>(static_cast<std::int32_t>(vy)));
  data.setDword(at::y32, static_cast<std::uint32_t>(y32));
  // The fall-out test takes the whole quotient, not only the word kept as
  // the pixel row: a ball that far down has fallen out.
  const std::int32_t y = y32 / 1024;
  data.setWord(at::pixelY, static_cast<std::uint16_t>(cut(y)));
  // y32 589824 divides to row 576 and sets the flag; move never clears it.
  if (y >= 576) data.setByte(at::fallenOut, 255);
  const std::int32_t x32 = static_cast<std::int32_t>(data.dword(at::x32) + static_cast<std::uint32_t>(static_cast<std::int32_t>(vx)));
  data.setDword(at::x32, static_cast<std::uint32_t>(x32));
  data.setWord(at::pixelX, static_cast<std::uint16_t>(cut(x32 / 1024)));
  // The slope changes the speed after the step, so it shows in the next move.
  data.setWord(at::vy, static_cast<std::uint16_t>(vy + data.word(at::slopeY)));
  data.setWord(at::vx, static_cast<std::uint16_t>(vx + data.word(at::slopeX)));
  std::int16_t spin = data.signedWord(at::spin);
  // Spin decays by 2 toward zero without crossing it: 3, 1, 0 and -3, -1, 0.
  if (spin > 0) spin = spin > 2 ? static_cast<std::int16_t>(spin - 2) : std::int16_t{0};
  if (spin < 0) spin = spin < -2 ? static_cast<std::int16_t>(spin + 2) : std::int16_t{0};
  data.setWord(at::spin, static_cast<std::uint16_t>(spin));
}

ContactAngle contactAngle(std::uint64_t hitMask) {
  ContactAngle result;
  std::uint16_t sum = 0;
  int low = 0;
  unsigned quarters = 0;
  for (const int n : probeOrder) {
    if ((hitMask >> n & 1) == 0) continue;
    const std::uint16_t angle = ring[static_cast<std::size_t>(n)].angle;
    ++result.hits;
    sum = static_cast<std::uint16_t>(sum + angle);
    result.lastHit = n;
    // low counts the hit probes in the first half turn, angles 0 to 1024.
    if (angle <= 1024) ++low;
    // The straight-left probe marks the second quarter, not the third.
    quarters |= angle == 1024 ? 2u : 1u << (angle >> 9);
  }
  // With no probe hit, the result is returned as constructed, with no angle computed.
  if (result.hits == 0) return result;
  // These quarter sets straddle angle 0, so each low probe counts a turn higher. Probes 0 (angle
  // 0) and 43 (2007) give quarters 9 and sum 2007 + 2048 = 4055, whose mean is 2027 rather than
  // the opposite-facing 1003.
  if (quarters == 9 || quarters == 11 || quarters == 13) sum = static_cast<std::uint16_t>(sum + 2048 * low);
  result.angle = static_cast<std::uint16_t>(sum / result.hits & 2047);
  return result;
}

int contactRingEntry(std::uint16_t angle) {
  // 1408 / 65536 equals 44 / 2048, and 32768 rounds to nearest. Angle 512 gives 11.5, floored to
  // entry 11 (0, 8); angle 2040 gives 44, which wraps to 0.
  return static_cast<int>(((static_cast<std::uint32_t>(angle) * 1408 + 32768) >> 16) % 44);
}

void slope(Segment& data, const Segment& code, std::span<const std::uint8_t> zones, bool draining) {
  // A draining ball reads the fixed point (280, 525) instead of its own position.
  const std::uint16_t x = draining ? 280 : data.word(at::pixelX);
  const std::uint16_t y = draining ? 525 : data.word(at::pixelY);
  const auto column = static_cast<std::uint16_t>(x + 8);
  const auto row = static_cast<std::uint16_t>(y + 8);
  // zones is read as 40 bytes per row for rows up to 575, one byte per 8 columns, so it must hold
  // 23040 bytes.
  if (column > 319 || row > 575) return;
  const std::uint8_t zone = zones[static_cast<std::size_t>(row) * 40 + column / 8];
  // A zone at or above that code byte leaves both slope words unchanged.
  if (zone >= code.byte(0x5A15 + 2)) return;
  const std::uint16_t pullX = addressedOffset(code, 0x5A2A);
  const std::uint16_t pullY = addressedOffset(code, 0x5A31);
  // Each zone's entry lies 4 bytes apart in tables whose offsets come from the instructions at
  // 0x5A2A and 0x5A31.
  data.setWord(at::slopeX, data.word(static_cast<std::uint16_t>(pullX + 4 * zone)));
  data.setWord(at::slopeY, data.word(static_cast<std::uint16_t>(pullY + 4 * zone)));
}

void prepare(Segment& data, const Segment& code, Angle angle) {
  // Swaps the two bytes of each of 2560 words from at::sine on.
  for (int i = 0; i < 2560; ++i) {
    const std::uint16_t offset = static_cast<std::uint16_t>(at::sine + 2 * i);
    const std::uint16_t w = data.word(offset);
    data.setWord(offset, static_cast<std::uint16_t>(w >> 8 | w << 8));
  }
  // Scales word 6 of each of 8 material records, which lie 16 bytes apart.
  for (int j = 0; j < 8; ++j) {
    const std::uint16_t offset = static_cast<std::uint16_t>(at::materials + 16 * j + 6);
    data.setWord(offset, static_cast<std::uint16_t>(fiveSixths(data.signedWord(offset))));
  }
  for (std::uint16_t offset = at::lowestSpeed; offset <= 0x68AE; offset += 2) {
    data.setWord(offset, static_cast<std::uint16_t>(fiveSixths(data.signedWord(offset))));
  }
  const int pull = angle == Angle::low ? -3 : angle == Angle::higher ? 3 : 0;
  // The table offset and entry count are the word operands one byte past the opcodes at 0x30E9 and
  // 0x30F9; the pull goes to the second word of each 4-byte entry.
  const std::uint16_t table = code.word(0x30E9 + 1);
  const std::uint16_t entries = code.word(0x30F9 + 1);
  for (int e = 0; e < entries; ++e) {
    const std::uint16_t offset = static_cast<std::uint16_t>(table + 4 * e + 2);
    data.setWord(offset, static_cast<std::uint16_t>(data.word(offset) + pull));
  }
  if (angle == Angle::higher) {
    // Applied after the five-sixths pass, so a lowest speed of -90 becomes -75 and then -93.
    data.setWord(at::lowestSpeed, static_cast<std::uint16_t>(fiveQuarters(data.signedWord(at::lowestSpeed))));
    data.setWord(at::highestSpeed, static_cast<std::uint16_t>(fiveQuarters(data.signedWord(at::highestSpeed))));
  }
  data.setByte(at::lowAngle, angle == Angle::low ? 1 : 0);
}

}  // namespace lumen::second_reading
