/*
 * Packs bits into bytes least significant bit first, writing out each byte as soon as eight bits
 * have gathered. Huffman codes are fed in most significant bit first, as DEFLATE stores them.
 * finish pads the last partial byte with zero bits.
 */
#include "bit_writer.h"

namespace lumen::test {

void BitWriter::bits(std::uint32_t value, int count) {
  for (int i = 0; i < count; ++i) {
    pending_ |= ((value >> i) & 1u) << pendingCount_;
    if (++pendingCount_ == 8) {
      bytes_.push_back(static_cast<std::uint8_t>(pending_));
      pending_ = 0;
      pendingCount_ = 0;
    }
  }
}

void BitWriter::code(std::uint32_t value, int length) {
  for (int i = length - 1; i >= 0; --i) bits((value >> i) & 1u, 1);
}

void BitWriter::fixedSymbol(int symbol) {
  const auto s = static_cast<std::uint32_t>(symbol);
  // These are DEFLATE's fixed literal/length codes: 0–143 take 8 bits from 0x30, 144–255 take 9
  // bits from 0x190, 256–279 take 7 bits from 0, and 280–287 take 8 bits from 0xC0. For example,
  // 'a' (97) becomes 0x91 in 8 bits.
  if (symbol < 144) code(0x30 + s, 8);
  else if (symbol < 256) code(0x190 + s - 144, 9);
  else if (symbol < 280) code(s - 256, 7);
  else code(0xc0 + s - 280, 8);
}

void BitWriter::alignToByte() {
  // Does nothing when no bits are pending.
  if (pendingCount_ > 0) bits(0, 8 - pendingCount_);
}

void BitWriter::byte(std::uint8_t value) { bits(value, 8); }

std::vector<std::uint8_t> BitWriter::finish() {
  alignToByte();
  return bytes_;
}

}  // namespace lumen::test
