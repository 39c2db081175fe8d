#pragma once
// Reads the 16-bit x86 code of a table program one instruction at a time:
// its length, where it goes next, and where its operands lie, so that the
// offsets an instruction names (variables of the data segment, variables of
// the code segment, routines, segment values) can be told apart from plain
// constants. Nothing is executed; any byte sequence reads as something.
#include <cstdint>
#include <span>

namespace lumen {

// Where control goes after an instruction.
enum class X86Flow : std::uint8_t {
  next,          // the following instruction
  branch,        // a conditional near jump (or loop): target or the following one
  jump,          // an unconditional near jump to `target`
  call,          // a near call of `target`
  indirectJump,  // a near or far jump through a register or memory
  indirectCall,  // a near or far call through a register or memory
  farJump,       // a far jump to a segment:offset pointer
  farCall,       // a far call of a segment:offset pointer
  stop,          // return, interrupt return or halt
  invalid,       // no instruction of the processor
};

// The segment register a memory operand is read through.
enum class X86Segment : std::uint8_t { es, cs, ss, ds, fs, gs };

// A field of an instruction: its byte position within the instruction and its
// size in bytes (0 when absent).
struct X86Field {
  std::uint8_t at = 0;
  std::uint8_t size = 0;
  explicit operator bool() const { return size != 0; }
};

struct X86Instruction {
  std::uint16_t offset = 0;
  std::uint8_t length = 1;
  X86Flow flow = X86Flow::next;
  std::uint16_t target = 0;  // of a near jump, branch or call
  std::uint8_t opcode = 0;   // the primary opcode byte (after 0F for two-byte opcodes)
  bool twoByte = false;
  std::uint8_t reg = 0;      // the reg field of the ModRM byte
  bool hasModRm = false;
  bool memory = false;       // a memory operand (ModRM memory form or a direct-address move)
  bool addressOnly = false;  // LEA: the memory operand's address is the value
  X86Segment segment = X86Segment::ds;
  X86Field displacement;     // of the memory operand
  X86Field immediate;        // the last immediate operand
  X86Field relative;         // of a near jump, branch or call
  X86Field pointer;          // offset then segment of a far jump or call

  // A 16-bit immediate that the program loads or pushes as a value (mov
  // register or memory, push): where pointers into the data are written.
  bool loadsImmediateWord() const;
};

// Reads the instruction at `offset` of a 64 KB code segment given as `code`
// (bytes past its end read as zero; offsets wrap at 16 bits).
X86Instruction readInstruction(std::span<const std::uint8_t> code, std::uint16_t offset);

// The little-endian value of a field of the instruction at its offset.
std::uint32_t fieldValue(std::span<const std::uint8_t> code, const X86Instruction& instruction, X86Field field);

}  // namespace lumen
