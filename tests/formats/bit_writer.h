#pragma once
// Writes DEFLATE streams bit by bit, so tests can build blocks that no
// encoder would produce.
#include <cstdint>
#include <vector>

namespace lumen::test {

class BitWriter {
 public:
  // Plain fields go least significant bit first.
  void bits(std::uint32_t value, int count);
  // Huffman codes go most significant bit first.
  void code(std::uint32_t value, int length);
  // A symbol of the fixed literal/length code, and a fixed distance symbol.
  void fixedSymbol(int symbol);
  void fixedDistance(int symbol) { code(static_cast<std::uint32_t>(symbol), 5); }
  void alignToByte();
  void byte(std::uint8_t value);
  std::vector<std::uint8_t> finish();

 private:
  std::vector<std::uint8_t> bytes_;
  std::uint32_t pending_ = 0;
  int pendingCount_ = 0;
};

}  // namespace lumen::test
