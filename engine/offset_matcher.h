#pragma once
// Finds where Carnival's routines, variables and segments lie in another
// table program by matching the two programs' code. The code segment is read
// as runs of instructions ("pieces", each ending at a return or jump, or where
// a routine begins); pieces are paired by their instructions with the
// operands masked, first where a piece is the only one of its kind in both
// programs, then through the pieces beside paired ones and those that paired
// ones call or jump to. The operands of paired instructions then tell the
// offsets: data variables, code-segment variables, routines and segment
// values. An offset with two different answers is left out and reported.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "data/mz_image.h"
#include "engine/offset_maps.h"
#include "engine/x86_reader.h"

namespace lumen {

// A table program's code segment read as instructions.
class ProgramCode {
 public:
  struct Piece {
    std::uint16_t start = 0;
    std::uint32_t end = 0;           // one past the last byte
    std::uint32_t firstInstruction = 0;
    std::uint32_t instructionCount = 0;
    std::uint64_t shape = 0;         // hash of the instructions with their operands masked
    bool code = false;               // valid instructions ending in a return or jump
  };

  // `program` is the table program, `dataParagraph` the image paragraph of its
  // data segment. The code segment starts at image paragraph 0x10 and ends at
  // the next segment the program names, at most 64 KB on.
  ProgramCode(const MzImage& program, std::uint16_t dataParagraph);

  std::span<const std::uint8_t> bytes() const { return bytes_; }
  std::uint16_t dataParagraph() const { return dataParagraph_; }
  const std::vector<X86Instruction>& instructions() const { return instructions_; }
  const std::vector<Piece>& pieces() const { return pieces_; }
  // The index of the piece that starts at `offset`, or -1.
  int pieceAt(std::uint16_t offset) const;
  // The routine offsets of a jump table read at `offset` of the code segment
  // (empty when there is none).
  std::span<const std::uint16_t> jumpTable(std::uint16_t offset) const;
  // Where the program starts, when it starts in this segment.
  std::optional<std::uint16_t> entry() const { return entry_; }
  // True when DOS relocates the word at `offset` of the code segment.
  bool relocated(std::uint32_t offset) const;

 private:
  void read(const std::vector<bool>& entries, const std::vector<bool>& notCode);
  void noteTargets(std::vector<bool>& entries, std::vector<bool>& notCode);
  // The number of entries of the jump table that instruction `jump` of
  // `piece` jumps through, when the piece bounds the value first.
  std::optional<int> switchBound(const Piece& piece, std::uint32_t jump) const;

  std::vector<std::uint8_t> bytes_;
  std::vector<bool> relocated_;
  std::uint16_t dataParagraph_;
  std::optional<std::uint16_t> entry_;
  std::vector<X86Instruction> instructions_;
  std::vector<Piece> pieces_;
  std::vector<int> pieceAt_;
  std::map<std::uint16_t, std::vector<std::uint16_t>> jumpTables_;
};

// One derived row of a table's maps, with what it was read from.
struct DerivedEntry {
  MapGroup group;
  std::uint16_t carnival;
  std::uint16_t offset;
  std::string evidence;
};

// An offset for which the code gave more than one answer.
struct OffsetConflict {
  MapGroup group;
  std::uint16_t carnival;
  std::vector<DerivedEntry> answers;
};

// What matching Carnival's program against one other table's gave.
struct DerivedTable {
  int tableIndex = 1;
  std::vector<DerivedEntry> entries;  // by group, then Carnival's offset
  std::vector<RoutineRange> ranges;   // in Carnival's order
  std::vector<OffsetConflict> conflicts;
  std::size_t pieces = 0;             // Carnival's pieces of code
  std::size_t pairedPieces = 0;
};

// Matches Carnival's program (table index 0) against table `tableIndex`'s.
DerivedTable matchPrograms(const ProgramCode& carnival, const ProgramCode& other, int tableIndex);

}  // namespace lumen
