/*
 * Decodes one instruction of a 16-bit x86 code segment into its length, its control flow and the
 * positions of its operand fields, without executing it. readInstruction makes a fresh Reader,
 * which takes prefixes, then a one-byte or 0F two-byte opcode, then the ModRM, displacement,
 * immediate, relative or pointer bytes that opcode takes. position_ counts bytes from the
 * instruction's offset, and fieldValue later reads those fields back from the same bytes.
 */
#include "engine/x86_reader.h"

#include <optional>

namespace lumen {

namespace {

// Bytes of the code segment by 16-bit offset; past the given bytes, zeros.
class CodeBytes {
 public:
  explicit CodeBytes(std::span<const std::uint8_t> code) : code_(code) {}
  // The offset is cut to 16 bits first, so an instruction running past FFFF continues at offset 0;
  // bytes beyond the span's size read as 0.
  std::uint8_t at(std::uint32_t offset) const {
    const std::uint16_t wrapped = static_cast<std::uint16_t>(offset);
    return wrapped < code_.size() ? code_[wrapped] : 0;
  }

 private:
  std::span<const std::uint8_t> code_;
};

// An instruction's bytes longer than this are no instruction of the processor.
constexpr unsigned maximumLength = 15;

class Reader {
 public:
  Reader(std::span<const std::uint8_t> code, std::uint16_t offset) : bytes_(code) { out_.offset = offset; }

  X86Instruction read() {
    readPrefixes();
    const std::uint8_t op = next();
    if (op == 0x0F) {
      out_.twoByte = true;
      out_.opcode = next();
      readTwoByte(out_.opcode);
    } else {
      out_.opcode = op;
      readOneByte(op);
    }
    // The check comes after decoding so that prefixes and operands all count; an over-long
    // instruction is reported invalid with length 1.
    if (position_ > maximumLength) invalid();
    out_.length = static_cast<std::uint8_t>(position_);
    return out_;
  }

 private:
  std::uint8_t next() { return bytes_.at(out_.offset + position_++); }
  std::uint8_t peek() const { return bytes_.at(out_.offset + position_); }

  // Everything read so far is dropped except the offset, and position_ becomes 1 so the reported
  // length is one byte.
  void invalid() {
    const std::uint16_t offset = out_.offset;
    out_ = X86Instruction{};
    out_.offset = offset;
    out_.flow = X86Flow::invalid;
    position_ = 1;
  }

  // At most 15 prefix bytes are taken, a later segment prefix replacing an earlier one, and lock
  // and repeat prefixes are not recorded. After 15 prefixes the next byte is read as the opcode: a
  // prefix there is marked invalid by readOneByte, and anything else exceeds 15 bytes.
  void readPrefixes() {
    for (unsigned count = 0; count < maximumLength; ++count) {
      switch (peek()) {
        case 0x26: segmentOverride_ = X86Segment::es; break;
        case 0x2E: segmentOverride_ = X86Segment::cs; break;
        case 0x36: segmentOverride_ = X86Segment::ss; break;
        case 0x3E: segmentOverride_ = X86Segment::ds; break;
        case 0x64: segmentOverride_ = X86Segment::fs; break;
        case 0x65: segmentOverride_ = X86Segment::gs; break;
        case 0x66: wideOperand_ = true; break;
        case 0x67: wideAddress_ = true; break;
        case 0xF0:
        case 0xF2:
        case 0xF3: break;
        default: return;
      }
      ++position_;
    }
  }

  std::uint8_t wordSize() const { return wideOperand_ ? 4 : 2; }

  // The field's start is recorded relative to the instruction and its bytes are skipped, so fields
  // lie in the order these calls are made.
  void field(X86Field& f, std::uint8_t size) {
    f.at = static_cast<std::uint8_t>(position_);
    f.size = size;
    position_ += size;
  }

  void immediate(std::uint8_t size) { field(out_.immediate, size); }

  // The relative field ends its instruction, so position_ after it is the length and the target
  // counts from the next instruction. An 8-bit displacement is sign-extended; wider ones wrap
  // through the 16-bit cast. Example: EB FE at offset 0100 gives displacement -2, position 2,
  // target 0100.
  void relative(std::uint8_t size, X86Flow flow) {
    field(out_.relative, size);
    std::uint32_t value = 0;
    for (std::uint8_t i = 0; i < size; ++i) value |= std::uint32_t{bytes_.at(out_.offset + out_.relative.at + i)} << (8 * i);
    std::int32_t displacement = size == 1 ? static_cast<std::int8_t>(value) : static_cast<std::int32_t>(value);
    out_.target = static_cast<std::uint16_t>(out_.offset + position_ + static_cast<std::uint32_t>(displacement));
    out_.flow = flow;
  }

  void pointer() {
    out_.pointer.at = static_cast<std::uint8_t>(position_);
    out_.pointer.size = static_cast<std::uint8_t>(wordSize() + 2);
    position_ += out_.pointer.size;
  }

  void memoryOperand(X86Segment defaultSegment) {
    out_.memory = true;
    out_.segment = segmentOverride_.value_or(defaultSegment);
  }

  // The ModRM byte and what follows it up to the immediate.
  void modRm() {
    const std::uint8_t m = next();
    out_.hasModRm = true;
    out_.reg = (m >> 3) & 7;
    const std::uint8_t mod = m >> 6;
    const std::uint8_t rm = m & 7;
    if (mod == 3) return;
    // With 32-bit addressing, rm 4 brings a SIB byte; a base of 5 with mod 0, in the SIB byte or
    // as rm 5, means no base and a 4-byte displacement, marked by base 0xFF. Bases 4 and 5 default
    // to SS.
    if (wideAddress_) {
      X86Segment segment = X86Segment::ds;
      std::uint8_t base = rm;
      if (rm == 4) {
        base = next() & 7;  // the SIB byte
        if (base == 5 && mod == 0) base = 0xFF;
      } else if (rm == 5 && mod == 0) {
        base = 0xFF;
      }
      if (base == 4 || base == 5) segment = X86Segment::ss;
      memoryOperand(segment);
      if (mod == 1) field(out_.displacement, 1);
      else if (mod == 2 || base == 0xFF) field(out_.displacement, 4);
      return;
    }
    // With 16-bit addressing, mod 0 with rm 6 is a bare 2-byte address; the forms through BP (rm 2
    // and 3, and rm 6 otherwise) default to SS.
    const bool direct = mod == 0 && rm == 6;
    const bool viaBp = !direct && (rm == 2 || rm == 3 || rm == 6);
    memoryOperand(viaBp ? X86Segment::ss : X86Segment::ds);
    if (mod == 1) field(out_.displacement, 1);
    else if (mod == 2 || direct) field(out_.displacement, 2);
  }

  void readOneByte(std::uint8_t op) {
    // Low bits 0 to 3 take a ModRM byte, 4 takes AL and an 8-bit immediate, and 5 takes the
    // accumulator and a word; low bits 6 and 7 fall through to the cases below.
    if (op < 0x40 && (op & 7) < 6) {  // the eight arithmetic groups
      switch (op & 7) {
        case 4: immediate(1); break;
        case 5: immediate(wordSize()); break;
        default: modRm(); break;
      }
      return;
    }
    if (op >= 0x70 && op <= 0x7F) return relative(1, X86Flow::branch);
    if (op >= 0xB0 && op <= 0xB7) return immediate(1);
    if (op >= 0xB8 && op <= 0xBF) return immediate(wordSize());
    if (op >= 0xD8 && op <= 0xDF) return modRm();  // coprocessor
    switch (op) {
      case 0x62: case 0x63: case 0x84: case 0x85: case 0x86: case 0x87: case 0x88: case 0x89: case 0x8A:
      case 0x8B: case 0x8C: case 0x8E: case 0x8F: case 0xC4: case 0xC5: case 0xD0: case 0xD1: case 0xD2:
      case 0xD3: case 0xFE:
        return modRm();
      // LEA's memory operand is never read; its address itself is the result.
      case 0x8D:
        modRm();
        out_.addressOnly = true;
        return;
      case 0x68: return immediate(wordSize());
      case 0x6A: case 0xA8: case 0xCD: case 0xD4: case 0xD5: case 0xE4: case 0xE5: case 0xE6: case 0xE7:
        return immediate(1);
      case 0x69: case 0x81: case 0xC7:
        modRm();
        return immediate(wordSize());
      case 0x6B: case 0x80: case 0x82: case 0x83: case 0xC0: case 0xC1: case 0xC6:
        modRm();
        return immediate(1);
      case 0xA0: case 0xA1: case 0xA2: case 0xA3:  // moves with a direct address
        memoryOperand(X86Segment::ds);
        return field(out_.displacement, wideAddress_ ? 4 : 2);
      case 0xA9: return immediate(wordSize());
      case 0x9A:
        pointer();
        out_.flow = X86Flow::farCall;
        return;
      case 0xEA:
        pointer();
        out_.flow = X86Flow::farJump;
        return;
      case 0xC2: case 0xCA:
        immediate(2);
        out_.flow = X86Flow::stop;
        return;
      case 0xC3: case 0xCB: case 0xCF: case 0xF4:
        out_.flow = X86Flow::stop;
        return;
      // For ENTER, the 2-byte frame size is kept as the immediate, and the 1-byte nesting level
      // after it is skipped unrecorded.
      case 0xC8:
        immediate(2);
        position_ += 1;
        return;
      case 0xE0: case 0xE1: case 0xE2: case 0xE3: return relative(1, X86Flow::branch);
      case 0xE8: return relative(wordSize(), X86Flow::call);
      case 0xE9: return relative(wordSize(), X86Flow::jump);
      case 0xEB: return relative(1, X86Flow::jump);
      // Only reg 0 and 1 (TEST) of this group carry an immediate.
      case 0xF6: case 0xF7:
        modRm();
        if (out_.reg < 2) immediate(op == 0xF6 ? 1 : wordSize());
        return;
      // Of this group, reg 2 and 3 are indirect calls, 4 and 5 are indirect jumps, and 7 is
      // undefined.
      case 0xFF:
        modRm();
        if (out_.reg == 2 || out_.reg == 3) out_.flow = X86Flow::indirectCall;
        if (out_.reg == 4 || out_.reg == 5) out_.flow = X86Flow::indirectJump;
        if (out_.reg == 7) invalid();
        return;
      case 0x26: case 0x2E: case 0x36: case 0x3E: case 0x64: case 0x65: case 0x66: case 0x67:
      case 0xF0: case 0xF2: case 0xF3:
        return invalid();  // a prefix after the limit of prefixes
      default:
        return;  // one-byte instructions without operands
    }
  }

  // Unlike the one-byte table, a two-byte opcode not listed here is invalid rather than read as
  // having no operands.
  void readTwoByte(std::uint8_t op) {
    if (op >= 0x80 && op <= 0x8F) return relative(wordSize(), X86Flow::branch);
    if (op >= 0x90 && op <= 0x9F) return modRm();
    if (op >= 0xC8 && op <= 0xCF) return;  // bswap
    switch (op) {
      case 0x00: case 0x01: case 0x02: case 0x03: case 0x20: case 0x21: case 0x22: case 0x23: case 0xA3:
      case 0xA5: case 0xAB: case 0xAD: case 0xAF: case 0xB0: case 0xB1: case 0xB2: case 0xB3: case 0xB4:
      case 0xB5: case 0xB6: case 0xB7: case 0xBB: case 0xBC: case 0xBD: case 0xBE: case 0xBF: case 0xC0:
      case 0xC1:
        return modRm();
      case 0xA4: case 0xAC: case 0xBA:
        modRm();
        return immediate(1);
      case 0x06: case 0x08: case 0x09: case 0x0B: case 0x31: case 0xA0: case 0xA1: case 0xA2: case 0xA8:
      case 0xA9:
        return;
      default:
        return invalid();
    }
  }

  CodeBytes bytes_;
  X86Instruction out_;
  unsigned position_ = 0;
  std::optional<X86Segment> segmentOverride_;
  bool wideOperand_ = false;
  bool wideAddress_ = false;
};

}  // namespace

// Two-byte opcodes are excluded because their numbers mean other instructions. Example: B8 34 12
// has its immediate at 1 with size 2, so it counts, while 6A with its 1-byte immediate does not.
bool X86Instruction::loadsImmediateWord() const {
  if (immediate.size < 2 || twoByte) return false;
  return (opcode >= 0xB8 && opcode <= 0xBF) || opcode == 0xC7 || opcode == 0x68;
}

X86Instruction readInstruction(std::span<const std::uint8_t> code, std::uint16_t offset) {
  return Reader(code, offset).read();
}

// An absent field (size 0) gives 0, and at most 4 bytes are read, wrapping as in the reader.
// Example: the immediate of B8 34 12 gives 1234 hex.
std::uint32_t fieldValue(std::span<const std::uint8_t> code, const X86Instruction& instruction, X86Field field) {
  const CodeBytes bytes(code);
  std::uint32_t value = 0;
  for (std::uint8_t i = 0; i < field.size && i < 4; ++i) {
    value |= std::uint32_t{bytes.at(std::uint32_t{instruction.offset} + field.at + i)} << (8 * i);
  }
  return value;
}

}  // namespace lumen
