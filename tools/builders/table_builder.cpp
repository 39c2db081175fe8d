#include "tools/builders/table_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "physics/probe_ring.h"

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

TableBuilder& TableBuilder::extendImage(std::size_t bytes) {
  if (bytes > image_.size()) image_.resize(bytes, 0);
  return *this;
}

TableBuilder& TableBuilder::relocation(std::uint16_t offset, std::uint16_t segment) {
  relocations_.emplace_back(offset, segment);
  return *this;
}

TableBuilder& TableBuilder::maskPixel(std::uint16_t paragraph, int x, int y, bool on) {
  if (x < 0 || x >= 320 || y < 0 || y >= 576) throw std::out_of_range("mask pixel outside the table");
  std::uint8_t& byte = image_.at(static_cast<std::size_t>(paragraph) * 16 + static_cast<std::size_t>(y * 40 + x / 8));
  const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
  byte = on ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit);
  return *this;
}

TableBuilder& TableBuilder::materialPixel(int level, int x, int y, int material) {
  for (int bit = 0; bit < 3; ++bit) maskPixel(levelMasks[static_cast<std::size_t>(level)][static_cast<std::size_t>(bit)], x, y, ((material >> bit) & 1) != 0);
  return *this;
}

TableBuilder& TableBuilder::slopeZone(int level, std::uint16_t cell, std::uint8_t zone) {
  return farByte(levelMasks[static_cast<std::size_t>(level)][2], cell, zone);
}

TableBuilder& TableBuilder::surface(int material, const Surface& surface) {
  const auto entry = static_cast<std::uint16_t>(0x231B + 16 * material);
  const std::array<std::int16_t, 5> words{surface.spinToSpeed, surface.speedToSpin, surface.restitution,
                                          surface.threshold, surface.ratioLimit};
  for (std::size_t i = 0; i < words.size(); ++i) {
    dataWord(static_cast<std::uint16_t>(entry + 2 * i), static_cast<std::uint16_t>(words[i]));
  }
  return *this;
}

TableBuilder& TableBuilder::physicsConstants(const PhysicsConstants& c) {
  const std::array<std::int16_t, 7> words{c.lowestSpeed, c.highestSpeed, c.kickerKick, c.bumperKick,
                                          c.bumperImpact, c.liftSpeed, c.settleSpeed};
  for (std::size_t i = 0; i < words.size(); ++i) {
    dataWord(static_cast<std::uint16_t>(0x68A2 + 2 * i), static_cast<std::uint16_t>(words[i]));
  }
  return *this;
}

TableBuilder& TableBuilder::sineTable() {
  for (int k = 0; k < 2560; ++k) {
    const auto value = static_cast<std::uint16_t>(std::lround(16384.0 * std::sin(k * std::numbers::pi / 1024.0)));
    // Stored high byte first; the start swaps them.
    data(static_cast<std::uint16_t>(0x4600 + 2 * k), static_cast<std::uint8_t>(value >> 8));
    data(static_cast<std::uint16_t>(0x4601 + 2 * k), static_cast<std::uint8_t>(value));
  }
  return *this;
}

TableBuilder& TableBuilder::probeRing() {
  // The game's ring names each probe's pixel from the ball's corner, one
  // pixel right of and below the probe.
  for (std::size_t n = 0; n < probes.size(); ++n) {
    dataWord(static_cast<std::uint16_t>(0x67E0 + 4 * n), static_cast<std::uint16_t>(probes[n].dx + 8));
    dataWord(static_cast<std::uint16_t>(0x67E2 + 4 * n), static_cast<std::uint16_t>(probes[n].dy + 8));
  }
  return *this;
}

TableBuilder& TableBuilder::slopes(std::uint16_t table, const std::vector<std::pair<std::int16_t, std::int16_t>>& zones) {
  for (std::size_t z = 0; z < zones.size(); ++z) {
    dataWord(static_cast<std::uint16_t>(table + 4 * z), static_cast<std::uint16_t>(zones[z].first));
    dataWord(static_cast<std::uint16_t>(table + 4 * z + 2), static_cast<std::uint16_t>(zones[z].second));
  }
  // mov ax, [bx + table] and mov ax, [bx + table + 2], indexed by zone x 4.
  immb(0x5A2A, 1, 0x87).immw(0x5A2A, 2, table);
  immb(0x5A31, 1, 0x87).immw(0x5A31, 2, static_cast<std::uint16_t>(table + 2));
  immb(0x5A15, 2, static_cast<std::uint8_t>(zones.size()));
  // The ANGLE setting adjusts the same table.
  immw(0x30E9, 1, table).immw(0x30F9, 1, static_cast<std::uint16_t>(zones.size()));
  return *this;
}

TableBuilder& TableBuilder::boxList(std::uint16_t list, const std::vector<TableBox>& boxes, std::uint16_t end,
                                    bool withWord) {
  const std::uint16_t size = withWord ? 10 : 8;
  auto p = list;
  for (const TableBox& box : boxes) {
    dataWord(p, box.x0).dataWord(static_cast<std::uint16_t>(p + 2), box.y0);
    dataWord(static_cast<std::uint16_t>(p + 4), box.x1).dataWord(static_cast<std::uint16_t>(p + 6), box.y1);
    if (withWord) dataWord(static_cast<std::uint16_t>(p + 8), box.word);
    p = static_cast<std::uint16_t>(p + size);
  }
  return dataWord(p, end);
}

TableBuilder& TableBuilder::flipper(int n, const FlipperRecord& r) {
  const auto at = static_cast<std::uint16_t>(0x6950 + 60 * n);
  const auto word = [&](int offset, std::uint16_t value) { dataWord(static_cast<std::uint16_t>(at + offset), value); };
  data(at, r.type);
  data(static_cast<std::uint16_t>(at + 1), 255);
  const std::array<std::pair<int, std::uint16_t>, 22> words{{
      {2, r.x}, {4, r.y}, {6, r.widthWords}, {8, r.height}, {10, r.boxX0}, {12, r.boxX1}, {14, r.boxY0},
      {16, r.boxY1}, {18, r.referenceX}, {20, r.referenceY}, {22, r.leverMode}, {24, r.bytesPerFrame},
      {32, static_cast<std::uint16_t>(r.lastFrame)}, {34, static_cast<std::uint16_t>(r.lastPosition)},
      {36, static_cast<std::uint16_t>(r.heldAcceleration)}, {38, static_cast<std::uint16_t>(r.releasedAcceleration)},
      {40, static_cast<std::uint16_t>(r.heldLimit)}, {42, static_cast<std::uint16_t>(r.fourthSpeed)},
      {48, r.spriteWords[0]}, {50, r.spriteWords[1]}, {52, r.spriteWords[2]}, {54, r.spriteWords[3]}}};
  for (const auto& [offset, value] : words) word(offset, value);
  return *this;
}

TableBuilder& TableBuilder::endFlippers(int count) { return data(static_cast<std::uint16_t>(0x6950 + 60 * count), 0); }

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

TableBuilder carnivalForPhysics() {
  TableBuilder b = carnivalForFrames();
  // The sine table takes D 4600 to D 59FF: the high-score table, the
  // digits' plane offsets and the large numbers' count, position and first
  // digit move out of its way.
  b.immw(0x6377, 1, 0x7800).immw(0x5425, 1, 0x7800);
  b.farByte(0x8300, 200, 0x00).farByte(0x8300, 201, 0x7A);
  b.farByte(0x8300, 281, 0x00).farByte(0x8300, 282, 0x7A);
  b.farByte(0x8300, 129, 0x10).farByte(0x8300, 130, 0x7C);
  b.farByte(0x8300, 133, 0x12).farByte(0x8300, 134, 0x7C);
  b.farByte(0x8300, 137, 0x14).farByte(0x8300, 138, 0x7C);
  for (std::uint16_t c = 0; c < 256; ++c) b.dataWord(static_cast<std::uint16_t>(0x7A00 + 2 * c), 1000);
  b.sineTable().probeRing().physicsConstants({});
  for (int material = 0; material < 8; ++material) b.surface(material, {});
  b.surface(3, {.restitution = 320}).surface(7, {.restitution = 320});
  b.slopes(0x6A80, {{0, 16}});
  // No kickers, contacts, zones or level switches.
  b.boxList(0x0CF3, {}, 0xFFFF).boxList(0x0D1B, {}, 0xFFFF).boxList(0x0D71, {}, 0);
  for (const std::uint16_t list : {0x0D9B, 0x0E29, 0x0EA3, 0x0EC3}) b.boxList(list, {}, 0);
  b.boxList(0x0F17, {}, 0xFFFF, false).boxList(0x0EC5, {}, 0xFFFF, false);
  b.endFlippers(0);
  // Each picture strip's colour map, which the start finds and shifts to
  // six bits (a strip without one has the start shift bytes further on).
  for (const std::uint16_t strip : {0x5224, 0x5947, 0x617B, 0x6A9C}) {
    const char tag[] = "CMAP\0\0\x03\0";
    for (std::uint32_t i = 0; i < 8; ++i) b.farByte(strip, i, static_cast<std::uint8_t>(tag[i]));
  }
  // The ball held at (150, 300), on the playfield, the table level.
  b.data(0x2F2A, 255).dataWord(0x2EE0, 150).dataWord(0x2EE2, 300);
  b.dataWord(0x2EE6, 150 * 1024 >> 16).dataWord(0x2EE4, static_cast<std::uint16_t>(150 * 1024));
  b.dataWord(0x2EEA, 300 * 1024 >> 16).dataWord(0x2EE8, static_cast<std::uint16_t>(300 * 1024));
  return b;
}

}  // namespace lumen::test
