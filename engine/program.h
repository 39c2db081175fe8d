#pragma once
// A table program (TABLE1.PRG to TABLE4.PRG) loaded as DOS would load it: the
// relocated load image and 64 KB copies of its code and data segments. The
// table's variables, timers, texts and pictures stay at the offsets the
// program uses; every offset wraps at 16 bits inside its segment.
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <unordered_map>
#include <vector>

#include "engine/offset_maps.h"
#include "engine/shared_offsets.h"

namespace lumen {

class Program {
 public:
  // The program is relocated as if DOS had loaded its image at this segment.
  static constexpr std::uint16_t loadSegment = 0x0810;
  // The code segment starts at image paragraph 0x10.
  static constexpr std::uint16_t codeSegmentValue = 0x0820;

  // Loads the program file; throws DataError for a file that is not a table
  // program or whose image does not reach the table's data paragraph. Tables
  // 2 to 4 translate Carnival's offsets through `maps`, the built-in maps
  // when none are given.
  Program(std::span<const std::uint8_t> file, int tableIndex, std::shared_ptr<const OffsetMaps> maps = nullptr);
  virtual ~Program();
  Program(const Program&) = delete;
  Program& operator=(const Program&) = delete;

  // The paragraph of the load image where a table's data segment begins.
  static std::uint16_t dataParagraphOf(int tableIndex);

  int tableIndex() const { return tableIndex_; }
  int tableNumber() const { return tableIndex_ + 1; }
  std::uint16_t dataParagraph() const { return dataParagraph_; }

  // The table's own offsets, untranslated (the rules of tables 2 to 4 name
  // their variables this way).
  std::uint8_t& dataByte(std::uint16_t offset) { return dataSegment_[offset]; }
  std::uint8_t dataByte(std::uint16_t offset) const { return dataSegment_[offset]; }
  std::uint16_t dataWord(std::uint16_t offset) const;
  void setDataWord(std::uint16_t offset, std::uint16_t value);
  std::uint8_t& codeByte(std::uint16_t offset) { return codeSegment_[offset]; }
  std::uint8_t codeByte(std::uint16_t offset) const { return codeSegment_[offset]; }
  std::uint16_t codeWord(std::uint16_t offset) const;
  void setCodeWord(std::uint16_t offset, std::uint16_t value);

  // One byte of the image by relocated segment value and offset; bytes that
  // lie in the data segment are the live data segment's.
  std::uint8_t& farByte(std::uint16_t segment, std::uint16_t offset);
  std::uint16_t farWord(std::uint16_t segment, std::uint16_t offset);
  // The bytes from (segment, offset) on, the offset wrapping at 16 bits,
  // each reached as farByte reaches it; copied a run of one store at a time,
  // for the pictures and masks the start reads whole.
  void readFar(std::uint16_t segment, std::uint16_t offset, std::span<std::uint8_t> bytes);
  void writeFar(std::uint16_t segment, std::uint16_t offset, std::span<const std::uint8_t> bytes);

  // Translation of Carnival's offsets for this table; throw DataError when the
  // table has no place for the offset (hasRoutine never throws).
  std::uint16_t data(std::uint16_t x) const;
  std::uint16_t codeVariable(std::uint16_t x) const;
  std::uint16_t routine(std::uint16_t x) const;
  std::uint16_t segment(std::uint16_t x) const;
  bool hasRoutine(std::uint16_t x) const;

  std::vector<std::uint8_t>& dataSegment() { return dataSegment_; }
  std::vector<std::uint8_t>& codeSegment() { return codeSegment_; }
  std::vector<std::uint8_t>& loadImage() { return loadImage_; }
  const std::vector<std::uint8_t>& dataSegment() const { return dataSegment_; }
  const std::vector<std::uint8_t>& codeSegment() const { return codeSegment_; }
  const std::vector<std::uint8_t>& loadImage() const { return loadImage_; }

  // Carnival's offsets as the shared layers use them (D, DW, CV, CW, R, imm,
  // immw and the segment values). The offset is a template argument so that
  // every offset the shared code uses is noted in the shared-offset registry;
  // a table's own rules give their table's index as `User`.
  template <std::uint16_t X, int User = everyTable>
  std::uint16_t at() const {
    static_cast<void>(SharedOffsetNote<OffsetKind::data, X, User>::noted);
    return data(X);
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint8_t& D() {
    return dataSegment_[at<X, User>()];
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint16_t DW() const {
    return dataWord(at<X, User>());
  }
  template <std::uint16_t X, int User = everyTable>
  void setDW(std::uint16_t value) {
    setDataWord(at<X, User>(), value);
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint16_t cvAt() const {
    static_cast<void>(SharedOffsetNote<OffsetKind::codeVariable, X, User>::noted);
    return codeVariable(X);
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint8_t& CV() {
    return codeSegment_[cvAt<X, User>()];
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint16_t CW() const {
    return codeWord(cvAt<X, User>());
  }
  template <std::uint16_t X, int User = everyTable>
  void setCW(std::uint16_t value) {
    setCodeWord(cvAt<X, User>(), value);
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint16_t R() const {
    static_cast<void>(SharedOffsetNote<OffsetKind::routine, X, User>::noted);
    return routine(X);
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint8_t immb(std::uint16_t k) const {
    return codeSegment_[static_cast<std::uint16_t>(R<X, User>() + k)];
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint16_t immw(std::uint16_t k) const {
    return codeWord(static_cast<std::uint16_t>(R<X, User>() + k));
  }
  template <std::uint16_t X, int User = everyTable>
  std::uint16_t seg() const {
    static_cast<void>(SharedOffsetNote<OffsetKind::segment, X, User>::noted);
    return segment(X);
  }

 protected:
  using Routine = std::function<void()>;

  std::int16_t textArg1 = 0;
  std::uint16_t scriptPointer = 0;
  std::int16_t countdown = 0;
  std::int16_t textArg2 = 0;
  std::unordered_map<std::uint16_t, Routine> routines;

 private:
  [[noreturn]] void noPlace(const char* kind, std::uint16_t x) const;
  // Where far byte (segment, offset) lives, up to the end of its store (the
  // live data segment, or the image up to the data segment or its end).
  std::span<std::uint8_t> storeFrom(std::uint16_t segment, std::uint16_t offset);
  // f(store, done) for each run of `count` far bytes from (segment, offset)
  // on: `store` holds bytes done to done + store.size() - 1.
  template <class F>
  void forEachFarRun(std::uint16_t segment, std::uint16_t offset, std::size_t count, F f);
  const OffsetMaps& maps() const { return maps_ ? *maps_ : OffsetMaps::instance(); }

  int tableIndex_;
  std::vector<std::uint8_t> dataSegment_;
  std::vector<std::uint8_t> codeSegment_;
  std::vector<std::uint8_t> loadImage_;
  std::uint16_t dataParagraph_ = 0;
  std::shared_ptr<const OffsetMaps> maps_;
};

}  // namespace lumen
