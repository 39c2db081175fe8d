#include "tools/builders/table_builder.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <stdexcept>

namespace lumen::test {

namespace {
constexpr std::array<std::uint16_t, 4> dataParagraphs{0x19B5, 0x18CF, 0x1896, 0x164D};
}

TableBuilder::TableBuilder(int tableIndex, std::size_t imageBytes)
    : tableIndex_(tableIndex), image_(imageBytes, 0) {}

std::size_t TableBuilder::dataStart() const { return static_cast<std::size_t>(dataParagraphs[tableIndex_ & 3]) * 16; }

TableBuilder& TableBuilder::data(std::uint16_t offset, std::uint8_t value) {
  image_.at(dataStart() + offset) = value;
  return *this;
}

TableBuilder& TableBuilder::dataWord(std::uint16_t offset, std::uint16_t value) {
  data(offset, static_cast<std::uint8_t>(value));
  return data(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

TableBuilder& TableBuilder::dataBytes(std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) data(static_cast<std::uint16_t>(offset + i), bytes[i]);
  return *this;
}

TableBuilder& TableBuilder::text(std::uint16_t offset, const char* zeroEnded) {
  const std::size_t length = std::strlen(zeroEnded);
  for (std::size_t i = 0; i <= length; ++i) data(static_cast<std::uint16_t>(offset + i), static_cast<std::uint8_t>(zeroEnded[i]));
  return *this;
}

TableBuilder& TableBuilder::code(std::uint16_t offset, std::uint8_t value) {
  image_.at(0x100 + static_cast<std::size_t>(offset)) = value;
  return *this;
}

TableBuilder& TableBuilder::codeWord(std::uint16_t offset, std::uint16_t value) {
  code(offset, static_cast<std::uint8_t>(value));
  return code(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(value >> 8));
}

TableBuilder& TableBuilder::farByte(std::uint16_t paragraph, std::uint32_t offset, std::uint8_t value) {
  image_.at(static_cast<std::size_t>(paragraph) * 16 + offset) = value;
  return *this;
}

TableBuilder& TableBuilder::relocation(std::uint16_t offset, std::uint16_t segment) {
  relocations_.emplace_back(offset, segment);
  return *this;
}

std::vector<std::uint8_t> TableBuilder::build() const {
  if (28 + 4 * relocations_.size() > headerBytes) throw std::length_error("too many relocations for the header");
  std::vector<std::uint8_t> file(headerBytes + image_.size(), 0);
  std::copy(image_.begin(), image_.end(), file.begin() + headerBytes);
  file[0] = 'M';
  file[1] = 'Z';
  putLe16(&file[2], static_cast<std::uint16_t>(file.size() % 512));
  putLe16(&file[4], static_cast<std::uint16_t>((file.size() + 511) / 512));
  putLe16(&file[6], static_cast<std::uint16_t>(relocations_.size()));
  putLe16(&file[8], static_cast<std::uint16_t>(headerBytes / 16));
  putLe16(&file[24], 28);
  for (std::size_t i = 0; i < relocations_.size(); ++i) {
    putLe16(&file[28 + 4 * i], relocations_[i].first);
    putLe16(&file[30 + 4 * i], relocations_[i].second);
  }
  return file;
}

TableBuilder carnivalForFrames() {
  TableBuilder b(0);
  // The task table: 50 slots from DW 331B, all free (routine 69FC).
  b.immw(0x5B2A, 1, 50).immw(0x3873, 1, 50);
  for (std::uint16_t i = 0; i < 50; ++i) b.dataWord(static_cast<std::uint16_t>(0x331B + 2 * i), 0x69FC);
  b.dataWord(0x337F, 0);
  // Handlers that start as "nothing".
  b.dataWord(0x338C, 0x69FC).dataWord(0x23A7, 0x69FC).dataWord(0x36FA, 0x69FC);
  b.dataWord(0x33E7, 0x535B);
  // Markers the start leaves as the program has them.
  b.data(0x23AA, 0).data(0x23AB, 0).data(0x23A9, 0).data(0x230E, 0).code(0x444B, 0).code(0x444A, 0);
  // Dot colours, the blink table's size, the lamp queue.
  b.immb(0x4AFA, 1, 0x0F).immb(0x4B01, 1, 0x01);
  b.immw(0x57E1, 1, 60);
  b.dataWord(0x3314, 0x2F2C);
  // Timed lamps and colour lists end at once.
  b.dataWord(0x0F41, 0xFFFF).data(0x1079, 0);
  // The code list is empty.
  b.dataWord(0x373D, 255);
  // No key waiting.
  b.data(0x36E9, 255);
  // The key table: letters and digits as their characters.
  const char* const row1 = "QWERTYUIOP";
  for (int i = 0; i < 10; ++i) b.data(static_cast<std::uint16_t>(0x3654 + 0x10 + i), static_cast<std::uint8_t>(row1[i]));
  const char* const row2 = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i) b.data(static_cast<std::uint16_t>(0x3654 + 0x1E + i), static_cast<std::uint8_t>(row2[i]));
  const char* const row3 = "ZXCVBNM";
  for (int i = 0; i < 7; ++i) b.data(static_cast<std::uint16_t>(0x3654 + 0x2C + i), static_cast<std::uint8_t>(row3[i]));
  // A font: glyph g of font 0 has every row g.
  for (std::uint16_t g = 0; g < 40; ++g) {
    for (std::uint16_t r = 0; r < 13; ++r) b.data(static_cast<std::uint16_t>(0x6200 + 13 * g + r), static_cast<std::uint8_t>(g));
  }
  // The sequences that start-up and attract mode run: each is one
  // instruction that waits one frame and ends.
  for (const std::uint16_t sequence : {0x14B9, 0x17C4, 0x19D4, 0x1ADC, 0x1AEA, 0x1ACC, 0x18EA, 0x13F7, 0x4414}) {
    b.dataWord(sequence, 0x4D52).dataWord(sequence + 2, 1).dataWord(sequence + 4, 0);
  }
  // The high-score table and the large digits' block (all pictures empty).
  b.immw(0x6377, 1, 0x5000).immw(0x5425, 1, 0x5000);
  b.codeWord(0x531C - 2, 0x0810 + 0x8300);
  b.farByte(0x8300, 200, 0x00).farByte(0x8300, 201, 0x51);  // plane-0 offsets at D 5100
  b.farByte(0x8300, 281, 0x00).farByte(0x8300, 282, 0x51);
  b.farByte(0x8300, 129, 0x10).farByte(0x8300, 130, 0x54);
  b.farByte(0x8300, 133, 0x12).farByte(0x8300, 134, 0x54);
  b.farByte(0x8300, 137, 0x14).farByte(0x8300, 138, 0x54);
  b.farByte(0x8300, 1000, 0xC3);  // every digit picture: an empty picture at offset 1000
  for (std::uint16_t c = 0; c < 256; ++c) b.dataWord(static_cast<std::uint16_t>(0x5100 + 2 * c), 1000);
  return b;
}

}  // namespace lumen::test
