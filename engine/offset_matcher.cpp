#include "engine/offset_matcher.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <set>
#include <tuple>
#include <unordered_map>

namespace lumen {

namespace {

constexpr std::uint32_t codeParagraph = 0x10;
constexpr std::uint32_t segmentBytes = 0x10000;

bool endsPiece(X86Flow flow) {
  return flow == X86Flow::jump || flow == X86Flow::indirectJump || flow == X86Flow::farJump || flow == X86Flow::stop;
}

// FNV-1a over the instruction bytes, with the operands that name offsets or
// may differ between the tables (16-bit displacements, immediates, near
// targets and far pointers) read as zeros.
std::uint64_t addShape(std::uint64_t hash, std::span<const std::uint8_t> code, const X86Instruction& ins) {
  const auto masked = [&](unsigned i) {
    for (const X86Field f : {ins.displacement, ins.immediate, ins.relative, ins.pointer}) {
      if (f.size >= 2 && i >= f.at && i < unsigned{f.at} + f.size) return true;
    }
    return false;
  };
  hash = (hash ^ ins.length) * 0x100000001B3ull;
  for (unsigned i = 0; i < ins.length; ++i) {
    const std::uint32_t at = std::uint32_t{ins.offset} + i;
    const std::uint8_t b = masked(i) || at >= code.size() ? 0 : code[at];
    hash = (hash ^ b) * 0x100000001B3ull;
  }
  return hash;
}

std::string describe(const char* what, std::uint16_t carnival, std::uint16_t other) {
  char text[64];
  std::snprintf(text, sizeof text, "%s at %04x/%04x", what, carnival, other);
  return text;
}

}  // namespace

ProgramCode::ProgramCode(const MzImage& program, std::uint16_t dataParagraph) : dataParagraph_(dataParagraph) {
  const std::span<const std::uint8_t> image = program.image();
  const std::uint64_t start = codeParagraph * 16;
  std::uint64_t end = std::min<std::uint64_t>(image.size(), start + segmentBytes);
  for (const MzSegment& segment : program.segments()) {
    if (segment.offset > start) end = std::min(end, segment.offset);
  }
  if (std::uint64_t{dataParagraph} * 16 > start) end = std::min<std::uint64_t>(end, std::uint64_t{dataParagraph} * 16);
  if (end > start) bytes_.assign(image.begin() + static_cast<std::ptrdiff_t>(start), image.begin() + static_cast<std::ptrdiff_t>(end));
  relocated_.assign(bytes_.size(), false);
  for (const std::uint64_t position : program.relocations()) {
    if (position >= start && position - start < bytes_.size()) relocated_[position - start] = true;
  }

  std::vector<bool> entries(bytes_.size(), false);
  std::vector<bool> notCode(bytes_.size(), false);
  if (program.entryCs() == codeParagraph && program.entryIp() < bytes_.size()) {
    entry_ = program.entryIp();
    entries[program.entryIp()] = true;
  }
  for (int round = 0; round < 2; ++round) {
    read(entries, notCode);
    noteTargets(entries, notCode);
  }
  read(entries, notCode);
}

int ProgramCode::pieceAt(std::uint16_t offset) const { return offset < pieceAt_.size() ? pieceAt_[offset] : -1; }

bool ProgramCode::relocated(std::uint32_t offset) const { return offset < relocated_.size() && relocated_[offset]; }

void ProgramCode::read(const std::vector<bool>& entries, const std::vector<bool>& notCode) {
  instructions_.clear();
  pieces_.clear();
  pieceAt_.assign(bytes_.size(), -1);
  const std::uint32_t size = static_cast<std::uint32_t>(bytes_.size());
  Piece piece;
  bool open = false;
  bool valid = true;
  const auto close = [&](std::uint32_t end, bool ended) {
    if (!open) return;
    piece.end = end;
    piece.instructionCount = static_cast<std::uint32_t>(instructions_.size()) - piece.firstInstruction;
    piece.code = valid && ended && piece.instructionCount > 0;
    pieceAt_[piece.start] = static_cast<int>(pieces_.size());
    pieces_.push_back(piece);
    open = false;
  };
  std::uint32_t p = 0;
  while (p < size) {
    if (notCode[p]) {
      close(p, false);
      ++p;
      continue;
    }
    if (open && entries[p]) close(p, true);
    const X86Instruction ins = readInstruction(bytes_, static_cast<std::uint16_t>(p));
    // An instruction running into a known routine, into data or past the
    // segment is no instruction: the bytes before it are left unread.
    std::uint32_t cut = p + ins.length;
    for (std::uint32_t k = p + 1; k < p + ins.length; ++k) {
      if (k >= size || entries[k] || notCode[k]) {
        cut = k;
        break;
      }
    }
    if (cut != p + ins.length) {
      close(p, false);
      p = cut;
      continue;
    }
    if (!open) {
      piece = Piece{};
      piece.start = static_cast<std::uint16_t>(p);
      piece.firstInstruction = static_cast<std::uint32_t>(instructions_.size());
      piece.shape = 0xCBF29CE484222325ull;
      valid = true;
      open = true;
    }
    instructions_.push_back(ins);
    piece.shape = addShape(piece.shape, bytes_, ins);
    if (ins.flow == X86Flow::invalid) valid = false;
    p += ins.length;
    if (endsPiece(ins.flow)) close(p, true);
  }
  close(p, false);
}

std::span<const std::uint16_t> ProgramCode::jumpTable(std::uint16_t offset) const {
  const auto it = jumpTables_.find(offset);
  if (it == jumpTables_.end()) return {};
  return it->second;
}

// A compiled switch checks its value before it jumps through the table:
// "cmp reg, n" then "ja" (n + 1 entries) or "jae" / "jnb" (n entries). The
// table then holds exactly that many words, wherever it lies.
std::optional<int> ProgramCode::switchBound(const Piece& piece, std::uint32_t jump) const {
  constexpr std::uint32_t lookBack = 6;
  for (std::uint32_t k = jump; k-- > 1 && jump - k <= lookBack;) {
    const X86Instruction& compare = instructions_[piece.firstInstruction + k - 1];
    const X86Instruction& branch = instructions_[piece.firstInstruction + k];
    const bool comparesWithConstant = compare.immediate && (compare.opcode == 0x3C || compare.opcode == 0x3D ||
                                      ((compare.opcode == 0x80 || compare.opcode == 0x81 || compare.opcode == 0x83) &&
                                       compare.reg == 7));
    if (compare.twoByte || !comparesWithConstant || branch.twoByte || branch.flow != X86Flow::branch) continue;
    // A byte of 0x83 is sign-extended: above 0x7F it is no count.
    const std::uint32_t limit = fieldValue(bytes_, compare, compare.immediate);
    if (limit >= 256 || (compare.opcode == 0x83 && limit >= 0x80)) return std::nullopt;
    if (branch.opcode == 0x77) return static_cast<int>(limit) + 1;
    if (branch.opcode == 0x73) return static_cast<int>(limit);
    return std::nullopt;
  }
  return std::nullopt;
}

void ProgramCode::noteTargets(std::vector<bool>& entries, std::vector<bool>& notCode) {
  jumpTables_.clear();
  // Pieces that begin where a routine is known to begin are read right: a
  // target inside one of their instructions is a misreading and is not taken.
  // Elsewhere a target shows where code begins that was misread before.
  std::vector<bool> boundary(bytes_.size(), false);
  std::vector<bool> trusted(bytes_.size(), false);
  std::vector<bool> inCode(bytes_.size(), false);
  for (const Piece& piece : pieces_) {
    if (!piece.code) continue;
    for (std::uint32_t i = piece.start; i < piece.end; ++i) inCode[i] = true;
    if (!entries[piece.start]) continue;
    for (std::uint32_t i = piece.start; i < piece.end; ++i) trusted[i] = true;
    for (std::uint32_t k = 0; k < piece.instructionCount; ++k) boundary[instructions_[piece.firstInstruction + k].offset] = true;
  }
  const auto takes = [&](std::uint32_t offset) { return offset < bytes_.size() && (!trusted[offset] || boundary[offset]); };
  for (const Piece& piece : pieces_) {
    if (!piece.code) continue;
    for (std::uint32_t k = 0; k < piece.instructionCount; ++k) {
      const X86Instruction& ins = instructions_[piece.firstInstruction + k];
      if (ins.flow == X86Flow::call && takes(ins.target)) entries[ins.target] = true;
      // A jump into unread bytes shows where code resumes.
      if ((ins.flow == X86Flow::jump || ins.flow == X86Flow::branch) && ins.target < bytes_.size() &&
          !inCode[ins.target]) {
        entries[ins.target] = true;
      }
      const bool viaTable = (ins.flow == X86Flow::indirectJump || ins.flow == X86Flow::indirectCall) &&
                            ins.segment == X86Segment::cs && ins.displacement.size == 2;
      if (!viaTable) continue;
      // A table of routine offsets in the code segment: words up to the
      // first one that is no offset of the segment, up to the first routine
      // named, or up to a routine already known.
      const std::uint32_t table = fieldValue(bytes_, ins, ins.displacement);
      std::vector<std::uint16_t>& targets = jumpTables_[static_cast<std::uint16_t>(table)];
      targets.clear();
      const std::optional<int> bound = switchBound(piece, k);
      const int count = bound.value_or(256);
      std::uint32_t lowest = segmentBytes;
      std::uint32_t at = table;
      for (int n = 0; n < count && at + 2 <= bytes_.size() && (at < lowest || lowest < table); ++n, at += 2) {
        if (at != table && entries[at]) break;
        const std::uint32_t word = bytes_[at] | (bytes_[at + 1] << 8);
        if (word >= bytes_.size() || !takes(word)) break;
        entries[word] = true;
        targets.push_back(static_cast<std::uint16_t>(word));
        lowest = std::min(lowest, word);
      }
      for (std::uint32_t i = table; i < at && i < bytes_.size(); ++i) {
        if (!trusted[i]) notCode[i] = true;
      }
    }
  }
}

namespace {

// The words that paired instructions load as values, when they may name a
// routine or a place in the data: not relocated (a segment value), and not
// the same in both programs. A number that stayed the same says nothing of
// where anything moved: it may be a plain constant that happens to equal a
// routine's offset, and a routine that stayed in place is paired by the
// code around it.
std::optional<std::pair<std::uint16_t, std::uint16_t>> movedNumber(const ProgramCode& a, const ProgramCode& b,
                                                                     const X86Instruction& x, const X86Instruction& y) {
  if (!x.loadsImmediateWord() || a.relocated(x.offset + x.immediate.at) || b.relocated(y.offset + y.immediate.at)) {
    return std::nullopt;
  }
  const auto from = static_cast<std::uint16_t>(fieldValue(a.bytes(), x, x.immediate));
  const auto to = static_cast<std::uint16_t>(fieldValue(b.bytes(), y, y.immediate));
  if (from == to) return std::nullopt;
  return std::pair(from, to);
}

// Pairs the pieces of two programs. A pair is strong when it stands on its
// own (the only piece of its shape in both programs) or was reached from a
// strong pair through a call, jump or routine pointer; a pair reached through
// a neighbour, or from a weak pair, is weak. Strong evidence is followed
// first and replaces weak pairs it contradicts; two strong answers for one
// piece leave it unpaired.
class PiecePairing {
 public:
  PiecePairing(const ProgramCode& a, const ProgramCode& b)
      : a_(a), b_(b), partnerA_(a.pieces().size(), -1), partnerB_(b.pieces().size(), -1),
        strong_(a.pieces().size(), false), byNumber_(a.pieces().size(), false), contestedA_(a.pieces().size(), false),
        contestedB_(b.pieces().size(), false) {}

  void pair() {
    anchor(true);
    run();
    // Shapes that only one unpaired piece of each program still has.
    anchor(false);
    run();
  }

  int partnerA(std::size_t i) const { return partnerA_[i]; }
  // Carnival's pieces paired only because their shape was left to one piece
  // of each program.
  const std::vector<std::size_t>& late() const { return late_; }
  // True when Carnival's piece i is paired only because a number loaded in
  // a paired piece equals where it begins, in both programs.
  bool pairedByNumber(std::size_t i) const { return partnerA_[i] >= 0 && byNumber_[i]; }

  // Unpairs the pair of Carnival's piece i for good, and pairs again what
  // the remaining pairs reach.
  void refuse(std::size_t i) {
    const int j = partnerA_[i];
    if (j < 0) return;
    contestedA_[i] = true;
    contestedB_[static_cast<std::size_t>(j)] = true;
    unpair(i);
  }

  void repair() {
    for (std::size_t i = 0; i < partnerA_.size(); ++i) {
      if (partnerA_[i] >= 0) (strong_[i] ? strongWork_ : weakWork_).emplace_back(static_cast<int>(i), partnerA_[i]);
    }
    run();
  }

 private:
  void run() {
    while (!strongWork_.empty() || !weakWork_.empty()) {
      auto& work = strongWork_.empty() ? weakWork_ : strongWork_;
      const auto [i, j] = work.back();
      work.pop_back();
      if (partnerA_[static_cast<std::size_t>(i)] == j) extend(i, j);
    }
  }

  // Pairs the pieces whose shape only one piece of each program has (among
  // the unpaired ones when not `first`).
  void anchor(bool first) {
    // Per shape: how many pieces of each program have it, and the last one.
    std::unordered_map<std::uint64_t, std::pair<int, int>> shapesA, shapesB;
    const auto count = [&](const ProgramCode& code, const std::vector<int>& partner, const std::vector<bool>& contested,
                           std::unordered_map<std::uint64_t, std::pair<int, int>>& shapes) {
      for (std::size_t i = 0; i < code.pieces().size(); ++i) {
        if (!code.pieces()[i].code || (!first && (partner[i] >= 0 || contested[i]))) continue;
        auto& [n, last] = shapes[code.pieces()[i].shape];
        ++n;
        last = static_cast<int>(i);
      }
    };
    count(a_, partnerA_, contestedA_, shapesA);
    count(b_, partnerB_, contestedB_, shapesB);
    for (std::size_t i = 0; i < a_.pieces().size(); ++i) {
      const auto inA = shapesA.find(a_.pieces()[i].shape);
      if (inA == shapesA.end() || inA->second != std::pair(1, static_cast<int>(i))) continue;
      const auto inB = shapesB.find(a_.pieces()[i].shape);
      if (inB == shapesB.end() || inB->second.first != 1 || a_.pieces()[i].instructionCount < 2) continue;
      propose(static_cast<int>(i), inB->second.second, first);
      if (!first && partnerA_[i] == inB->second.second) late_.push_back(i);
    }
  }

  // Pairs the pieces beside a pair and those its instructions call, jump to
  // or point at.
  void extend(int i, int j) {
    const auto& pa = a_.pieces();
    const auto& pb = b_.pieces();
    const auto ui = static_cast<std::size_t>(i);
    const auto uj = static_cast<std::size_t>(j);
    const bool strong = strong_[ui];
    for (std::uint32_t k = 0; k < pa[ui].instructionCount && partnerA_[ui] == j; ++k) {
      const X86Instruction& x = a_.instructions()[pa[ui].firstInstruction + k];
      const X86Instruction& y = b_.instructions()[pb[uj].firstInstruction + k];
      // Short jumps too: a compiled routine reaches its own pieces (the
      // switch, the shared return) that way.
      if (x.relative) propose(a_.pieceAt(x.target), b_.pieceAt(y.target), strong);
      if (x.segment == X86Segment::cs && x.displacement.size == 2 &&
          (x.flow == X86Flow::indirectJump || x.flow == X86Flow::indirectCall)) {
        const auto ta = a_.jumpTable(static_cast<std::uint16_t>(fieldValue(a_.bytes(), x, x.displacement)));
        const auto tb = b_.jumpTable(static_cast<std::uint16_t>(fieldValue(b_.bytes(), y, y.displacement)));
        for (std::size_t n = 0; n < ta.size() && n < tb.size(); ++n) propose(a_.pieceAt(ta[n]), b_.pieceAt(tb[n]), strong);
      }
      if (const auto number = movedNumber(a_, b_, x, y)) {
        propose(a_.pieceAt(number->first), b_.pieceAt(number->second), strong, true);
      }
    }
    if (partnerA_[ui] != j) return;
    if (ui + 1 < pa.size() && uj + 1 < pb.size() && pa[ui].end == pa[ui + 1].start && pb[uj].end == pb[uj + 1].start) {
      propose(i + 1, j + 1, false);
    }
    if (i > 0 && j > 0 && pa[ui - 1].end == pa[ui].start && pb[uj - 1].end == pb[uj].start) {
      propose(i - 1, j - 1, false);
    }
  }

  // `byNumber`: the evidence is a number that may name the piece.
  void propose(int i, int j, bool strong, bool byNumber = false) {
    if (i < 0 || j < 0) return;
    const auto ui = static_cast<std::size_t>(i);
    const auto uj = static_cast<std::size_t>(j);
    if (contestedA_[ui] || contestedB_[uj]) return;
    const auto& x = a_.pieces()[ui];
    if (!x.code || x.shape != b_.pieces()[uj].shape) return;
    if (partnerA_[ui] == j) {
      // Only strong evidence of another kind confirms a pair that a number
      // made: a neighbour may merely echo the number's own pair.
      if (strong && !byNumber) byNumber_[ui] = false;
      if (strong && !strong_[ui]) {
        strong_[ui] = true;
        strongWork_.emplace_back(i, j);
      }
      return;
    }
    const int oldJ = partnerA_[ui];
    const int oldI = partnerB_[uj];
    const bool oldStrong = (oldJ >= 0 && strong_[ui]) || (oldI >= 0 && strong_[static_cast<std::size_t>(oldI)]);
    if (oldJ >= 0 || oldI >= 0) {
      if (!strong) return;  // weak evidence gives way
      if (oldStrong) {
        contest(i, j);
        return;
      }
      if (oldJ >= 0) unpair(ui);
      if (oldI >= 0) unpair(static_cast<std::size_t>(oldI));
    }
    partnerA_[ui] = j;
    partnerB_[uj] = i;
    strong_[ui] = strong;
    byNumber_[ui] = byNumber;
    (strong ? strongWork_ : weakWork_).emplace_back(i, j);
  }

  void unpair(std::size_t i) {
    const int j = partnerA_[i];
    if (j >= 0) partnerB_[static_cast<std::size_t>(j)] = -1;
    partnerA_[i] = -1;
    strong_[i] = false;
  }

  // Two strong answers: neither piece of either pair is paired again.
  void contest(int i, int j) {
    const int oldJ = partnerA_[static_cast<std::size_t>(i)];
    const int oldI = partnerB_[static_cast<std::size_t>(j)];
    for (const int a : {i, oldI}) {
      if (a < 0) continue;
      unpair(static_cast<std::size_t>(a));
      contestedA_[static_cast<std::size_t>(a)] = true;
    }
    for (const int b : {j, oldJ}) {
      if (b < 0) continue;
      if (partnerB_[static_cast<std::size_t>(b)] >= 0) unpair(static_cast<std::size_t>(partnerB_[static_cast<std::size_t>(b)]));
      contestedB_[static_cast<std::size_t>(b)] = true;
    }
  }

  const ProgramCode& a_;
  const ProgramCode& b_;
  std::vector<int> partnerA_, partnerB_;
  std::vector<bool> strong_;
  std::vector<bool> byNumber_;
  std::vector<bool> contestedA_, contestedB_;
  std::vector<std::pair<int, int>> strongWork_, weakWork_;
  std::vector<std::size_t> late_;
};

// The answers the code gave, by group and Carnival's offset.
class Answers {
 public:
  // 0xFFFF stands for "no place" in the rows: an answer naming it is not
  // kept.
  void add(MapGroup group, std::uint16_t carnival, std::uint16_t offset, std::string evidence) {
    if (carnival == 0xFFFF || offset == 0xFFFF) return;
    auto& answers = byKey_[{group, carnival}];
    for (const DerivedEntry& e : answers) {
      if (e.offset == offset) return;
    }
    answers.push_back({group, carnival, offset, std::move(evidence)});
  }

  // Moves the one-answer keys to `entries`, the others to `conflicts`.
  void settle(std::vector<DerivedEntry>& entries, std::vector<OffsetConflict>& conflicts) {
    for (auto& [key, answers] : byKey_) {
      if (answers.size() == 1) entries.push_back(std::move(answers[0]));
      else conflicts.push_back({key.first, key.second, std::move(answers)});
    }
    byKey_.clear();
  }

 private:
  std::map<std::pair<MapGroup, std::uint16_t>, std::vector<DerivedEntry>> byKey_;
};

struct PointerCandidate {
  std::uint16_t carnival;
  std::uint16_t offset;
  std::string evidence;
};

// A word loaded as a value that is no routine is taken as a pointer into the
// data when the nearest data variable below or above it moved by as much.
bool movesWithItsNeighbours(const std::map<std::uint16_t, std::uint16_t>& data, const PointerCandidate& c) {
  if (data.contains(c.carnival)) return false;
  const std::uint16_t shift = static_cast<std::uint16_t>(c.offset - c.carnival);
  const auto above = data.upper_bound(c.carnival);
  if (above != data.end() && static_cast<std::uint16_t>(above->second - above->first) == shift) return true;
  if (above == data.begin()) return false;
  const auto below = std::prev(above);
  return static_cast<std::uint16_t>(below->second - below->first) == shift;
}

// What the instructions of one pair of pieces say. Words loaded as values
// that are no routine go to `pointers`.
std::vector<DerivedEntry> readPair(const ProgramCode& carnival, const ProgramCode& other, const PiecePairing& pairing,
                                   std::size_t i, std::vector<PointerCandidate>* pointers) {
  std::vector<DerivedEntry> said;
  const ProgramCode::Piece& p = carnival.pieces()[i];
  const ProgramCode::Piece& q = other.pieces()[static_cast<std::size_t>(pairing.partnerA(i))];
  said.push_back({MapGroup::routine, p.start, q.start, describe("code", p.start, q.start)});
  for (std::uint32_t k = 0; k < p.instructionCount; ++k) {
    const X86Instruction& x = carnival.instructions()[p.firstInstruction + k];
    const X86Instruction& y = other.instructions()[q.firstInstruction + k];
    const auto value = [&](const ProgramCode& code, const X86Instruction& ins, X86Field f) {
      return static_cast<std::uint16_t>(fieldValue(code.bytes(), ins, f));
    };
    if (x.relative.size >= 2) {
      const char* what = x.flow == X86Flow::call ? "call" : "jump";
      said.push_back({MapGroup::routine, x.target, y.target, describe(what, x.offset, y.offset)});
    }
    if (x.memory && x.displacement.size == 2 && (x.segment == X86Segment::ds || x.segment == X86Segment::cs)) {
      said.push_back({x.segment == X86Segment::ds ? MapGroup::data : MapGroup::codeVariable,
                      value(carnival, x, x.displacement), value(other, y, y.displacement),
                      describe("operand", x.offset, y.offset)});
    }
    // Words that DOS relocates hold segment values.
    X86Field segmentField = x.immediate;
    if (x.pointer) segmentField = {static_cast<std::uint8_t>(x.pointer.at + x.pointer.size - 2), 2};
    if (segmentField.size == 2 && carnival.relocated(x.offset + segmentField.at) &&
        other.relocated(y.offset + segmentField.at)) {
      said.push_back({MapGroup::common, value(carnival, x, segmentField), value(other, y, segmentField),
                      describe("segment", x.offset, y.offset)});
    } else if (const auto number = movedNumber(carnival, other, x, y)) {
      const auto [from, to] = *number;
      const int target = carnival.pieceAt(from);
      if (target >= 0 && pairing.partnerA(static_cast<std::size_t>(target)) == other.pieceAt(to)) {
        said.push_back({MapGroup::routine, from, to, describe("pointer", x.offset, y.offset)});
      } else if (pointers) {
        pointers->push_back({from, to, describe("pointer", x.offset, y.offset)});
      }
    }
  }
  return said;
}

// A pair whose instructions give an answer that more other pairs contradict
// (another place for the same offset, or the same place for another offset)
// was paired wrongly. Returns Carnival's pieces of such pairs.
std::vector<std::size_t> outvotedPairs(const ProgramCode& carnival, const ProgramCode& other,
                                       const PiecePairing& pairing) {
  using Key = std::pair<MapGroup, std::uint16_t>;
  std::map<Key, std::map<std::uint16_t, int>> places;  // (group, Carnival's offset) -> place -> pairs
  std::map<Key, std::map<std::uint16_t, int>> owners;  // (group, place) -> Carnival's offset -> pairs
  std::vector<std::vector<DerivedEntry>> said(carnival.pieces().size());
  for (std::size_t i = 0; i < said.size(); ++i) {
    if (pairing.partnerA(i) < 0) continue;
    said[i] = readPair(carnival, other, pairing, i, nullptr);
    std::sort(said[i].begin(), said[i].end(), [](const DerivedEntry& x, const DerivedEntry& y) {
      return std::tuple(x.group, x.carnival, x.offset) < std::tuple(y.group, y.carnival, y.offset);
    });
    said[i].erase(std::unique(said[i].begin(), said[i].end(),
                              [](const DerivedEntry& x, const DerivedEntry& y) {
                                return x.group == y.group && x.carnival == y.carnival && x.offset == y.offset;
                              }),
                  said[i].end());
    for (const DerivedEntry& e : said[i]) {
      ++places[{e.group, e.carnival}][e.offset];
      ++owners[{e.group, e.offset}][e.carnival];
    }
  }
  std::vector<std::size_t> outvoted;
  for (std::size_t i = 0; i < said.size(); ++i) {
    for (const DerivedEntry& e : said[i]) {
      const auto& place = places[{e.group, e.carnival}];
      const auto& owner = owners[{e.group, e.offset}];
      int rival = 0;
      for (const auto& [v, n] : place) {
        if (v != e.offset) rival = std::max(rival, n);
      }
      for (const auto& [k, n] : owner) {
        if (k != e.carnival) rival = std::max(rival, n);
      }
      if (rival > place.at(e.offset)) {
        outvoted.push_back(i);
        break;
      }
    }
  }
  return outvoted;
}

// What a pair's instructions say beyond where the piece itself lies.
bool readOffPiece(const DerivedEntry& e) { return e.evidence.starts_with("code "); }

// A piece paired only for being the last of its shape in both programs may be
// a routine one table dropped and another added, and one paired only because
// a number equals where it begins may be data that lies where a routine of
// the same shape begins: such a pair stands only if another pair repeats one
// of the places its instructions give.
std::vector<std::size_t> uncorroboratedPairs(const ProgramCode& carnival, const ProgramCode& other,
                                             const PiecePairing& pairing) {
  std::set<std::size_t> late;
  for (const std::size_t i : pairing.late()) {
    if (pairing.partnerA(i) >= 0) late.insert(i);
  }
  for (std::size_t i = 0; i < carnival.pieces().size(); ++i) {
    if (pairing.pairedByNumber(i)) late.insert(i);
  }
  std::set<std::tuple<MapGroup, std::uint16_t, std::uint16_t>> elsewhere;
  for (std::size_t i = 0; i < carnival.pieces().size(); ++i) {
    if (pairing.partnerA(i) < 0 || late.contains(i)) continue;
    for (const DerivedEntry& e : readPair(carnival, other, pairing, i, nullptr)) elsewhere.emplace(e.group, e.carnival, e.offset);
  }
  std::vector<std::size_t> alone;
  for (const std::size_t i : late) {
    bool repeated = false;
    for (const DerivedEntry& e : readPair(carnival, other, pairing, i, nullptr)) {
      repeated |= !readOffPiece(e) && elsewhere.contains({e.group, e.carnival, e.offset});
    }
    if (!repeated) alone.push_back(i);
  }
  return alone;
}

}  // namespace

DerivedTable matchPrograms(const ProgramCode& carnival, const ProgramCode& other, int tableIndex) {
  DerivedTable result;
  result.tableIndex = tableIndex;
  PiecePairing pairing(carnival, other);
  pairing.pair();
  const std::vector<std::size_t> alone = uncorroboratedPairs(carnival, other, pairing);
  for (const std::size_t i : alone) pairing.refuse(i);
  if (!alone.empty()) pairing.repair();
  for (int round = 0; round < 8; ++round) {
    const std::vector<std::size_t> outvoted = outvotedPairs(carnival, other, pairing);
    if (outvoted.empty()) break;
    for (const std::size_t i : outvoted) pairing.refuse(i);
    pairing.repair();
  }

  Answers answers;
  std::vector<PointerCandidate> pointers;
  answers.add(MapGroup::common, carnival.dataParagraph(), other.dataParagraph(), "data segment");
  if (carnival.entry() && other.entry()) {
    answers.add(MapGroup::routine, *carnival.entry(), *other.entry(), "program entry");
  }
  const auto& pa = carnival.pieces();
  const auto& pb = other.pieces();
  for (std::size_t i = 0; i < pa.size(); ++i) {
    if (!pa[i].code) continue;
    ++result.pieces;
    if (pairing.partnerA(i) < 0) continue;
    ++result.pairedPieces;
    for (DerivedEntry& e : readPair(carnival, other, pairing, i, &pointers)) {
      answers.add(e.group, e.carnival, e.offset, std::move(e.evidence));
    }
  }
  std::vector<DerivedEntry> entries;
  answers.settle(entries, result.conflicts);

  std::map<std::uint16_t, std::uint16_t> data;
  for (const DerivedEntry& e : entries) {
    if (e.group == MapGroup::data) data.emplace(e.carnival, e.offset);
  }
  for (PointerCandidate& c : pointers) {
    if (movesWithItsNeighbours(data, c)) answers.add(MapGroup::secondData, c.carnival, c.offset, std::move(c.evidence));
  }
  answers.settle(entries, result.conflicts);

  // Runs of paired pieces that lie end to end in both programs moved as one
  // block.
  for (std::size_t i = 0; i < pa.size();) {
    const int j = pairing.partnerA(i);
    if (j < 0) {
      ++i;
      continue;
    }
    std::size_t last = i;
    while (last + 1 < pa.size() && pairing.partnerA(last + 1) == pairing.partnerA(last) + 1 &&
           pa[last].end == pa[last + 1].start &&
           pb[static_cast<std::size_t>(pairing.partnerA(last))].end == pb[static_cast<std::size_t>(pairing.partnerA(last + 1))].start) {
      ++last;
    }
    // The rows cannot name offset 0xFFFF: a range stops before it.
    const RoutineRange range{pa[i].start, static_cast<std::uint16_t>(std::min<std::uint32_t>(pa[last].end - 1, 0xFFFE)),
                             pb[static_cast<std::size_t>(j)].start};
    const std::uint32_t targetLast = std::uint32_t{range.target} + (range.last - range.first);
    if (range.first <= range.last && targetLast < 0xFFFF) result.ranges.push_back(range);
    i = last + 1;
  }

  // A routine answer that a range contradicts leaves both out; one that a
  // range repeats is left to the range.
  std::vector<bool> keepRange(result.ranges.size(), true);
  std::vector<bool> keepEntry(entries.size(), true);
  const auto covering = [&](const DerivedEntry& e, std::size_t r) {
    const RoutineRange& range = result.ranges[r];
    return e.group == MapGroup::routine && range.first <= e.carnival && e.carnival <= range.last;
  };
  const auto inRange = [&](const DerivedEntry& e, std::size_t r) {
    return static_cast<std::uint16_t>(result.ranges[r].target + (e.carnival - result.ranges[r].first));
  };
  for (std::size_t n = 0; n < entries.size(); ++n) {
    for (std::size_t r = 0; r < result.ranges.size(); ++r) {
      if (!covering(entries[n], r) || inRange(entries[n], r) == entries[n].offset) continue;
      keepRange[r] = keepEntry[n] = false;
      char text[64];
      std::snprintf(text, sizeof text, "range %04x-%04x", result.ranges[r].first, result.ranges[r].last);
      result.conflicts.push_back({MapGroup::routine, entries[n].carnival,
                                  {entries[n], {MapGroup::routine, entries[n].carnival, inRange(entries[n], r), text}}});
    }
  }
  for (std::size_t n = 0; n < entries.size(); ++n) {
    for (std::size_t r = 0; r < result.ranges.size(); ++r) {
      if (keepRange[r] && covering(entries[n], r)) keepEntry[n] = false;
    }
    if (keepEntry[n]) result.entries.push_back(std::move(entries[n]));
  }
  std::vector<RoutineRange> ranges;
  for (std::size_t r = 0; r < result.ranges.size(); ++r) {
    if (keepRange[r]) ranges.push_back(result.ranges[r]);
  }
  result.ranges = std::move(ranges);
  std::sort(result.entries.begin(), result.entries.end(), [](const DerivedEntry& x, const DerivedEntry& y) {
    return std::pair(x.group, x.carnival) < std::pair(y.group, y.carnival);
  });
  return result;
}

}  // namespace lumen
