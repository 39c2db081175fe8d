#include "physics/ball_motion.h"

#include <algorithm>
#include <cstdlib>

#include "engine/engine.h"
#include "engine/score_digits.h"
#include "physics/probe_ring.h"

namespace lumen {

namespace {

std::int16_t s16(std::int64_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
std::uint16_t u16(std::int64_t v) { return static_cast<std::uint16_t>(v); }
// The signed high half of a 32-bit value.
std::int16_t high(std::uint32_t v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v >> 16)); }
// A 32-bit product that wraps as the game's did.
std::uint32_t times(std::int32_t a, std::int32_t b) { return static_cast<std::uint32_t>(a) * static_cast<std::uint32_t>(b); }
// A division of the material's that leaves the dividend when its divisor is 0.
std::int32_t divide(std::int32_t dividend, std::int32_t divisor) {
  return divisor == 0 ? dividend : dividend / divisor;
}

}  // namespace

BallMotion::BallMotion(Engine& engine) : engine_(engine), masks_(engine), flippers_(engine, masks_), nudge_(engine) {}

int BallMotion::level() const { return engine_.D<0x331A>() != 0 ? 1 : 0; }

void BallMotion::ballSteps() {
  Engine& e = engine_;
  const std::uint8_t busy = e.CV<0x87DA>();
  e.CV<0x87DA>() = 255;
  if (busy == 255) return;
  const bool slow = (e.D<0x2F28>() & 4) != 0 && e.D<0x23A9>() == 255;
  for (int i = slow ? 1 : 2; i > 0; --i) subStep();
  e.CV<0x87DA>() = 0;
}

void BallMotion::subStep() {
  Engine& e = engine_;
  if (e.D<0x2F2A>() == 255) {
    e.clearTeleport();
    e.trail().clear();
    // The held ball's sub-step moves the table as well as the flippers:
    // lifting is the first part of the one routine that moves them, so a
    // nudge while the ball waits lifts the table and it settles again.
    nudge_.lift();
    flippers_.move();
  } else {
    if (e.teleportPending()) {
      const std::uint64_t r = e.random()();
      const auto spin = static_cast<std::int16_t>(r & 1023);
      e.setDW<0x2EDE>(u16((r & 1) != 0 ? -spin : spin));
      e.clearTeleport();
    }
    if (probe()) bounce();
    nudge_.lift();
    flippers_.move();
    move();
  }
  flippers_.redraw();
}

bool BallMotion::probe() {
  Engine& e = engine_;
  const std::uint16_t x = e.DW<0x2EE0>();
  const std::uint16_t y = e.DW<0x2EE2>();
  const std::uint8_t lift = e.D<0x2316>();
  const int lvl = level();
  unsigned hits = 0, low = 0, quarters = 0;
  std::uint16_t sum = 0;
  std::uint8_t last = 0;
  for (const std::uint8_t n : probeOrder) {
    const Probe& p = probes[n];
    if (!masks_.wall(lvl, u16(x + 7 + p.dx), u16(y + lift + 7 + p.dy))) continue;
    ++hits;
    sum = u16(sum + p.angle);
    last = n;
    if (p.angle <= 1024) ++low;
    // The probe straight to -x counts with the second quarter.
    quarters |= p.angle == 1024 ? 2u : 1u << (p.angle >> 9);
  }
  if (hits == 0) return false;
  // Hits on both sides of angle 0 (but not all round) average across it.
  if (quarters == 9 || quarters == 11 || quarters == 13) sum = u16(sum + 2048 * low);
  const auto angle = static_cast<std::uint16_t>((sum / hits) & 2047);
  e.D<0x6892>() = static_cast<std::uint8_t>(hits);
  e.setDW<0x6890>(angle);

  // The material under the last probe that hit, from the game's own ring.
  const std::uint16_t ring = e.at<0x67E0>();
  const auto ringX = [&](unsigned m) { return e.dataWord(u16(ring + 4 * m)); };
  const auto ringY = [&](unsigned m) { return e.dataWord(u16(ring + 4 * m + 2)); };
  const std::uint16_t px = u16(x - 1 + ringX(last));
  const std::uint16_t py = u16(y - 1 + ringY(last));
  if (py >= 576) return false;
  const std::uint8_t material = masks_.material(lvl, px, u16(py + lift));
  e.D<0x2EDA>() = material;
  const unsigned g = ((static_cast<std::uint32_t>(angle) * 1408 + 32768) >> 16) % 44;
  const std::uint16_t cx = u16(x + ringX(g));
  const std::uint16_t cy = u16(y + ringY(g));
  e.setDW<0x2EF0>(cx);
  e.setDW<0x2EF2>(cy);
  e.setDW<0x6894>(0);
  e.setDW<0x6896>(0);
  e.D<0x2EDC>() = material;
  const std::uint16_t surface = u16(e.at<0x231B>() + 16 * material);
  for (std::uint16_t i = 0; i < 10; ++i) e.dataByte(u16(e.at<0x6898>() + i)) = e.dataByte(u16(surface + i));

  if ((material == 3 || material == 7) && e.D<0x2311>() != 255) {
    // The kicker lists are sorted by y0: a box below the point ends the search.
    const std::uint16_t list = material == 7 ? e.at<0x0CF3>() : e.at<0x0D1B>();
    std::uint32_t steps = 0;
    for (std::uint16_t entry = list; e.dataWord(entry) != 0xFFFF; entry = u16(entry + 10)) {
      e.checkWalk(steps, list);
      const auto word = [&](int k) { return e.dataWord(u16(entry + k)); };
      if (cx < word(0)) continue;
      if (cy < word(2)) break;
      if (cx > word(4) || cy > word(6)) continue;
      e.setDW<0x239D>(word(8));
      e.D<0x239B>() = 255;
      break;
    }
  } else if (material == 2) {
    flippers_.push(cx, cy);
  }
  return true;
}

void BallMotion::bounce() {
  Engine& e = engine_;
  const auto lowest = static_cast<std::int16_t>(e.DW<0x68A2>());
  const auto highest = static_cast<std::int16_t>(e.DW<0x68A4>());
  const auto clamp = [&](std::int64_t v) {
    std::int16_t s = s16(v);
    if (s < lowest) s = lowest;
    if (s > highest) s = highest;
    return s;
  };
  const auto word = [&](std::uint16_t offset) { return static_cast<std::int16_t>(e.dataWord(offset)); };
  const auto sine = [&](unsigned k) { return static_cast<std::int32_t>(word(u16(e.at<0x4600>() + 2 * (k & 2047)))); };
  const auto cosine = [&](unsigned k) { return static_cast<std::int32_t>(word(u16(e.at<0x4A00>() + 2 * (k & 2047)))); };
  const auto pushX = static_cast<std::int16_t>(e.DW<0x6894>());
  const auto pushY = static_cast<std::int16_t>(e.DW<0x6896>());
  const auto tableSpeed = static_cast<std::int16_t>(e.DW<0x2318>());
  const unsigned angle = e.DW<0x6890>();

  // 1, 2, 3: the speed relative to the surface, turned into the contact's
  // normal n and tangential t.
  const std::int32_t vx = clamp(static_cast<std::int16_t>(e.DW<0x2EEC>()) + pushX);
  const std::int32_t vy = clamp(static_cast<std::int16_t>(e.DW<0x2EEE>()) + pushY + tableSpeed);
  const std::int32_t c = cosine(-angle), s = sine(-angle);
  const std::int16_t n = high(8 * times(vx, c) - 8 * times(vy, s));
  const std::int16_t t = high(8 * times(vy, c) + 8 * times(vx, s));
  if (n <= 0) {
    e.D<0x239B>() = 0;  // the ball is leaving the wall
    return;
  }

  // 4: slow or grazing contacts slide; kickers add their kick.
  auto a = s16(-n);
  const auto threshold = word(e.at<0x689E>());
  const auto ratioLimit = static_cast<std::uint16_t>(word(e.at<0x68A0>()));
  // The ratio test is worked in words: 16 t keeps its low 16 bits (a
  // tangent past 2047 wraps) before the division.
  const auto ratio = static_cast<std::uint16_t>(std::abs(s16(s16(16 * t) / a)));
  if (a >= threshold || ratio >= ratioLimit) {
    a = 0;
    e.D<0x239B>() = 0;
  } else if (e.D<0x239B>() != 0) {
    if (e.D<0x2EDC>() == 3) {
      if (a > static_cast<std::int16_t>(e.DW<0x68AA>())) {
        e.D<0x239B>() = 0;
      } else {
        a = s16(a + static_cast<std::int16_t>(e.DW<0x68A8>()));
      }
    } else {
      a = s16(a + static_cast<std::int16_t>(e.DW<0x68A6>()));
    }
  }

  // 5: restitution.
  a = s16(a + divide(-a * 256, word(e.at<0x689C>())));

  // 6, 7: the exchange between spin and tangential speed, stiffer for soft
  // impacts.
  std::int32_t h = word(e.at<0x6898>()), k = word(e.at<0x689A>());
  if (a >= -1023) {
    const std::int32_t f = (-a >> 6) + 1;
    h *= f;
    k *= f;
  }
  auto spin = static_cast<std::int16_t>(e.DW<0x2EDE>());
  const std::int32_t r = s16(tableSpeed + spin - t) * 256;
  const std::int32_t sExchange = divide(r, h);
  spin = s16(spin - divide(r, k));
  e.setDW<0x2EDE>(u16(spin));
  // S + t is a speed, summed in 16 bits like the others; its shift by 11
  // fits the 32 bits of the division.
  const std::int32_t l = s16(sExchange + t) * 2048 / 2049;

  // 8: back to table coordinates.
  const std::int32_t cc = cosine(angle), ss = sine(angle);
  e.setDW<0x2EEC>(u16(clamp(high(2 * times(cc, a) - 2 * times(ss, l)) - pushX)));
  e.setDW<0x2EEE>(u16(clamp(high(2 * times(ss, a) + 2 * times(cc, l)) - pushY - tableSpeed)));

  // 9: a ball pressed into the wall is pushed out.
  if (e.D<0x6892>() >= 6) {
    const auto nudgeOut = [&](std::uint16_t at, std::int32_t towards) {
      const std::uint32_t v = e.dataWord(at) | static_cast<std::uint32_t>(e.dataWord(u16(at + 2))) << 16;
      const std::uint32_t moved = v + static_cast<std::uint32_t>(static_cast<std::int32_t>(high(times(-1024, towards))));
      e.setDataWord(at, u16(moved));
      e.setDataWord(u16(at + 2), u16(moved >> 16));
    };
    nudgeOut(e.at<0x2EE4>(), cc);
    nudgeOut(e.at<0x2EE8>(), ss);
  }
}

void BallMotion::move() {
  Engine& e = engine_;
  const auto read32 = [&](std::uint16_t at) {
    return static_cast<std::int32_t>(e.dataWord(at) | static_cast<std::uint32_t>(e.dataWord(u16(at + 2))) << 16);
  };
  const auto write32 = [&](std::uint16_t at, std::int32_t v) {
    e.setDataWord(at, u16(v));
    e.setDataWord(u16(at + 2), u16(static_cast<std::uint32_t>(v) >> 16));
  };
  const auto vx = static_cast<std::int16_t>(e.DW<0x2EEC>());
  const auto vy = static_cast<std::int16_t>(e.DW<0x2EEE>());
  const auto y32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(read32(e.at<0x2EE8>())) + static_cast<std::uint32_t>(vy));
  write32(e.at<0x2EE8>(), y32);
  const std::int32_t y = y32 / 1024;
  e.setDW<0x2EE2>(u16(y));
  if (y >= 576) e.D<0x239C>() = 255;
  const auto x32 = static_cast<std::int32_t>(static_cast<std::uint32_t>(read32(e.at<0x2EE4>())) + static_cast<std::uint32_t>(vx));
  write32(e.at<0x2EE4>(), x32);
  e.setDW<0x2EE0>(u16(x32 / 1024));
  e.trail().append(x32, y32);
  e.setDW<0x2EEE>(u16(vy + static_cast<std::int16_t>(e.DW<0x2EF4>())));
  e.setDW<0x2EEC>(u16(vx + static_cast<std::int16_t>(e.DW<0x2EF6>())));
  const auto spin = static_cast<std::int16_t>(e.DW<0x2EDE>());
  e.setDW<0x2EDE>(u16(spin > 0 ? std::max(spin - 2, 0) : std::min(spin + 2, 0)));
}

void BallMotion::perFrame() {
  Engine& e = engine_;
  nudge_.decayTiltMeter();
  kickerScore();
  slope();
  switchLevel();
  if (e.D<0x239C>() == 255 && e.D<0x33CE>() != 255) {
    e.call(e.R<0x0215>());  // the table's drain
    e.setDrainFlag(true);
  }
}

void BallMotion::kickerScore() {
  Engine& e = engine_;
  if (e.D<0x239B>() == 0) return;
  e.D<0x239B>() = 0;
  // The kicker's record: the offset of its sound, then 12 score digits
  // added to the score.
  const std::uint16_t record = e.DW<0x239D>();
  addScore(e, e.at<0x45B6>(), u16(record + 2));
  e.D<0x33DE>() = 255;
  e.playSound(e.dataWord(record));
  e.noteKick();
  e.call(e.R<0x2BD1>());
}

std::uint16_t BallMotion::slopeTable(std::uint16_t instruction) const {
  // The instruction's addressing byte says whether its offset is a signed
  // byte or a word.
  const std::uint8_t addressing = engine_.codeByte(u16(instruction + 1));
  if (addressing >= 0x40 && addressing <= 0x7F) {
    return u16(static_cast<std::int8_t>(engine_.codeByte(u16(instruction + 2))));
  }
  return engine_.codeWord(u16(instruction + 2));
}

void BallMotion::slope() {
  Engine& e = engine_;
  std::uint16_t x = e.DW<0x2EE0>(), y = e.DW<0x2EE2>();
  if (e.drainFlag()) {
    x = 280;
    y = 525;
  }
  if (u16(x + 8) > 319 || u16(y + 8) > 575) return;
  const std::uint8_t zone = e.slopeZones(level())[static_cast<std::size_t>(u16(y + 8)) * 40 + u16(x + 8) / 8];
  if (zone >= e.immb<0x5A15>(2)) return;
  e.setDW<0x2EF6>(e.dataWord(u16(slopeTable(e.R<0x5A2A>()) + 4 * zone)));
  e.setDW<0x2EF4>(e.dataWord(u16(slopeTable(e.R<0x5A31>()) + 4 * zone)));
}

std::optional<std::uint16_t> BallMotion::findBox(std::uint16_t list, std::uint16_t size, std::uint16_t end,
                                                 std::uint16_t x, std::uint16_t y) const {
  std::uint32_t steps = 0;
  for (std::uint16_t entry = list; engine_.dataWord(entry) != end; entry = u16(entry + size)) {
    engine_.checkWalk(steps, list);
    const auto word = [&](int k) { return engine_.dataWord(u16(entry + k)); };
    if (x >= word(0) && y >= word(2) && x <= word(4) && y <= word(6)) return entry;
  }
  return std::nullopt;
}

void BallMotion::switchLevel() {
  Engine& e = engine_;
  const std::uint16_t list = level() == 0 ? e.at<0x0F17>() : e.at<0x0EC5>();
  const std::uint16_t x = u16(e.DW<0x2EE0>() + 8);
  const std::uint16_t y = u16(e.DW<0x2EE2>() + e.D<0x2316>() + 8);
  if (findBox(list, 8, 0xFFFF, x, y)) e.D<0x331A>() = static_cast<std::uint8_t>(~e.D<0x331A>());
}

void BallMotion::zonesAndContacts() {
  Engine& e = engine_;
  const std::uint8_t lift = e.D<0x2316>();
  const std::uint16_t list = e.D<0x2311>() == 255 ? (level() == 0 ? e.at<0x0EA3>() : e.at<0x0EC3>())
                                    : (level() == 0 ? e.at<0x0D9B>() : e.at<0x0E29>());
  const auto zone = findBox(list, 10, 0, u16(e.DW<0x2EE0>() + 8), u16(e.DW<0x2EE2>() + lift + 8));
  if (!zone) {
    e.setDW<0x3316>(0);
  } else if (const std::uint16_t routine = e.dataWord(u16(*zone + 8)); routine != e.DW<0x3316>()) {
    e.setDW<0x3316>(routine);
    e.call(routine);
    e.setDW<0x3318>(e.DW<0x3316>());
  }

  // The contacts read the tilt anew: a zone routine may just have tilted.
  if (e.D<0x2311>() == 255 || (e.DW<0x2EF0>() == 0 && e.DW<0x2EF2>() == 0)) return;
  const std::uint16_t x = e.DW<0x2EF0>();
  const std::uint16_t y = u16(e.DW<0x2EF2>() + lift);
  e.setDW<0x2EF0>(0);
  e.setDW<0x2EF2>(0);
  if (level() != 0) return;
  if (const auto contact = findBox(e.at<0x0D71>(), 10, 0, x, y)) e.call(e.dataWord(u16(*contact + 8)));
}

void BallMotion::prepare() {
  Engine& e = engine_;
  const std::uint16_t sines = e.at<0x4600>();
  for (std::uint16_t k = 0; k < 2560; ++k) {
    const auto at = u16(sines + 2 * k);
    const std::uint16_t w = e.dataWord(at);
    e.setDataWord(at, static_cast<std::uint16_t>(w >> 8 | w << 8));
  }
  const auto fiveSixths = [&](std::uint16_t at) {
    e.setDataWord(at, u16(static_cast<std::int16_t>(e.dataWord(at)) * 5 / 6));
  };
  for (std::uint16_t j = 0; j < 8; ++j) fiveSixths(u16(e.at<0x231B>() + 16 * j + 6));
  for (std::uint16_t i = 0; i < 7; ++i) fiveSixths(u16(e.at<0x68A2>() + 2 * i));
}

}  // namespace lumen
