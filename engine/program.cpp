/*
 * Loads a table program into a relocated load image and separate 64 KB copies of its code and data
 * segments, and reads and writes them by offset or by segment value and offset. The constructor
 * checks the MZ header, copies the image after it, adds the load segment to each relocated word,
 * then copies the code segment from image byte 256 and the data segment from the table's data
 * paragraph. Far access sends bytes inside the data segment to the data-segment copy and all
 * others to the load image, so the code-segment copy is not reached through it. For tables other
 * than index 0, Carnival's offsets go through the offset maps, and a missing offset throws.
 */
#include "engine/program.h"

#include <algorithm>
#include <array>
#include <cstdio>
#include <utility>

#include "base/bytes.h"
#include "base/data_error.h"

namespace lumen {

namespace {
// The paragraph of the load image where each table's data segment begins, in
// the supported release.
constexpr std::array<std::uint16_t, 4> dataParagraphs{0x19B5, 0x18CF, 0x1896, 0x164D};
constexpr std::size_t segmentSize = 65536;
}  // namespace

// The mask keeps any index inside the four entries; index 5 gives the entry of index 1.
std::uint16_t Program::dataParagraphOf(int tableIndex) { return dataParagraphs[static_cast<std::size_t>(tableIndex & 3)]; }

Program::Program(std::span<const std::uint8_t> file, int tableIndex, std::shared_ptr<const OffsetMaps> maps)
    : routines(8),
      tableIndex_(tableIndex & 3),
      dataSegment_(segmentSize, 0),
      codeSegment_(segmentSize, 0),
      maps_(std::move(maps)) {
  routines.max_load_factor(1.0f);
  if (file.size() < 512 || file[0] != 'M' || file[1] != 'Z') throw DataError("not a table program");
  dataParagraph_ = dataParagraphOf(tableIndex_);

  // The header is taken as it stands, but a header or relocation table that
  // reaches past the file is not a program of the game.
  const std::size_t headerBytes = static_cast<std::size_t>(le16(&file[8])) * 16;
  // The header gives its size in paragraphs at byte 8, the relocation count at byte 6 and the
  // table's start at byte 24; each relocation entry is 4 bytes.
  const std::size_t relocationCount = le16(&file[6]);
  const std::size_t relocationTable = le16(&file[24]);
  if (headerBytes > file.size() || relocationTable + 4 * relocationCount > file.size()) {
    throw DataError("not a table program");
  }

  // Everything after the header is the image; memory after a loaded program
  // holds zeros, so the image is followed by 64 KB of them.
  loadImage_.reserve(file.size() - headerBytes + segmentSize);
  loadImage_.assign(file.begin() + static_cast<std::ptrdiff_t>(headerBytes), file.end());
  loadImage_.resize(loadImage_.size() + segmentSize, 0);

  for (std::size_t i = 0; i < relocationCount; ++i) {
    const std::uint8_t* entry = &file[relocationTable + 4 * i];
    // Entry word 0 is the offset and word 2 the segment, so segment 0x0001 with offset 0x0004
    // names image byte 0x14.
    const std::size_t position = static_cast<std::size_t>(le16(entry + 2)) * 16 + le16(entry);
    // A word that would run past the padded image is skipped.
    if (position + 1 < loadImage_.size()) {
      // Adds the load segment as DOS would; a stored 0x0012 becomes 0x0822.
      putLe16(&loadImage_[position], static_cast<std::uint16_t>(le16(&loadImage_[position]) + loadSegment));
    }
  }

  const std::size_t dataStart = static_cast<std::size_t>(dataParagraph_) * 16;
  // The code segment starts at image byte 256 (paragraph 0x10); an image that does not reach the
  // data paragraph falls through to the throw below.
  if (loadImage_.size() > 256) {
    const std::size_t codeBytes = std::min(loadImage_.size() - 256, segmentSize);
    std::copy_n(loadImage_.begin() + 256, codeBytes, codeSegment_.begin());
    if (dataStart < loadImage_.size()) {
      const std::size_t dataBytes = std::min(loadImage_.size() - dataStart, segmentSize);
      std::copy_n(loadImage_.begin() + static_cast<std::ptrdiff_t>(dataStart), dataBytes, dataSegment_.begin());
      return;
    }
  }
  throw DataError("table program too short");
}

Program::~Program() = default;

std::uint16_t Program::dataWord(std::uint16_t offset) const {
  // The high byte's index wraps at 16 bits, so offset 0xFFFF takes its high byte from offset 0.
  return static_cast<std::uint16_t>(dataSegment_[offset] | dataSegment_[static_cast<std::uint16_t>(offset + 1)] << 8);
}

void Program::setDataWord(std::uint16_t offset, std::uint16_t value) {
  dataSegment_[offset] = static_cast<std::uint8_t>(value);
  dataSegment_[static_cast<std::uint16_t>(offset + 1)] = static_cast<std::uint8_t>(value >> 8);
}

std::uint16_t Program::codeWord(std::uint16_t offset) const {
  return static_cast<std::uint16_t>(codeSegment_[offset] | codeSegment_[static_cast<std::uint16_t>(offset + 1)] << 8);
}

void Program::setCodeWord(std::uint16_t offset, std::uint16_t value) {
  codeSegment_[offset] = static_cast<std::uint8_t>(value);
  codeSegment_[static_cast<std::uint16_t>(offset + 1)] = static_cast<std::uint8_t>(value >> 8);
}

std::span<std::uint8_t> Program::storeFrom(std::uint16_t segmentValue, std::uint16_t offset) {
  // The paragraph is counted from the load segment, wrapping at 16 bits like
  // the segment arithmetic of the machine.
  const std::size_t paragraph = static_cast<std::uint16_t>(segmentValue - loadSegment);
  const std::size_t address = (paragraph * 16 + offset) % loadImage_.size();
  const std::size_t dataStart = static_cast<std::size_t>(dataParagraph_) * 16;
  // A span before the data segment stops at its start, so a run never reads the image's copy of
  // data-segment bytes.
  if (address < dataStart) return std::span(loadImage_).subspan(address, dataStart - address);
  // With data paragraph 0x19B5, segment value 0x21C5 and offset 0x10 give address 0x19B60 and the
  // data-segment copy from byte 0x10.
  if (address - dataStart < segmentSize) return std::span(dataSegment_).subspan(address - dataStart);
  return std::span(loadImage_).subspan(address);
}

std::uint8_t& Program::farByte(std::uint16_t segmentValue, std::uint16_t offset) {
  return storeFrom(segmentValue, offset).front();
}

template <class F>
void Program::forEachFarRun(std::uint16_t segmentValue, std::uint16_t offset, std::size_t count, F f) {
  // Every store holds at least one byte, so each pass advances.
  for (std::size_t done = 0; done < count;) {
    const auto at = static_cast<std::uint16_t>(offset + done);
    const std::span<std::uint8_t> store = storeFrom(segmentValue, at);
    // The last bound ends a run at 64 KB so the next offset wraps to 0; offset 0xFFFE with count 4
    // gives runs of 2 and 2.
    const std::size_t run = std::min({count - done, store.size(), segmentSize - at});
    f(store.first(run), done);
    done += run;
  }
}

void Program::readFar(std::uint16_t segmentValue, std::uint16_t offset, std::span<std::uint8_t> bytes) {
  forEachFarRun(segmentValue, offset, bytes.size(), [&](std::span<std::uint8_t> store, std::size_t done) {
    std::copy(store.begin(), store.end(), bytes.begin() + static_cast<std::ptrdiff_t>(done));
  });
}

void Program::writeFar(std::uint16_t segmentValue, std::uint16_t offset, std::span<const std::uint8_t> bytes) {
  forEachFarRun(segmentValue, offset, bytes.size(), [&](std::span<std::uint8_t> store, std::size_t done) {
    std::copy_n(bytes.begin() + static_cast<std::ptrdiff_t>(done), store.size(), store.begin());
  });
}

std::uint16_t Program::farWord(std::uint16_t segmentValue, std::uint16_t offset) {
  const std::uint8_t low = farByte(segmentValue, offset);
  // The second byte's offset wraps at 16 bits and is looked up on its own, so it may lie in
  // another store.
  return static_cast<std::uint16_t>(low | farByte(segmentValue, static_cast<std::uint16_t>(offset + 1)) << 8);
}

void Program::noPlace(const char* kind, std::uint16_t x) const {
  char message[96];
  std::snprintf(message, sizeof message, "table %d: no place known for Carnival's %s %04x", tableNumber(), kind, x);
  throw DataError(message);
}

std::uint16_t Program::data(std::uint16_t x) const {
  // Index 0 is Carnival, whose offsets are its own.
  if (tableIndex_ == 0) return x;
  if (auto v = maps().data(tableIndex_, x)) return *v;
  noPlace("data", x);
}

std::uint16_t Program::codeVariable(std::uint16_t x) const {
  if (tableIndex_ == 0) return x;
  if (auto v = maps().codeVariable(tableIndex_, x)) return *v;
  noPlace("code variable", x);
}

std::uint16_t Program::routine(std::uint16_t x) const {
  if (tableIndex_ == 0) return x;
  if (auto v = maps().routine(tableIndex_, x)) return *v;
  noPlace("routine", x);
}

std::uint16_t Program::segment(std::uint16_t x) const {
  // Segment values are counted from the image start, so the load segment is added to match
  // relocated code.
  if (tableIndex_ == 0) return static_cast<std::uint16_t>(x + loadSegment);
  if (auto v = maps().segment(tableIndex_, x)) return static_cast<std::uint16_t>(*v + loadSegment);
  noPlace("segment", x);
}

bool Program::hasRoutine(std::uint16_t x) const {
  return tableIndex_ == 0 || maps().routine(tableIndex_, x).has_value();
}

}  // namespace lumen
