/*
 * Computes SHA-256 digests incrementally. update gathers input into 64-byte blocks in pending_ and
 * hands whole blocks to compress, which runs either the portable round function or, on x86
 * processors that report SSSE3, SSE4.1 and SHA support and only for Method::fastest, the SHA-NI
 * form; both update the same eight-word state in place. finish feeds the padding and the bit
 * length back through update and reads the state out big-endian. sha256 and sha256Hex wrap one
 * object around a single buffer.
 */
#include "data/sha256.h"

#include <cstring>

#include "base/bytes.h"

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#include <immintrin.h>
// Defined only for x86 targets, so elsewhere neither the SHA-NI code nor the CPUID probe is
// compiled and compress always takes the portable path.
#define LUMEN_SHA_X86 1
#endif

namespace lumen {

namespace {

// The 64 SHA-256 round constants, one per round. compressShaNi loads them four at a time from
// data(), so they must stay contiguous and in round order.
constexpr std::array<std::uint32_t, 64> roundConstants = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The starting values of a to h, copied into state_ by the constructor.
constexpr std::array<std::uint32_t, 8> initialState = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                                       0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// n is always between 2 and 25 at the call sites below, so neither shift is by 32.
inline std::uint32_t rotr(std::uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

void compressPortable(std::uint32_t* state, const std::uint8_t* blocks, std::size_t count) {
  // blocks must point at 64 x count readable bytes; count 0 leaves state untouched.
  for (; count > 0; --count, blocks += 64) {
    std::uint32_t w[64];
    // The first 16 schedule words are the block read as big-endian words; the other 48 are mixed
    // from earlier words.
    for (int i = 0; i < 16; ++i) w[i] = be32(blocks + 4 * i);
    for (int i = 16; i < 64; ++i) {
      std::uint32_t s0 = rotr(w[i - 15], 7) ^ rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      std::uint32_t s1 = rotr(w[i - 2], 17) ^ rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    // Working copies. The state itself changes only after all 64 rounds, when each word gets its
    // copy added back.
    std::uint32_t a = state[0], b = state[1], c = state[2], d = state[3];
    std::uint32_t e = state[4], f = state[5], g = state[6], h = state[7];
    for (int i = 0; i < 64; ++i) {
      std::uint32_t t1 = h + (rotr(e, 6) ^ rotr(e, 11) ^ rotr(e, 25)) + ((e & f) ^ (~e & g)) +
                         roundConstants[i] + w[i];
      std::uint32_t t2 = (rotr(a, 2) ^ rotr(a, 13) ^ rotr(a, 22)) + ((a & b) ^ (a & c) ^ (b & c));
      h = g;
      g = f;
      f = e;
      e = d + t1;
      d = c;
      c = b;
      b = a;
      a = t1 + t2;
    }
    state[0] += a;
    state[1] += b;
    state[2] += c;
    state[3] += d;
    state[4] += e;
    state[5] += f;
    state[6] += g;
    state[7] += h;
  }
}

#ifdef LUMEN_SHA_X86
// The SHA-NI form: two rounds per sha256rnds2, message schedule by
// sha256msg1/sha256msg2. State is kept as ABEF/CDGH as the instructions want.
__attribute__((target("sha,sse4.1,ssse3"))) void compressShaNi(std::uint32_t* state,
                                                               const std::uint8_t* blocks,
                                                               std::size_t count) {
  // Reverses the bytes in each 32-bit lane, so the big-endian message words become the values the
  // instructions add.
  const __m128i byteSwap = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  __m128i tmp = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state));       // DCBA
  __m128i state1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(state + 4));  // HGFE
  tmp = _mm_shuffle_epi32(tmp, 0xB1);                                           // CDAB
  state1 = _mm_shuffle_epi32(state1, 0x1B);                                     // EFGH
  __m128i state0 = _mm_alignr_epi8(tmp, state1, 8);                             // ABEF
  state1 = _mm_blend_epi16(state1, tmp, 0xF0);                                  // CDGH

  for (; count > 0; --count, blocks += 64) {
    // Kept for the same add-back after the block as in the portable form.
    const __m128i save0 = state0;
    const __m128i save1 = state1;
    __m128i msg[4];
    for (int i = 0; i < 4; ++i) {
      msg[i] = _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(blocks + 16 * i)), byteSwap);
    }
    // Each group is four rounds. msg[group & 3] holds w[4g..4g+3], and the four slots are reused
    // in turn; sum adds the group's four constants.
    for (int group = 0; group < 16; ++group) {
      const __m128i current = msg[group & 3];
      const __m128i k = _mm_loadu_si128(reinterpret_cast<const __m128i*>(roundConstants.data() + 4 * group));
      const __m128i sum = _mm_add_epi32(current, k);
      // sha256rnds2 uses only the low two words of sum, so this is rounds 4g and 4g+1. Shuffling
      // with 0x0E below moves the high two words down for rounds 4g+2 and 4g+3.
      state1 = _mm_sha256rnds2_epu32(state1, state0, sum);
      // Groups 0 to 3 use the block's own words, and groups 4 to 15 use computed ones. Each is
      // finished one group ahead, so this runs for g = 3 to 14.
      if (group >= 3 && group <= 14) {
        // Finish the next group's words: w[i-7] and sigma1 of w[i-2].
        __m128i& next = msg[(group + 1) & 3];
        next = _mm_add_epi32(next, _mm_alignr_epi8(current, msg[(group + 3) & 3], 4));
        next = _mm_sha256msg2_epu32(next, current);
      }
      state0 = _mm_sha256rnds2_epu32(state0, state1, _mm_shuffle_epi32(sum, 0x0E));
      // A group's words are started three groups ahead, from the slot's old words and the current
      // ones. Groups 4 to 15 need this, so it runs for g = 1 to 12.
      if (group >= 1 && group <= 12) {
        // Start the words three groups ahead: w[i-16] + sigma0 of w[i-15].
        __m128i& earlier = msg[(group + 3) & 3];
        earlier = _mm_sha256msg1_epu32(earlier, current);
      }
    }
    state0 = _mm_add_epi32(state0, save0);
    state1 = _mm_add_epi32(state1, save1);
  }

  // Undo the ABEF/CDGH packing so state holds a to h in order again for the next call or for
  // finish.
  tmp = _mm_shuffle_epi32(state0, 0x1B);     // FEBA
  state1 = _mm_shuffle_epi32(state1, 0xB1);  // DCHG
  state0 = _mm_blend_epi16(tmp, state1, 0xF0);  // DCBA
  state1 = _mm_alignr_epi8(state1, tmp, 8);     // HGFE
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state), state0);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(state + 4), state1);
}

bool hasShaExtensions() {
  // A function-local static, so CPUID is queried once, on the first compress, and the answer is
  // reused.
  static const bool present = [] {
    unsigned a = 0, b = 0, c = 0, d = 0;
    if (!__get_cpuid(1, &a, &b, &c, &d)) return false;
    // Leaf 1 ECX bit 9 is SSSE3 and bit 19 is SSE4.1; leaf 7 EBX bit 29 is SHA. All three are
    // needed by the target attribute on compressShaNi.
    const bool ssse3 = c & (1u << 9), sse41 = c & (1u << 19);
    if (!__get_cpuid_count(7, 0, &a, &b, &c, &d)) return false;
    const bool sha = b & (1u << 29);
    return ssse3 && sse41 && sha;
  }();
  return present;
}
#endif

}  // namespace

Sha256::Sha256(Method method) : state_(initialState), method_(method) {}

void Sha256::compress(const std::uint8_t* blocks, std::size_t count) {
#ifdef LUMEN_SHA_X86
  // With Method::portable the probe is skipped and the portable form runs even where the
  // extensions exist.
  if (method_ == Method::fastest && hasShaExtensions()) {
    compressShaNi(state_.data(), blocks, count);
    return;
  }
#endif
  compressPortable(state_.data(), blocks, count);
}

void Sha256::update(std::span<const std::uint8_t> bytes) {
  // Counts every byte fed, including the padding that finish passes through here; finish reads it
  // for the length before that.
  totalBytes_ += bytes.size();
  const std::uint8_t* p = bytes.data();
  std::size_t left = bytes.size();
  if (left == 0) return;
  // Top up a partly filled block first; if the input still does not complete it, everything stays
  // buffered. Example: pendingSize_ 50 and 30 new bytes: 14 complete the block, which is
  // compressed, and the remaining 16 are kept.
  if (pendingSize_ > 0) {
    std::size_t take = std::min(left, pending_.size() - pendingSize_);
    std::memcpy(pending_.data() + pendingSize_, p, take);
    pendingSize_ += take;
    p += take;
    left -= take;
    if (pendingSize_ < pending_.size()) return;
    compress(pending_.data(), 1);
    pendingSize_ = 0;
  }
  // Whole blocks are compressed straight from the caller's memory.
  if (left >= 64) {
    compress(p, left / 64);
    p += left / 64 * 64;
    left %= 64;
  }
  // Fewer than 64 bytes remain, so pendingSize_ is always below 64 between calls.
  if (left > 0) std::memcpy(pending_.data(), p, left);
  pendingSize_ = left;
}

std::array<std::uint8_t, 32> Sha256::finish() {
  // Taken before the padding goes through update, which adds to totalBytes_ as well.
  const std::uint64_t bits = totalBytes_ * 8;
  // 0x80 is the single 1 bit that follows the message; the rest of tail starts at zero.
  std::uint8_t tail[128] = {0x80};
  // The padding plus the 8-byte length must end on a block boundary. pendingSize_ 3 gives padding
  // 53 and 3 + 53 + 8 = 64, one block; pendingSize_ 60 gives padding 60 and 60 + 60 + 8 = 128, two
  // blocks, because the length no longer fits in the first.
  std::size_t padding = (pendingSize_ < 56 ? 56 : 120) - pendingSize_;
  for (int i = 0; i < 8; ++i) tail[padding + i] = static_cast<std::uint8_t>(bits >> (56 - 8 * i));
  update(std::span<const std::uint8_t>(tail, padding + 8));
  std::array<std::uint8_t, 32> digest;
  // update has compressed every block, so the state words are the digest, written big-endian.
  for (int i = 0; i < 8; ++i) putBe32(digest.data() + 4 * i, state_[i]);
  return digest;
}

std::array<std::uint8_t, 32> sha256(std::span<const std::uint8_t> bytes) {
  Sha256 hash;
  hash.update(bytes);
  return hash.finish();
}

std::string sha256Hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string text;
  text.reserve(64);
  for (std::uint8_t b : sha256(bytes)) {
    // High nibble first, two lower-case digits per byte, 64 in all.
    text += digits[b >> 4];
    text += digits[b & 15];
  }
  return text;
}

}  // namespace lumen
