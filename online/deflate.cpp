#include "online/deflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace lumen {
namespace {

constexpr int maxCodeBits = 15;
// Codes up to this many bits are looked up in one step; longer ones (rare
// symbols of big dynamic blocks) are walked bit by bit.
constexpr int fastBits = 10;
constexpr int maxLengthSymbols = 288;
constexpr std::size_t longestMatch = 258;
// Room kept past the write position so that a match can be copied eight
// bytes at a time.
constexpr std::size_t copySlack = inflateSlack;
static_assert(copySlack >= longestMatch + 16);

constexpr std::array<std::uint16_t, 29> lengthBase{3,  4,  5,  6,  7,  8,  9,  10, 11,  13,
                                                   15, 17, 19, 23, 27, 31, 35, 43, 51,  59,
                                                   67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr std::array<std::uint8_t, 29> lengthExtra{0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2,
                                                   2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr std::array<std::uint16_t, 30> distanceBase{
    1,   2,   3,   4,   5,   7,    9,    13,   17,   25,   33,   49,   65,    97,    129,
    193, 257, 385, 513, 769, 1025, 1537, 2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577};
constexpr std::array<std::uint8_t, 30> distanceExtra{0, 0, 0, 0, 1, 1, 2,  2,  3,  3,  4,  4,  5,  5,  6,
                                                     6, 7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13};
// The order in which a dynamic block lists the lengths of the code-length code.
constexpr std::array<std::uint8_t, 19> codeLengthOrder{16, 17, 18, 0, 8,  7, 9,  6, 10, 5,
                                                       11, 4,  12, 3, 13, 2, 14, 1, 15};

// A canonical Huffman code as DEFLATE defines it. `fast` maps the next
// fastBits input bits to (symbol << 4 | code length); 0 there means the code is
// longer (or unused) and is found through the counts and sorted symbols.
struct HuffmanCode {
  std::array<std::uint16_t, 1u << fastBits> fast{};
  std::array<std::uint16_t, maxCodeBits + 1> counts{};
  std::array<std::uint16_t, maxLengthSymbols> symbols{};

  // False for an over-subscribed code, and for an incomplete one unless it is
  // a single code of one bit (encoders write that for a lone distance); a code
  // with no symbols at all is accepted and fails only when used.
  bool build(const std::uint8_t* lengths, int symbolCount) {
    counts.fill(0);
    fast.fill(0);
    for (int s = 0; s < symbolCount; ++s) ++counts[lengths[s]];
    counts[0] = 0;
    int left = 1;
    int used = 0;
    for (int bits = 1; bits <= maxCodeBits; ++bits) {
      left = (left << 1) - counts[bits];
      if (left < 0) return false;
      used += counts[bits];
    }
    if (left > 0 && used > 0 && !(used == 1 && counts[1] == 1)) return false;

    std::array<std::uint16_t, maxCodeBits + 2> offsets{};
    for (int bits = 1; bits <= maxCodeBits; ++bits) offsets[bits + 1] = offsets[bits] + counts[bits];
    for (int s = 0; s < symbolCount; ++s) {
      if (lengths[s] != 0) symbols[offsets[lengths[s]]++] = static_cast<std::uint16_t>(s);
    }

    // Codes are sent most significant bit first into a stream read from the
    // least significant bit, so the table is indexed by the reversed code.
    unsigned code = 0;
    int index = 0;
    for (int bits = 1; bits <= fastBits; ++bits) {
      for (int i = 0; i < counts[bits]; ++i, ++index, ++code) {
        unsigned reversed = 0;
        for (int b = 0; b < bits; ++b) reversed |= ((code >> b) & 1u) << (bits - 1 - b);
        const auto entry = static_cast<std::uint16_t>(symbols[index] << 4 | bits);
        for (unsigned slot = reversed; slot < fast.size(); slot += 1u << bits) fast[slot] = entry;
      }
      code <<= 1;
    }
    return true;
  }
};

const HuffmanCode& fixedLengthCode() {
  static const HuffmanCode code = [] {
    std::array<std::uint8_t, maxLengthSymbols> lengths{};
    std::fill(lengths.begin(), lengths.begin() + 144, 8);
    std::fill(lengths.begin() + 144, lengths.begin() + 256, 9);
    std::fill(lengths.begin() + 256, lengths.begin() + 280, 7);
    std::fill(lengths.begin() + 280, lengths.end(), 8);
    HuffmanCode built;
    built.build(lengths.data(), maxLengthSymbols);
    return built;
  }();
  return code;
}

const HuffmanCode& fixedDistanceCode() {
  static const HuffmanCode code = [] {
    std::array<std::uint8_t, 32> lengths{};
    lengths.fill(5);
    HuffmanCode built;
    built.build(lengths.data(), 32);
    return built;
  }();
  return code;
}

enum class Outcome { more, done, error, full };

// Decodes into a byte array that grows as needed, or into a fixed buffer
// that already has room for the limit and copySlack bytes more.
class Inflater {
 public:
  Inflater(std::span<const std::uint8_t> input, Bytes& output, std::size_t limit)
      : in_(input.data()), size_(input.size()), growing_(&output), start_(output.size()), pos_(start_) {
    end_ = limit > noInflateLimit - start_ ? noInflateLimit : start_ + limit;
    out_ = output.data();
    capacity_ = output.size();
  }
  Inflater(std::span<const std::uint8_t> input, std::uint8_t* output, std::size_t size)
      : in_(input.data()), size_(input.size()), out_(output), capacity_(size + copySlack), start_(0), pos_(0),
        end_(size) {}

  Outcome run() {
    Outcome outcome = Outcome::more;
    while (outcome == Outcome::more) outcome = block();
    if (growing_) growing_->resize(pos_);
    return outcome;
  }
  std::size_t produced() const { return pos_ - start_; }

 private:
  // The bit reader. Past the end of the input it feeds zero bytes and counts
  // them; consuming any of those bits means the stream was cut short.
  void refill() {
    if (size_ - next_ >= 8) {
      std::uint64_t word = 0;
      for (int i = 7; i >= 0; --i) word = word << 8 | in_[next_ + static_cast<std::size_t>(i)];
      bits_ |= word << count_;
      next_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56) {
      std::uint64_t byte = 0;
      if (next_ < size_) {
        byte = in_[next_++];
      } else {
        ++padding_;
      }
      bits_ |= byte << count_;
      count_ += 8;
    }
  }
  bool overrun() const { return count_ < 8 * padding_; }
  std::uint32_t take(unsigned n) {
    if (count_ < n) refill();
    const auto value = static_cast<std::uint32_t>(bits_ & ((std::uint64_t{1} << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return value;
  }

  // Needs at least 15 bits in the buffer. Returns -1 for a code that is not
  // in the table.
  int decode(const HuffmanCode& code) {
    const std::uint16_t entry = code.fast[bits_ & ((1u << fastBits) - 1)];
    if (entry != 0) {
      const unsigned length = entry & 15u;
      bits_ >>= length;
      count_ -= length;
      return entry >> 4;
    }
    int value = 0;
    int first = 0;
    int index = 0;
    for (unsigned length = 1; length <= maxCodeBits; ++length) {
      value |= static_cast<int>((bits_ >> (length - 1)) & 1u);
      const int count = code.counts[length];
      if (value - first < count) {
        bits_ >>= length;
        count_ -= length;
        return code.symbols[static_cast<std::size_t>(index + value - first)];
      }
      index += count;
      first = (first + count) << 1;
      value <<= 1;
    }
    return -1;
  }

  // Makes room for the longest match (and the copy's overshoot) past the
  // write position; the array never grows much beyond the limit.
  void reserve(std::size_t needed = copySlack) {
    if (capacity_ - pos_ >= needed || !growing_) return;
    std::size_t wanted = std::max({capacity_ * 2, pos_ + needed, start_ + 65536});
    const std::size_t cap = end_ > noInflateLimit - copySlack ? noInflateLimit : end_ + copySlack;
    growing_->resize(std::max(std::min(wanted, cap), pos_ + needed));
    out_ = growing_->data();
    capacity_ = growing_->size();
  }

  Outcome block() {
    const std::uint32_t header = take(3);
    const bool last = (header & 1u) != 0;
    Outcome outcome;
    switch (header >> 1) {
      case 0: outcome = stored(); break;
      case 1: outcome = codes(fixedLengthCode(), fixedDistanceCode()); break;
      case 2: outcome = dynamic(); break;
      default: return Outcome::error;  // block type 3 is reserved
    }
    if (outcome != Outcome::done) return outcome;
    if (overrun()) return Outcome::error;
    return last ? Outcome::done : Outcome::more;
  }

  Outcome stored() {
    const unsigned skip = count_ % 8;
    bits_ >>= skip;
    count_ -= skip;
    const std::size_t stated = take(16);
    take(16);  // NLEN, the complement, is not compared
    if (overrun()) return Outcome::error;
    std::size_t length = std::min(stated, end_ - pos_);
    const bool cut = length < stated;
    reserve(length);
    // Whole bytes still in the bit buffer come first, then the input itself.
    while (length > 0 && count_ >= 8 * padding_ + 8) {
      out_[pos_++] = static_cast<std::uint8_t>(bits_);
      bits_ >>= 8;
      count_ -= 8;
      --length;
    }
    if (length == 0) return cut ? Outcome::full : Outcome::done;
    if (padding_ > 0 || length > size_ - next_) return Outcome::error;
    std::memcpy(out_ + pos_, in_ + next_, length);
    pos_ += length;
    next_ += length;
    bits_ = 0;
    count_ = 0;
    return cut ? Outcome::full : Outcome::done;
  }

  Outcome dynamic() {
    refill();
    const unsigned lengthCount = take(5) + 257;
    const unsigned distanceCount = take(5) + 1;
    const unsigned codeLengthCount = take(4) + 4;
    if (lengthCount > 286 || distanceCount > 30) return Outcome::error;

    std::array<std::uint8_t, 19> codeLengthLengths{};
    for (unsigned i = 0; i < codeLengthCount; ++i) codeLengthLengths[codeLengthOrder[i]] = static_cast<std::uint8_t>(take(3));
    HuffmanCode codeLengthCode;
    if (!codeLengthCode.build(codeLengthLengths.data(), 19)) return Outcome::error;

    std::array<std::uint8_t, 286 + 30> lengths{};
    const unsigned total = lengthCount + distanceCount;
    unsigned filled = 0;
    while (filled < total) {
      if (count_ < 24) refill();
      if (overrun()) return Outcome::error;
      const int symbol = decode(codeLengthCode);
      if (symbol < 0) return Outcome::error;
      if (symbol < 16) {
        lengths[filled++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      std::uint8_t repeated = 0;
      unsigned times = 0;
      if (symbol == 16) {
        if (filled == 0) return Outcome::error;  // nothing to repeat
        repeated = lengths[filled - 1];
        times = 3 + take(2);
      } else if (symbol == 17) {
        times = 3 + take(3);
      } else {
        times = 11 + take(7);
      }
      if (times > total - filled) return Outcome::error;
      std::fill_n(lengths.begin() + filled, times, repeated);
      filled += times;
    }
    if (overrun()) return Outcome::error;
    if (lengths[256] == 0) return Outcome::error;  // a block must be able to end
    HuffmanCode lengthCode;
    HuffmanCode distanceCode;
    if (!lengthCode.build(lengths.data(), static_cast<int>(lengthCount))) return Outcome::error;
    if (!distanceCode.build(lengths.data() + lengthCount, static_cast<int>(distanceCount))) return Outcome::error;
    return codes(lengthCode, distanceCode);
  }

  Outcome codes(const HuffmanCode& lengthCode, const HuffmanCode& distanceCode) {
    std::uint8_t* out = out_;
    for (;;) {
      // 48 bits cover the longest symbol: length code, its extra bits, the
      // distance code and its extra bits.
      if (count_ < 48) {
        refill();
        if (overrun()) return Outcome::error;
      }
      if (capacity_ - pos_ < copySlack) {
        reserve();
        out = out_;
      }
      const int symbol = decode(lengthCode);
      if (symbol < 256) {
        if (symbol < 0) return Outcome::error;
        if (pos_ == end_) return Outcome::full;
        out[pos_++] = static_cast<std::uint8_t>(symbol);
        continue;
      }
      if (symbol == 256) return overrun() ? Outcome::error : Outcome::done;
      if (symbol > 285) return Outcome::error;
      const auto lengthIndex = static_cast<std::size_t>(symbol - 257);
      const std::size_t length = lengthBase[lengthIndex] + take(lengthExtra[lengthIndex]);
      const int distanceSymbol = decode(distanceCode);
      if (distanceSymbol < 0 || distanceSymbol > 29) return Outcome::error;
      const auto distanceIndex = static_cast<std::size_t>(distanceSymbol);
      const std::size_t distance = distanceBase[distanceIndex] + take(distanceExtra[distanceIndex]);
      if (overrun()) return Outcome::error;
      if (distance > pos_ - start_) return Outcome::error;  // before this call's first byte
      const std::size_t room = end_ - pos_;
      const std::size_t copied = std::min(length, room);
      std::uint8_t* to = out + pos_;
      const std::uint8_t* from = to - distance;
      if (distance >= 8) {
        // Each eight-byte step reads only bytes that are already final.
        for (std::size_t i = 0; i < copied; i += 8) std::memcpy(to + i, from + i, 8);
      } else if (distance == 1) {
        std::memset(to, *from, copied);
      } else {
        for (std::size_t i = 0; i < copied; ++i) to[i] = from[i];
      }
      pos_ += copied;
      if (copied < length) return Outcome::full;
    }
  }

  const std::uint8_t* in_;
  std::size_t size_;
  std::size_t next_ = 0;
  std::uint64_t bits_ = 0;
  unsigned count_ = 0;
  unsigned padding_ = 0;
  Bytes* growing_ = nullptr;  // null for a fixed buffer
  std::uint8_t* out_;
  std::size_t capacity_;
  std::size_t start_;
  std::size_t pos_;
  std::size_t end_ = 0;
};

}  // namespace

bool inflateRaw(std::span<const std::uint8_t> input, Bytes& output, std::size_t limit) {
  return Inflater(input, output, limit).run() == Outcome::done;
}

bool zlibInflate(std::span<const std::uint8_t> input, Bytes& output, std::size_t limit) {
  if (input.size() < 2 || (input[0] & 0x0f) != 8) return false;
  return inflateRaw(input.subspan(2), output, limit);
}

bool zlibInflateInto(std::span<const std::uint8_t> input, std::uint8_t* output, std::size_t size) {
  if (input.size() < 2 || (input[0] & 0x0f) != 8) return false;
  Inflater inflater(input.subspan(2), output, size);
  inflater.run();
  return inflater.produced() == size;
}

}  // namespace lumen
