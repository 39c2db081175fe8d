#pragma once
// Writes a table program byte by byte for the tests: an MZ header with
// relocation entries and a load image long enough for the table's data
// paragraph and its masks and pictures. Offsets are the table's own.
#include <cstdint>
#include <utility>
#include <vector>

#include "data/bytes.h"

namespace lumen::test {

class TableBuilder {
 public:
  static constexpr std::size_t headerBytes = 512;
  static constexpr std::size_t defaultImageBytes = 0x8400 * 16;  // past the last picture paragraph

  explicit TableBuilder(int tableIndex = 0, std::size_t imageBytes = defaultImageBytes);

  // Image position of the data segment's offset 0.
  std::size_t dataStart() const;

  std::uint8_t& image(std::size_t position) { return image_.at(position); }
  TableBuilder& data(std::uint16_t offset, std::uint8_t value);
  TableBuilder& dataWord(std::uint16_t offset, std::uint16_t value);
  TableBuilder& dataBytes(std::uint16_t offset, const std::vector<std::uint8_t>& bytes);
  TableBuilder& text(std::uint16_t offset, const char* zeroEnded);
  TableBuilder& code(std::uint16_t offset, std::uint8_t value);
  TableBuilder& codeWord(std::uint16_t offset, std::uint16_t value);
  // A constant held by an instruction of routine r: code byte/word at r + k.
  TableBuilder& immb(std::uint16_t routine, std::uint16_t k, std::uint8_t value) { return code(routine + k, value); }
  TableBuilder& immw(std::uint16_t routine, std::uint16_t k, std::uint16_t value) {
    return codeWord(static_cast<std::uint16_t>(routine + k), value);
  }
  // A byte at image paragraph p, offset o (outside the data segment).
  TableBuilder& farByte(std::uint16_t paragraph, std::uint32_t offset, std::uint8_t value);
  // A relocation entry naming image position segment x 16 + offset.
  TableBuilder& relocation(std::uint16_t offset, std::uint16_t segment);

  std::vector<std::uint8_t> build() const;

 private:
  int tableIndex_;
  std::vector<std::uint8_t> image_;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations_;
};

// A Carnival program whose variables let the kernel run frames: the game's
// free-slot routine in every task slot, a task table of 50 slots, the
// display's idle handler installed, the re-entry markers cleared, and the
// fonts, colours and key table the display and the keys read.
TableBuilder carnivalForFrames();

}  // namespace lumen::test
