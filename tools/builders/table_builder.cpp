/*
 * Builds a test MZ executable from a byte image. Code places are offsets from image byte 0x100,
 * and data places are offsets from a per-table paragraph. Builders made from a `TableTranslation`
 * also record which writer produced each byte and throw when two different writers reach the same
 * byte. Data offsets, routine addresses, code variables and segments are mapped through the
 * translation, and `Word` values naming data or routines are resolved the same way. The record
 * helpers (surfaces, slopes, boxes, flippers) rest on `dataWordAt`. `carnivalForFrames` and
 * `carnivalForPhysics` chain them into starting images, and `build` puts the header in front.
 */
#include "tools/builders/table_builder.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>
#include <stdexcept>

#include "physics/probe_ring.h"

namespace lumen::test {

namespace {
// One entry per table index. `dataStart` picks it by the index's low two bits, so index 4 uses
// entry 0.
constexpr std::array<std::uint16_t, 4> dataParagraphs{0x19B5, 0x18CF, 0x1896, 0x164D};
}

// Untracked: `writers_` stays empty, so `put` never checks for conflicts, `codeFree` finds every
// in-range span free, and `routineConstants` returns an empty map.
TableBuilder::TableBuilder(int tableIndex, std::size_t imageBytes)
    : tableIndex_(tableIndex), translation_(&TableTranslation::carnival()), image_(imageBytes, 0) {}

TableBuilder::TableBuilder(const TableTranslation& translation, std::size_t imageBytes)
    : tableIndex_(translation.tableIndex()), translation_(&translation), tracked_(true), image_(imageBytes, 0),
      writers_(imageBytes) {}

std::size_t TableBuilder::dataStart() const { return static_cast<std::size_t>(dataParagraphs[tableIndex_ & 3]) * 16; }

// `at` throws `std::out_of_range` for positions past the image; `extendImage` grows it.
void TableBuilder::put(std::size_t position, std::uint8_t value, Writer writer) {
  image_.at(position) = value;
  if (!tracked_) return;
  Writer& before = writers_.at(position);
  // The same writer may rewrite a byte, as `maskPixel` does when several pixels share one byte. A
  // different writer throws, naming both kinds and places.
  if (before.kind != Written::nothing && before != writer) {
    char text[160];
    std::snprintf(text, sizeof text,
                  "table %d's builder: image byte %05zx written as kind %d at %04x+%u and as kind %d at %04x+%u",
                  tableIndex_ + 1, position, static_cast<int>(before.kind), before.where, before.k,
                  static_cast<int>(writer.kind), writer.where, writer.k);
    throw std::logic_error(text);
  }
  before = writer;
}

void TableBuilder::putData(std::uint16_t place, std::uint8_t value, Writer writer) {
  // Data places count from `dataStart()`, code places from image byte 0x100.
  put(dataStart() + place, value, writer);
}

void TableBuilder::putCode(std::uint16_t place, std::uint8_t value, Writer writer) {
  put(0x100 + static_cast<std::size_t>(place), value, writer);
}

std::uint16_t TableBuilder::resolve(Word word) const {
  switch (word.names) {
    // Data offsets and routine addresses go through the translation; a plain number is returned as
    // it is.
    case Word::Names::data: return translation_->data(word.value);
    case Word::Names::routine: return translation_->routine(word.value);
    case Word::Names::nothing: break;
  }
  return word.value;
}

TableBuilder& TableBuilder::dataAt(std::uint16_t base, std::uint16_t k, std::uint8_t value) {
  // The block's base is translated and k added, so a block moves as a whole. The call throws if
  // the translation says byte base + k does not move with base.
  const auto place = static_cast<std::uint16_t>(translation_->data(base) + k);
  if (translation_->liesApart(base, k)) {
    char text[120];
    std::snprintf(text, sizeof text, "table %d's builder: the block at %04x moves as one, but its byte %04x lies apart",
                  tableIndex_ + 1, base, static_cast<std::uint16_t>(base + k));
    throw std::logic_error(text);
  }
  // The writer keeps the untranslated base and k. Reaching the same byte through another base
  // counts as a conflict.
  putData(place, value, {Written::data, base, k});
  return *this;
}

TableBuilder& TableBuilder::dataWordAt(std::uint16_t base, std::uint16_t k, Word value) {
  const std::uint16_t v = resolve(value);
  // Little-endian: 0x1234 puts 0x34 at k and 0x12 at k + 1.
  dataAt(base, k, static_cast<std::uint8_t>(v));
  return dataAt(base, static_cast<std::uint16_t>(k + 1), static_cast<std::uint8_t>(v >> 8));
}

TableBuilder& TableBuilder::data(std::uint16_t offset, std::uint8_t value) { return dataAt(offset, 0, value); }

TableBuilder& TableBuilder::dataWord(std::uint16_t offset, Word value) { return dataWordAt(offset, 0, value); }

TableBuilder& TableBuilder::dataBytes(std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) dataAt(offset, static_cast<std::uint16_t>(i), bytes[i]);
  return *this;
}

TableBuilder& TableBuilder::text(std::uint16_t offset, const char* zeroEnded) {
  const std::size_t length = std::strlen(zeroEnded);
  // Runs to `length` inclusive, so the closing zero is written too.
  for (std::size_t i = 0; i <= length; ++i) dataAt(offset, static_cast<std::uint16_t>(i), static_cast<std::uint8_t>(zeroEnded[i]));
  return *this;
}

TableBuilder& TableBuilder::code(std::uint16_t offset, std::uint8_t value) {
  // The code variable's place comes from the translation, while the writer keeps the untranslated
  // offset.
  putCode(translation_->codeVariable(offset), value, {Written::code, offset, 0});
  return *this;
}

TableBuilder& TableBuilder::codeWord(std::uint16_t offset, Word value) {
  const std::uint16_t v = resolve(value);
  const std::uint16_t place = translation_->codeVariable(offset);
  putCode(place, static_cast<std::uint8_t>(v), {Written::code, offset, 0});
  putCode(static_cast<std::uint16_t>(place + 1), static_cast<std::uint8_t>(v >> 8), {Written::code, offset, 1});
  return *this;
}

TableBuilder& TableBuilder::immb(std::uint16_t routine, std::uint16_t k, std::uint8_t value) {
  // Byte k of the routine at its translated address. Its writer, kind `constant` with the routine
  // and k, is what `routineConstants` lists.
  putCode(static_cast<std::uint16_t>(translation_->routine(routine) + k), value, {Written::constant, routine, k});
  return *this;
}

TableBuilder& TableBuilder::immw(std::uint16_t routine, std::uint16_t k, Word value) {
  const std::uint16_t v = resolve(value);
  immb(routine, k, static_cast<std::uint8_t>(v));
  return immb(routine, static_cast<std::uint16_t>(k + 1), static_cast<std::uint8_t>(v >> 8));
}

TableBuilder& TableBuilder::ownData(std::uint16_t offset, std::uint8_t value) {
  // Placed at the offset as given, without translation.
  putData(offset, value, {Written::ownData, offset, 0});
  return *this;
}

TableBuilder& TableBuilder::ownWord(std::uint16_t offset, Word value) {
  const std::uint16_t v = resolve(value);
  ownData(offset, static_cast<std::uint8_t>(v));
  return ownData(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(v >> 8));
}

TableBuilder& TableBuilder::ownBytes(std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) ownData(static_cast<std::uint16_t>(offset + i), bytes[i]);
  return *this;
}

TableBuilder& TableBuilder::ownCodeWord(std::uint16_t offset, Word value) {
  const std::uint16_t v = resolve(value);
  putCode(offset, static_cast<std::uint8_t>(v), {Written::ownCode, offset, 0});
  // The high byte's writer names offset + 1 with k 0, unlike `codeWord`, which keeps offset and
  // sets k to 1.
  putCode(static_cast<std::uint16_t>(offset + 1), static_cast<std::uint8_t>(v >> 8), {Written::ownCode, static_cast<std::uint16_t>(offset + 1), 0});
  return *this;
}

TableBuilder& TableBuilder::farByte(std::uint16_t paragraph, std::uint32_t offset, std::uint8_t value) {
  // The position is absolute (segment · 16 + offset) and is also the writer. Two paragraphs
  // reaching the same byte therefore count as one writer.
  const std::size_t position = static_cast<std::size_t>(translation_->segment(paragraph)) * 16 + offset;
  put(position, value, {Written::image, static_cast<std::uint32_t>(position), 0});
  return *this;
}

TableBuilder& TableBuilder::farWord(std::uint16_t paragraph, std::uint32_t offset, Word value) {
  const std::uint16_t v = resolve(value);
  farByte(paragraph, offset, static_cast<std::uint8_t>(v));
  return farByte(paragraph, offset + 1, static_cast<std::uint8_t>(v >> 8));
}

TableBuilder& TableBuilder::extendImage(std::size_t bytes) {
  // Only grows; the writer record grows with it when tracked.
  if (bytes > image_.size()) image_.resize(bytes, 0);
  if (tracked_ && bytes > writers_.size()) writers_.resize(bytes);
  return *this;
}

TableBuilder& TableBuilder::relocation(std::uint16_t offset, std::uint16_t segment) {
  relocations_.emplace_back(offset, segment);
  return *this;
}

TableBuilder& TableBuilder::instructions(std::uint16_t offset, const std::vector<std::uint8_t>& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto place = static_cast<std::uint16_t>(offset + i);
    putCode(place, bytes[i], {Written::instruction, place, 0});
  }
  return *this;
}

bool TableBuilder::codeFree(std::uint16_t offset, std::size_t n) const {
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t position = 0x100 + std::size_t{offset} + i;
    // Refuses any span reaching past the 64 KiB after 0x100 or touching a byte that already has a
    // writer.
    if (position >= 0x100 + 0x10000 || (position < writers_.size() && writers_[position].kind != Written::nothing)) return false;
  }
  return true;
}

std::map<std::uint16_t, std::vector<std::uint16_t>> TableBuilder::routineConstants() const {
  std::map<std::uint16_t, std::vector<std::uint16_t>> constants;
  for (std::size_t position = 0x100; position < 0x10100 && position < writers_.size(); ++position) {
    const Writer& w = writers_[position];
    // A k of 0x8000 or more is a negative offset from the routine and is left out. An example is
    // the word written at 531C with k = −2 (0xFFFE).
    if (w.kind == Written::constant && w.k < 0x8000) constants[static_cast<std::uint16_t>(w.where)].push_back(w.k);
  }
  for (auto& [routine, ks] : constants) std::sort(ks.begin(), ks.end());
  return constants;
}

TableBuilder& TableBuilder::maskPixel(std::uint16_t paragraph, int x, int y, bool on) {
  // A level mask is 320 × 576 at one bit a pixel and 40 bytes a row, with the leftmost pixel in
  // bit 0x80. Pixel (10, 2) is byte 81, bit 0x20. The current byte is read and rewritten so
  // neighbouring bits keep their values.
  if (x < 0 || x >= 320 || y < 0 || y >= 576) throw std::out_of_range("mask pixel outside the table");
  const auto cell = static_cast<std::uint32_t>(y * 40 + x / 8);
  const std::uint8_t byte = image_.at(static_cast<std::size_t>(translation_->segment(paragraph)) * 16 + cell);
  const auto bit = static_cast<std::uint8_t>(0x80 >> (x & 7));
  return farByte(paragraph, cell, on ? static_cast<std::uint8_t>(byte | bit) : static_cast<std::uint8_t>(byte & ~bit));
}

TableBuilder& TableBuilder::materialPixel(int level, int x, int y, int material) {
  // Bit b of the material, for b from 0 to 2, goes into mask b of the level, so materials run from
  // 0 to 7.
  for (int bit = 0; bit < 3; ++bit) maskPixel(levelMasks[static_cast<std::size_t>(level)][static_cast<std::size_t>(bit)], x, y, ((material >> bit) & 1) != 0);
  return *this;
}

TableBuilder& TableBuilder::slopeZone(int level, std::uint16_t cell, std::uint8_t zone) {
  // The zone byte goes into the same paragraph as the material's bit-2 mask, at `cell`.
  return farByte(levelMasks[static_cast<std::size_t>(level)][2], cell, zone);
}

TableBuilder& TableBuilder::surface(int material, const Surface& surface) {
  // Entries are 16 bytes from data 231B, with five words at offsets 0 to 8. Material 3 fills bytes
  // 48 to 57.
  const auto entry = static_cast<std::uint16_t>(16 * material);
  const std::array<std::int16_t, 5> words{surface.spinToSpeed, surface.speedToSpin, surface.restitution,
                                          surface.threshold, surface.ratioLimit};
  for (std::size_t i = 0; i < words.size(); ++i) {
    dataWordAt(0x231B, static_cast<std::uint16_t>(entry + 2 * i), static_cast<std::uint16_t>(words[i]));
  }
  return *this;
}

TableBuilder& TableBuilder::physicsConstants(const PhysicsConstants& c) {
  const std::array<std::int16_t, 7> words{c.lowestSpeed, c.highestSpeed, c.kickerKick, c.bumperKick,
                                          c.bumperImpact, c.liftSpeed, c.settleSpeed};
  for (std::size_t i = 0; i < words.size(); ++i) {
    // Seven words from data 68A2, in the order listed.
    dataWordAt(0x68A2, static_cast<std::uint16_t>(2 * i), static_cast<std::uint16_t>(words[i]));
  }
  return *this;
}

TableBuilder& TableBuilder::sineTable() {
  for (int k = 0; k < 2560; ++k) {
    // A step of π/1024 makes 2048 entries per turn, and 2560 runs a quarter turn further. Values
    // are scaled by 16384, and negatives wrap to two's complement. Entry 512 is 16384 = 0x4000,
    // stored 40 then 00.
    const auto value = static_cast<std::uint16_t>(std::lround(16384.0 * std::sin(k * std::numbers::pi / 1024.0)));
    // Stored high byte first; the start swaps them.
    dataAt(0x4600, static_cast<std::uint16_t>(2 * k), static_cast<std::uint8_t>(value >> 8));
    dataAt(0x4600, static_cast<std::uint16_t>(2 * k + 1), static_cast<std::uint8_t>(value));
  }
  return *this;
}

TableBuilder& TableBuilder::probeRing() {
  // The game's ring names each probe's pixel from the ball's corner, one
  // pixel right of and below the probe.
  for (std::size_t n = 0; n < probes.size(); ++n) {
    // Four bytes per probe: the x offset plus 8, then the y offset plus 8.
    dataWordAt(0x67E0, static_cast<std::uint16_t>(4 * n), static_cast<std::uint16_t>(probes[n].dx + 8));
    dataWordAt(0x67E0, static_cast<std::uint16_t>(4 * n + 2), static_cast<std::uint16_t>(probes[n].dy + 8));
  }
  return *this;
}

TableBuilder& TableBuilder::slopes(std::uint16_t table, const std::vector<std::pair<std::int16_t, std::int16_t>>& zones) {
  for (std::size_t z = 0; z < zones.size(); ++z) {
    dataWordAt(table, static_cast<std::uint16_t>(4 * z), static_cast<std::uint16_t>(zones[z].first));
    dataWordAt(table, static_cast<std::uint16_t>(4 * z + 2), static_cast<std::uint16_t>(zones[z].second));
  }
  // mov ax, [bx + table] and mov ax, [bx + table + 2], indexed by zone x 4.
  // The second names the first's pointer two bytes on.
  immb(0x5A2A, 1, 0x87).immw(0x5A2A, 2, dataRef(table));
  immb(0x5A31, 1, 0x87).immw(0x5A31, 2, static_cast<std::uint16_t>(resolve(dataRef(table)) + 2));
  // The zone count is one byte, so at most 255 pairs; each pair takes 4 bytes in the table.
  immb(0x5A15, 2, static_cast<std::uint8_t>(zones.size()));
  // The ANGLE setting adjusts the same table.
  immw(0x30E9, 1, dataRef(table)).immw(0x30F9, 1, static_cast<std::uint16_t>(zones.size()));
  return *this;
}

TableBuilder& TableBuilder::boxList(std::uint16_t list, const std::vector<TableBox>& boxes, std::uint16_t end,
                                    bool withWord) {
  // Entries are x0, y0, x1, y1 (8 bytes) plus an optional word (10 bytes). The `end` word follows
  // the last entry, so two boxes with words put it at offset 20.
  const std::uint16_t size = withWord ? 10 : 8;
  std::uint16_t p = 0;
  for (const TableBox& box : boxes) {
    dataWordAt(list, p, box.x0).dataWordAt(list, static_cast<std::uint16_t>(p + 2), box.y0);
    dataWordAt(list, static_cast<std::uint16_t>(p + 4), box.x1).dataWordAt(list, static_cast<std::uint16_t>(p + 6), box.y1);
    if (withWord) dataWordAt(list, static_cast<std::uint16_t>(p + 8), box.word);
    p = static_cast<std::uint16_t>(p + size);
  }
  return dataWordAt(list, p, end);
}

TableBuilder& TableBuilder::flipper(int n, const FlipperRecord& r) {
  // Records are 60 bytes from data 6950. Byte 0 is the type and byte 1 is always 255. Offsets 26
  // to 31, 44 to 47 and 56 to 59 are not written. `endFlippers(count)` puts a zero type byte where
  // record `count` would begin.
  const auto at = static_cast<std::uint16_t>(60 * n);
  const auto word = [&](int offset, std::uint16_t value) { dataWordAt(0x6950, static_cast<std::uint16_t>(at + offset), value); };
  dataAt(0x6950, at, r.type);
  dataAt(0x6950, static_cast<std::uint16_t>(at + 1), 255);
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

TableBuilder& TableBuilder::endFlippers(int count) { return dataAt(0x6950, static_cast<std::uint16_t>(60 * count), 0); }

std::vector<std::uint8_t> TableBuilder::build() const {
  // The header needs 28 fixed bytes plus 4 per relocation, and the call throws rather than let the
  // table overrun `headerBytes`.
  if (28 + 4 * relocations_.size() > headerBytes) throw std::length_error("too many relocations for the header");
  std::vector<std::uint8_t> file(headerBytes + image_.size(), 0);
  std::copy(image_.begin(), image_.end(), file.begin() + headerBytes);
  file[0] = 'M';
  file[1] = 'Z';
  // A 1300-byte file gives 1300 mod 512 = 276 in the last page and (1300 + 511) / 512 = 3 pages.
  // The fields after that give the relocation count, the header size in paragraphs and the table's
  // offset, 28.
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

namespace {

// The frames' data: what carnivalForFrames describes, with the high-score
// table, the digits' plane offsets and the large numbers' count, position
// and first digit at the data offsets given.
TableBuilder framesData(TableBuilder b, std::uint16_t highScores, std::uint16_t digitOffsets, std::uint16_t numbers) {
  // The task table: 50 slots from DW 331B, all free (routine 69FC).
  b.immw(0x5B2A, 1, 50).immw(0x3873, 1, 50);
  // Every slot is set to routine 69FC, 2 bytes a slot, matching the count of 50 written at both
  // places above.
  for (std::uint16_t i = 0; i < 50; ++i) b.dataWordAt(0x331B, static_cast<std::uint16_t>(2 * i), routineRef(0x69FC));
  b.dataWord(0x337F, 0);
  // Handlers that start as "nothing".
  b.dataWord(0x338C, routineRef(0x69FC)).dataWord(0x23A7, routineRef(0x69FC)).dataWord(0x36FA, routineRef(0x69FC));
  b.dataWord(0x33E7, routineRef(0x535B));
  // Markers the start leaves as the program has them.
  b.data(0x23AA, 0).data(0x23AB, 0).data(0x23A9, 0).data(0x230E, 0).code(0x444B, 0).code(0x444A, 0);
  // Dot colours, the blink table's size, the lamp queue.
  b.immb(0x4AFA, 1, 0x0F).immb(0x4B01, 1, 0x01);
  b.immw(0x57E1, 1, 60);
  b.dataWord(0x3314, dataRef(0x2F2C));
  // Timed lamps and colour lists end at once.
  b.dataWord(0x0F41, 0xFFFF).data(0x1079, 0);
  // The code list is empty.
  b.dataWord(0x373D, 255);
  // No key waiting.
  b.data(0x36E9, 255);
  // The key table: letters and digits as their characters.
  const char* const row1 = "QWERTYUIOP";
  // The offsets are PC keyboard scan codes: Q is 0x10, A 0x1E, Z 0x2C.
  for (int i = 0; i < 10; ++i) b.dataAt(0x3654, static_cast<std::uint16_t>(0x10 + i), static_cast<std::uint8_t>(row1[i]));
  const char* const row2 = "ASDFGHJKL";
  for (int i = 0; i < 9; ++i) b.dataAt(0x3654, static_cast<std::uint16_t>(0x1E + i), static_cast<std::uint8_t>(row2[i]));
  const char* const row3 = "ZXCVBNM";
  for (int i = 0; i < 7; ++i) b.dataAt(0x3654, static_cast<std::uint16_t>(0x2C + i), static_cast<std::uint8_t>(row3[i]));
  // A font: glyph g of font 0 has every row g.
  for (std::uint16_t g = 0; g < 40; ++g) {
    // 13 bytes per glyph, so glyph g occupies 13g to 13g + 12.
    for (std::uint16_t r = 0; r < 13; ++r) b.dataAt(0x6200, static_cast<std::uint16_t>(13 * g + r), static_cast<std::uint8_t>(g));
  }
  // The sequences that start-up and attract mode run: each is one
  // instruction that waits one frame and ends.
  for (const std::uint16_t sequence : {0x14B9, 0x17C4, 0x19D4, 0x1ADC, 0x1AEA, 0x1ACC, 0x18EA, 0x13F7, 0x4414}) {
    // Three words per sequence: the routine, 1 and 0.
    b.dataWord(sequence, routineRef(0x4D52)).dataWordAt(sequence, 2, 1).dataWordAt(sequence, 4, 0);
  }
  // The high-score table and the large digits' block (all pictures empty),
  // named by the word before routine 531C.
  b.immw(0x6377, 1, dataRef(highScores)).immw(0x5425, 1, dataRef(highScores));
  // The offset −2 becomes k = 0xFFFE, which `routineConstants` leaves out.
  b.immw(0x531C, static_cast<std::uint16_t>(-2), 0x0810 + 0x8300);
  b.farWord(0x8300, 200, dataRef(digitOffsets));  // plane 0's, and plane 2's the same
  b.farWord(0x8300, 281, dataRef(digitOffsets));
  for (std::uint16_t k = 0; k < 3; ++k) b.farWord(0x8300, 129 + 4u * k, dataRef(static_cast<std::uint16_t>(numbers + 2 * k)));
  b.farByte(0x8300, 1000, 0xC3);  // every digit picture: an empty picture at offset 1000
  // All 256 entries point at the single empty picture written at offset 1000.
  for (std::uint16_t c = 0; c < 256; ++c) b.dataWordAt(digitOffsets, static_cast<std::uint16_t>(2 * c), 1000);
  return b;
}

}  // namespace

// `b` is taken by value and moved through `framesData`, which returns the filled copy.
TableBuilder carnivalForFrames(TableBuilder b) { return framesData(std::move(b), 0x5000, 0x5100, 0x5410); }

TableBuilder carnivalForPhysics(TableBuilder b) {
  // The sine table takes D 4600 to D 59FF: the high-score table, the
  // digits' plane offsets and the large numbers' count, position and first
  // digit lie past it.
  b = framesData(std::move(b), 0x7800, 0x7A00, 0x7C10);
  // Default-made constants and surfaces are written first, and materials 3 and 7 are then
  // rewritten with only restitution changed.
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
    // The first eight bytes of each strip are the chunk tag and its length, as written here.
    const char tag[] = "CMAP\0\0\x03\0";
    for (std::uint32_t i = 0; i < 8; ++i) b.farByte(strip, i, static_cast<std::uint8_t>(tag[i]));
  }
  // The ball held at (150, 300), on the playfield, the table level.
  b.data(0x2F2A, 255).dataWord(0x2EE0, 150).dataWord(0x2EE2, 300);
  // The position is also kept with 10 fraction bits as a high word and a low word. 150 · 1024 =
  // 0x25800 gives 2 and 0x5800; 300 · 1024 = 0x4B000 gives 4 and 0xB000.
  b.dataWord(0x2EE6, 150 * 1024 >> 16).dataWord(0x2EE4, static_cast<std::uint16_t>(150 * 1024));
  b.dataWord(0x2EEA, 300 * 1024 >> 16).dataWord(0x2EE8, static_cast<std::uint16_t>(300 * 1024));
  return b;
}

}  // namespace lumen::test
