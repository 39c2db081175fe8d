#pragma once
// Writes a table program byte by byte for the tests: an MZ header with
// relocation entries and a load image long enough for the table's data
// paragraph and its masks and pictures. Offsets are the table's own.
#include <array>
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "base/bytes.h"
#include "tools/builders/table_translation.h"

namespace lumen::test {

// A word as the program stores it: a plain number, or one that names
// Carnival's data (a pointer) or routine, which a builder writing through a
// translation turns into the place the table keeps it.
struct Word {
  enum class Names : std::uint8_t { nothing, data, routine };
  constexpr Word(std::uint16_t v = 0) : value(v) {}  // NOLINT: plain numbers are words as they are
  constexpr Word(std::uint16_t v, Names n) : value(v), names(n) {}
  std::uint16_t value;
  Names names = Names::nothing;
};
constexpr Word dataRef(std::uint16_t offset) { return {offset, Word::Names::data}; }
constexpr Word routineRef(std::uint16_t offset) { return {offset, Word::Names::routine}; }

// A box of the physics' lists (inclusive corners) and the word that follows
// it: a routine, a score record, or nothing for the level-switch boxes.
struct TableBox {
  std::uint16_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
  Word word = 0;
};

// How a surface answers the ball (the first ten bytes of a material's
// 16-byte entry at D 231B).
struct Surface {
  std::int16_t spinToSpeed = 4096;  // H
  std::int16_t speedToSpin = 1024;  // K
  std::int16_t restitution = 512;   // P: the normal speed loses 256/P of itself
  std::int16_t threshold = -24;     // slower normal speeds slide
  std::int16_t ratioLimit = 512;    // grazing contacts (tangential/normal x 16) slide
};

// A flipper record of the list at D 6950, as the table program stores it
// before its start (bytes per frame three times the picture's size).
struct FlipperRecord {
  std::uint8_t type = 0;  // 1 right flipper keys, 2 left
  std::uint16_t x = 0, y = 0, widthWords = 0, height = 0;
  std::uint16_t boxX0 = 0, boxX1 = 0, boxY0 = 0, boxY1 = 0;
  std::uint16_t referenceX = 0, referenceY = 0, leverMode = 0;
  std::uint16_t bytesPerFrame = 0;
  std::int16_t heldAcceleration = 0, releasedAcceleration = 0, heldLimit = 0, fourthSpeed = 0;
  std::int16_t lastFrame = 0, lastPosition = 0;
  std::array<std::uint16_t, 4> spriteWords{};
};

// The speed limits and kicks of the physics (DW 68A2 to DW 68AE), as stored
// before the start scales them by five sixths.
struct PhysicsConstants {
  std::int16_t lowestSpeed = -7200, highestSpeed = 7200;
  std::int16_t kickerKick = -1800, bumperKick = -1500, bumperImpact = -60;
  std::int16_t liftSpeed = 120, settleSpeed = -72;
};

class TableBuilder {
 public:
  static constexpr std::size_t headerBytes = 512;
  static constexpr std::size_t defaultImageBytes = 0x8400 * 16;  // past the last picture paragraph

  explicit TableBuilder(int tableIndex = 0, std::size_t imageBytes = defaultImageBytes);
  // A program of our own design in a table's layout: data, code variables,
  // routines' constants and the words that name them are given by
  // Carnival's offsets and written where the translation places them; the
  // table's own offsets go through the own... writers. Every byte remembers
  // what it was written as, and a byte written as two different things
  // throws std::logic_error (a layout mistake shows at once).
  explicit TableBuilder(const TableTranslation& translation, std::size_t imageBytes = defaultImageBytes);

  // Image position of the data segment's offset 0.
  std::size_t dataStart() const;

  std::uint8_t& image(std::size_t position) { return image_.at(position); }
  // Data at an offset (a block of bytes, a word, a text moves as one).
  TableBuilder& data(std::uint16_t offset, std::uint8_t value);
  TableBuilder& dataWord(std::uint16_t offset, Word value);
  TableBuilder& dataBytes(std::uint16_t offset, const std::vector<std::uint8_t>& bytes);
  TableBuilder& text(std::uint16_t offset, const char* zeroEnded);
  // Element k of the block at `base`.
  TableBuilder& dataAt(std::uint16_t base, std::uint16_t k, std::uint8_t value);
  TableBuilder& dataWordAt(std::uint16_t base, std::uint16_t k, Word value);
  // A code-segment variable.
  TableBuilder& code(std::uint16_t offset, std::uint8_t value);
  TableBuilder& codeWord(std::uint16_t offset, Word value);
  // A constant held by an instruction of routine r: code byte/word at r + k.
  TableBuilder& immb(std::uint16_t routine, std::uint16_t k, std::uint8_t value);
  TableBuilder& immw(std::uint16_t routine, std::uint16_t k, Word value);
  // The table's own offsets, never translated.
  TableBuilder& ownData(std::uint16_t offset, std::uint8_t value);
  TableBuilder& ownWord(std::uint16_t offset, Word value);
  TableBuilder& ownBytes(std::uint16_t offset, const std::vector<std::uint8_t>& bytes);
  TableBuilder& ownCodeWord(std::uint16_t offset, Word value);
  // A byte or word at image paragraph p, offset o (outside the data segment).
  TableBuilder& farByte(std::uint16_t paragraph, std::uint32_t offset, std::uint8_t value);
  TableBuilder& farWord(std::uint16_t paragraph, std::uint32_t offset, Word value);
  // What a word stores: a pointer to Carnival's data or a routine at its
  // place in this table.
  std::uint16_t resolve(Word word) const;
  const TableTranslation& translation() const { return *translation_; }
  // Lengthens the load image with zeros to `bytes` (never shortens it).
  TableBuilder& extendImage(std::size_t bytes);
  // A relocation entry naming image position segment x 16 + offset.
  TableBuilder& relocation(std::uint16_t offset, std::uint16_t segment);

  // Instruction bytes at the table's own code offset (the code that holds
  // the routines' constants and names the table's variables).
  TableBuilder& instructions(std::uint16_t offset, const std::vector<std::uint8_t>& bytes);
  // Whether nothing is written yet at code offsets offset to offset + n - 1.
  bool codeFree(std::uint16_t offset, std::size_t n) const;
  // The code byte at the table's own offset.
  std::uint8_t codeByte(std::uint16_t offset) const { return image_.at(0x100 + std::size_t{offset}); }
  // The routines (Carnival's offsets) whose constants were written, each with
  // the positions k of its constant bytes at R + k, ascending (those before
  // the routine's start left out).
  std::map<std::uint16_t, std::vector<std::uint16_t>> routineConstants() const;

  // The physics' data. Masks are 320 x 576 pixels, one bit each, at image
  // paragraphs; a level's three masks give a pixel's material.
  static constexpr std::array<std::array<std::uint16_t, 3>, 2> levelMasks{{{0x4114, 0x3B74, 0x7194},
                                                                           {0x7734, 0x46B4, 0x7CD4}}};
  TableBuilder& maskPixel(std::uint16_t paragraph, int x, int y, bool on = true);
  TableBuilder& materialPixel(int level, int x, int y, int material);
  // The bit-2 byte of an 8-pixel cell (row x 40 + x / 8): its slope zone
  // where the cell holds no wall.
  TableBuilder& slopeZone(int level, std::uint16_t cell, std::uint8_t zone);
  TableBuilder& surface(int material, const Surface& surface);
  TableBuilder& physicsConstants(const PhysicsConstants& constants);
  // The sine table at D 4600 (2560 words, 16384 for a quarter turn's top,
  // stored with their bytes swapped as the game keeps them) and the probe
  // ring at DW 67E0.
  TableBuilder& sineTable();
  TableBuilder& probeRing();
  // The slope table at a data offset (per zone: x and y acceleration) and
  // the instructions that name it.
  TableBuilder& slopes(std::uint16_t table, const std::vector<std::pair<std::int16_t, std::int16_t>>& zones);
  // A list of boxes ended by an entry whose x0 is `end`; `withWord` adds the
  // word after each box (10-byte entries rather than 8).
  TableBuilder& boxList(std::uint16_t list, const std::vector<TableBox>& boxes, std::uint16_t end, bool withWord = true);
  // Flipper record n and the list's end after the last one written.
  TableBuilder& flipper(int n, const FlipperRecord& record);
  TableBuilder& endFlippers(int count);

  std::vector<std::uint8_t> build() const;

 private:
  // What an image byte was written as: its kind, and the offsets that name
  // it (byte k of Carnival's data block or code variable, of a routine's
  // constants, the table's own offset, the image position).
  enum class Written : std::uint8_t { nothing, data, ownData, code, ownCode, constant, image, instruction };
  struct Writer {
    Written kind = Written::nothing;
    std::uint32_t where = 0;
    std::uint16_t k = 0;
    bool operator==(const Writer&) const = default;
  };
  void put(std::size_t position, std::uint8_t value, Writer writer);
  void putData(std::uint16_t place, std::uint8_t value, Writer writer);
  void putCode(std::uint16_t place, std::uint8_t value, Writer writer);

  int tableIndex_;
  const TableTranslation* translation_;
  bool tracked_ = false;
  std::vector<std::uint8_t> image_;
  std::vector<Writer> writers_;
  std::vector<std::pair<std::uint16_t, std::uint16_t>> relocations_;
};

// A Carnival program (or, given a builder with a translation, the same in
// another table's layout) whose variables let the kernel run frames: the game's
// free-slot routine in every task slot, a task table of 50 slots, the
// display's idle handler installed, the re-entry markers cleared, and the
// fonts, colours and key table the display and the keys read.
TableBuilder carnivalForFrames(TableBuilder b = TableBuilder(0));

// carnivalForFrames with what the physics reads: the sine table, the probe
// ring, plain surfaces (material 2 flippers, 6 walls, 3 and 7 kickers), the
// speed limits, one slope zone pulling down everywhere, empty lists, no
// flippers, and the ball held at (150, 300).
TableBuilder carnivalForPhysics(TableBuilder b = TableBuilder(0));

}  // namespace lumen::test
