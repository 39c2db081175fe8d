#include "tools/builders/table_code.h"

#include <cstdio>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "engine/shared_offsets.h"

namespace lumen::test {

namespace {

constexpr std::uint8_t ret = 0xC3, call = 0xE8, movAxFromMemory = 0xA1, csPrefix = 0x2E, movAxImmediate = 0xB8,
                       movAlImmediate = 0xB0, movRegisterFromMemory = 0x8B;

std::string where(const TableBuilder& b, std::uint16_t routine) {
  char text[80];
  std::snprintf(text, sizeof text, "table %d's routine %04x", b.translation().tableIndex() + 1, routine);
  return text;
}

// What a routine's entry saves before its work, or what a compiler pushes
// between two statements: valid one-byte instructions (and mov bp, sp) to
// fill a gap of n bytes.
std::vector<std::uint8_t> filler(std::size_t n, bool atEntry) {
  std::vector<std::uint8_t> bytes;
  if (atEntry && n >= 3) bytes = {0x55, 0x8B, 0xEC};  // push bp; mov bp, sp
  static constexpr std::uint8_t pushes[] = {0x56, 0x57, 0x1E, 0x06, 0x53, 0x51, 0x52, 0x50};
  for (std::size_t i = 0; bytes.size() < n; ++i) bytes.push_back(pushes[i % sizeof pushes]);
  return bytes;
}

// True when a ModRM byte is followed by a 16-bit displacement.
bool takesWordDisplacement(std::uint8_t modRm) {
  const int mod = modRm >> 6, rm = modRm & 7;
  return mod == 2 || (mod == 0 && rm == 6);
}

// The routine at Carnival's offset `routine`, built around the constants the
// game reads at R + k: each run of constant bytes is the operand of one
// instruction (an 8-bit or 16-bit immediate, or a ModRM byte with its
// displacement), whose opcode sits right before it. Returns one past its
// last instruction.
std::uint16_t addRoutine(TableBuilder& b, std::uint16_t routine, const std::vector<std::uint16_t>& constants) {
  const std::uint16_t place = b.translation().routine(routine);
  std::uint16_t at = 0;
  for (std::size_t i = 0; i < constants.size();) {
    std::size_t n = 1;
    while (i + n < constants.size() && constants[i + n] == constants[i] + n) ++n;
    const std::uint16_t k = constants[i];
    std::uint8_t opcode = 0;
    if (n == 1) {
      opcode = movAlImmediate;
    } else if (n == 2) {
      opcode = movAxImmediate;
    } else if (n == 3 && takesWordDisplacement(b.codeByte(static_cast<std::uint16_t>(place + k)))) {
      opcode = movRegisterFromMemory;
    } else {
      throw std::logic_error(where(b, routine) + ": no instruction holds " + std::to_string(n) + " constant bytes at +" +
                             std::to_string(k));
    }
    if (k < at + 1) throw std::logic_error(where(b, routine) + ": no room for the instruction of the constant at +" + std::to_string(k));
    b.instructions(static_cast<std::uint16_t>(place + at), filler(static_cast<std::size_t>(k - 1 - at), at == 0));
    b.instructions(static_cast<std::uint16_t>(place + k - 1), {opcode});
    at = static_cast<std::uint16_t>(k + n);
    i += n;
  }
  return static_cast<std::uint16_t>(place + at);
}

void putWord(std::vector<std::uint8_t>& bytes, std::uint16_t value) {
  bytes.push_back(static_cast<std::uint8_t>(value));
  bytes.push_back(static_cast<std::uint8_t>(value >> 8));
}

// A shared routine that names each of `offsets` at the table's place: reads
// of the data and code variables, calls of the routines, loads of the
// segments (words DOS relocates). It lies at `place`; its relocated words go
// to `relocated`.
std::vector<std::uint8_t> sharedRoutine(const TableBuilder& b, const std::vector<SharedOffset>& offsets,
                                        std::uint16_t place, std::vector<std::uint16_t>& relocated) {
  const TableTranslation& layout = b.translation();
  std::vector<std::uint8_t> bytes;
  for (const SharedOffset& o : offsets) {
    switch (o.kind) {
      case OffsetKind::data:
        bytes.push_back(movAxFromMemory);
        putWord(bytes, layout.data(o.offset));
        break;
      case OffsetKind::codeVariable:
        bytes.insert(bytes.end(), {csPrefix, movAxFromMemory});
        putWord(bytes, layout.codeVariable(o.offset));
        break;
      case OffsetKind::routine: {
        bytes.push_back(call);
        const auto next = static_cast<std::uint16_t>(place + bytes.size() + 2);
        putWord(bytes, static_cast<std::uint16_t>(layout.routine(o.offset) - next));
        break;
      }
      case OffsetKind::segment:
        bytes.push_back(movAxImmediate);
        relocated.push_back(static_cast<std::uint16_t>(place + bytes.size()));
        putWord(bytes, layout.segment(o.offset));
        break;
    }
  }
  bytes.push_back(ret);
  return bytes;
}

// The first code offset from which n bytes are free.
std::uint16_t freeRun(const TableBuilder& b, std::size_t n) {
  for (std::uint32_t offset = 0x10; offset + n <= 0x10000; offset += 0x10) {
    if (b.codeFree(static_cast<std::uint16_t>(offset), n)) return static_cast<std::uint16_t>(offset);
  }
  throw std::logic_error("no room left in table " + std::to_string(b.translation().tableIndex() + 1) + "'s code segment");
}

}  // namespace

void addTableCode(TableBuilder& b) {
  linkTableCode();
  const TableTranslation& layout = b.translation();
  const int t = layout.tableIndex();
  // The shared routines: those of every table, then each table's own
  // rules' (Carnival's program holds them all).
  std::vector<std::vector<SharedOffset>> groups(4);
  std::set<std::pair<OffsetKind, std::uint16_t>> everyTables;
  const std::vector<SharedOffset> all = sharedOffsets();
  for (const SharedOffset& o : all) {
    if (o.user == everyTable) everyTables.emplace(o.kind, o.offset);
  }
  std::set<std::uint16_t> routines;
  for (const SharedOffset& o : all) {
    const bool shared = o.user == everyTable;
    if (!shared && (everyTables.contains({o.kind, o.offset}) || (t != 0 && o.user != t))) continue;
    groups[static_cast<std::size_t>(shared ? 0 : o.user)].push_back({o.kind, o.offset});
    if (o.kind == OffsetKind::routine) routines.insert(o.offset);
  }

  // Each routine, holding its constants, and a return where it has room.
  std::map<std::uint16_t, std::vector<std::uint16_t>> constants = b.routineConstants();
  for (const std::uint16_t r : routines) constants.try_emplace(r);
  std::vector<std::uint16_t> ends;
  for (const auto& [routine, ks] : constants) ends.push_back(addRoutine(b, routine, ks));
  for (const std::uint16_t end : ends) {
    if (b.codeFree(end, 1)) b.instructions(end, {ret});
  }

  // The shared routines one after another, the first called from the start
  // of the code segment.
  std::size_t size = 0;
  for (const auto& group : groups) {
    std::vector<std::uint16_t> relocated;
    size += sharedRoutine(b, group, 0, relocated).size();
  }
  std::uint16_t place = freeRun(b, size);
  const std::vector<std::uint8_t> start{call, static_cast<std::uint8_t>(place - 3), static_cast<std::uint8_t>((place - 3) >> 8), ret};
  b.instructions(0, start);
  for (const auto& group : groups) {
    if (group.empty()) continue;
    std::vector<std::uint16_t> relocated;
    const std::vector<std::uint8_t> bytes = sharedRoutine(b, group, place, relocated);
    b.instructions(place, bytes);
    for (const std::uint16_t word : relocated) b.relocation(word, 0x0010);
    place = static_cast<std::uint16_t>(place + bytes.size());
  }
}

}  // namespace lumen::test
