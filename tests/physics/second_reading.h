#pragma once
// A second, independent writing of the ball's bounce and slide and of the
// flipper push, kept beside the game's physics as a check on its arithmetic.
// It works on plain 64 KB copies of a table's data and code segments at
// Carnival's offsets; every read and write goes through the wrapping
// accessors of `Segment`, so an offset never leaves its segment.
#include <array>
#include <cstdint>
#include <span>

namespace lumen::second_reading {

// A 64 KB segment; offsets and the second byte of a word wrap at 16 bits.
class Segment {
 public:
  std::uint8_t byte(std::uint16_t offset) const { return bytes_[offset]; }
  void setByte(std::uint16_t offset, std::uint8_t value) { bytes_[offset] = value; }
  std::uint16_t word(std::uint16_t offset) const {
    return static_cast<std::uint16_t>(bytes_[offset] | bytes_[static_cast<std::uint16_t>(offset + 1)] << 8);
  }
  std::int16_t signedWord(std::uint16_t offset) const { return static_cast<std::int16_t>(word(offset)); }
  void setWord(std::uint16_t offset, std::uint16_t value) {
    bytes_[offset] = static_cast<std::uint8_t>(value);
    bytes_[static_cast<std::uint16_t>(offset + 1)] = static_cast<std::uint8_t>(value >> 8);
  }
  std::uint32_t dword(std::uint16_t offset) const {
    return word(offset) | static_cast<std::uint32_t>(word(static_cast<std::uint16_t>(offset + 2))) << 16;
  }
  void setDword(std::uint16_t offset, std::uint32_t value) {
    setWord(offset, static_cast<std::uint16_t>(value));
    setWord(static_cast<std::uint16_t>(offset + 2), static_cast<std::uint16_t>(value >> 16));
  }
  std::array<std::uint8_t, 65536>& bytes() { return bytes_; }
  const std::array<std::uint8_t, 65536>& bytes() const { return bytes_; }

 private:
  std::array<std::uint8_t, 65536> bytes_{};
};

// The game's ANGLE setting.
enum class Angle : std::uint8_t { low = 0, high = 1, higher = 2 };

// The variables of the ball and its contact, at Carnival's data offsets.
namespace at {
inline constexpr std::uint16_t spin = 0x2EDE;
inline constexpr std::uint16_t contactMaterial = 0x2EDC;
inline constexpr std::uint16_t pixelX = 0x2EE0;
inline constexpr std::uint16_t pixelY = 0x2EE2;
inline constexpr std::uint16_t x32 = 0x2EE4;
inline constexpr std::uint16_t y32 = 0x2EE8;
inline constexpr std::uint16_t vx = 0x2EEC;
inline constexpr std::uint16_t vy = 0x2EEE;
inline constexpr std::uint16_t contactX = 0x2EF0;
inline constexpr std::uint16_t contactY = 0x2EF2;
inline constexpr std::uint16_t slopeY = 0x2EF4;
inline constexpr std::uint16_t slopeX = 0x2EF6;
inline constexpr std::uint16_t fallenOut = 0x239C;
inline constexpr std::uint16_t kickerHit = 0x239B;
inline constexpr std::uint16_t liftSpeed = 0x2318;
inline constexpr std::uint16_t angle = 0x6890;
inline constexpr std::uint16_t hits = 0x6892;
inline constexpr std::uint16_t pushX = 0x6894;
inline constexpr std::uint16_t pushY = 0x6896;
inline constexpr std::uint16_t materialWords = 0x6898;  // H, K, P, threshold, ratio limit
inline constexpr std::uint16_t lowestSpeed = 0x68A2;
inline constexpr std::uint16_t highestSpeed = 0x68A4;
inline constexpr std::uint16_t kick7 = 0x68A6;
inline constexpr std::uint16_t kick3 = 0x68A8;
inline constexpr std::uint16_t kick3Limit = 0x68AA;
inline constexpr std::uint16_t sine = 0x4600;
inline constexpr std::uint16_t cosine = 0x4A00;
inline constexpr std::uint16_t materials = 0x231B;
inline constexpr std::uint16_t flippers = 0x6950;
inline constexpr std::uint16_t lowAngle = 0x362F;
}  // namespace at

// The flipper push for a contact of material 2 at (cx, cy): sets the
// surface velocity words, or leaves them when no flipper pushes.
void flipperPush(Segment& data, std::uint16_t cx, std::uint16_t cy, Angle angle);

// What a bounce went through, for telling which cases a set of states
// reached.
struct BounceTrace {
  bool leaving = false;       // the normal speed pointed out of the wall
  bool slid = false;          // the threshold or the ratio limit took the bounce
  bool wideTangent = false;   // 16 t left the 16 bits of a word
  bool kicked = false;        // a kicker's kick was added
  bool kickRefused = false;   // a material-3 kicker was hit too hard
  bool wideExchange = false;  // S + t left the 16 bits of a word
  bool clamped = false;       // a speed met a limit on the way in or out
  bool pushedOut = false;     // six and more hits moved the ball
};

// The bounce of a contact whose angle, hit count, material words, material,
// kicker flag and surface velocity are in place: new speed, spin, kicker flag
// and, from six hits on, the push out of the wall.
void bounce(Segment& data, BounceTrace* trace = nullptr);

// One move of the ball: position, pixels, the fall-out flag, slope
// acceleration and the decay of the spin.
void move(Segment& data);

// What the probes that hit (bit n of a mask for probe n of the ring) make of
// a contact: their count, the averaged angle and the last probe that hit in
// the order of testing.
struct ContactAngle {
  int hits = 0;
  std::uint16_t angle = 0;
  int lastHit = -1;
};
ContactAngle contactAngle(std::uint64_t hitMask);

// The ring entry that gives the contact point for a contact angle.
int contactRingEntry(std::uint16_t angle);

// The slope step: the zone under the ball (or under the drain's point while
// the drain flag is set) from a level's zone map of 23040 cells selects the
// acceleration; the zone limit is immb(5A15, 2), the two tables are addressed
// by the instructions at R 5A2A and R 5A31 of the code segment (Carnival's
// routine offsets).
void slope(Segment& data, const Segment& code, std::span<const std::uint8_t> zones, bool draining);

// The start-up preparation of the ball's constants: byte order of the sine
// table, five sixths of the restitution words and speed constants, the
// ANGLE setting's pull and speed limits.
void prepare(Segment& data, const Segment& code, Angle angle);

}  // namespace lumen::second_reading
