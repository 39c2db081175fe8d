/*
 * Tests readInstruction on 16-bit x86 code. For each form it checks the length, the flow kind,
 * where the displacement and immediate fields lie and how wide they are, and which segment a
 * memory operand uses. It also checks that jump targets and field reads wrap within 64 KB, that
 * bytes past a short buffer read as zero, and that a linear sweep over assembled code starts each
 * instruction where ndisasm does.
 */
#include "engine/x86_reader.h"

#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "support/test_support.h"
#include "synthetic_tables.h"

namespace lumen {
namespace {

// An X86Field is given as {at, size}: its byte position from the instruction's start and its
// width. {} expects the value of a default-built field. segment defaults to ds.
struct Case {
  const char* name;
  std::vector<std::uint8_t> bytes;
  std::uint8_t length;
  X86Flow flow;
  X86Field displacement;
  X86Field immediate;
  X86Segment segment = X86Segment::ds;
};

TEST(X86ReaderTest, LengthsFlowAndOperandsOfEachForm) {
  using F = X86Flow;
  // Prefixes move fields: in "mov ax,[es:bp+1234]", 0x26 puts the displacement at byte 3 and
  // replaces bp's ss default with es. 0x66 widens the immediate to 4 bytes. 0x67 switches to
  // 32-bit addressing, with an SIB byte for [esp] and a 4-byte displacement. Each invalid form is
  // given length 1.
  const std::vector<Case> cases = {
      {"mov ax,[1234]", {0xA1, 0x34, 0x12}, 3, F::next, {1, 2}, {}},
      {"mov ax,[cs:1234]", {0x2E, 0xA1, 0x34, 0x12}, 4, F::next, {2, 2}, {}, X86Segment::cs},
      {"mov ax,[bp+4]", {0x8B, 0x46, 0x04}, 3, F::next, {2, 1}, {}, X86Segment::ss},
      {"mov ax,[bx+1234]", {0x8B, 0x87, 0x34, 0x12}, 4, F::next, {2, 2}, {}},
      {"mov ax,[bp+1234]", {0x8B, 0x86, 0x34, 0x12}, 4, F::next, {2, 2}, {}, X86Segment::ss},
      {"mov ax,[es:bp+1234]", {0x26, 0x8B, 0x86, 0x34, 0x12}, 5, F::next, {3, 2}, {}, X86Segment::es},
      {"mov word [3300],5678", {0xC7, 0x06, 0x00, 0x33, 0x78, 0x56}, 6, F::next, {2, 2}, {4, 2}},
      {"mov eax,04030201", {0x66, 0xB8, 1, 2, 3, 4}, 6, F::next, {}, {2, 4}},
      {"add word [bx],7", {0x83, 0x07, 0x07}, 3, F::next, {}, {2, 1}},
      {"mov ax,[esp]", {0x67, 0x8B, 0x04, 0x24}, 4, F::next, {}, {}, X86Segment::ss},
      {"mov ax,[12345678]", {0x67, 0x8B, 0x05, 0x78, 0x56, 0x34, 0x12}, 7, F::next, {3, 4}, {}},
      {"call +10", {0xE8, 0x10, 0x00}, 3, F::call, {}, {}},
      {"jz near", {0x0F, 0x84, 0x00, 0x01}, 4, F::branch, {}, {}},
      {"loop", {0xE2, 0xFE}, 2, F::branch, {}, {}},
      {"call 0101:0003", {0x9A, 0x03, 0x00, 0x01, 0x01}, 5, F::farCall, {}, {}},
      {"enter 16,0", {0xC8, 0x10, 0x00, 0x00}, 4, F::next, {}, {1, 2}},
      {"test byte [1234],1", {0xF6, 0x06, 0x34, 0x12, 0x01}, 5, F::next, {2, 2}, {4, 1}},
      {"neg al", {0xF6, 0xD8}, 2, F::next, {}, {}},
      {"call [1234]", {0xFF, 0x16, 0x34, 0x12}, 4, F::indirectCall, {2, 2}, {}},
      {"jmp [cs:bx+1234]", {0x2E, 0xFF, 0xA7, 0x34, 0x12}, 5, F::indirectJump, {3, 2}, {}, X86Segment::cs},
      {"jmp far [bx]", {0xFF, 0x2F}, 2, F::indirectJump, {}, {}},
      {"ret", {0xC3}, 1, F::stop, {}, {}},
      {"ret 4", {0xC2, 0x04, 0x00}, 3, F::stop, {}, {1, 2}},
      {"iret", {0xCF}, 1, F::stop, {}, {}},
      {"rep movsb", {0xF3, 0xA4}, 2, F::next, {}, {}},
      {"movzx ax,byte [1234]", {0x0F, 0xB6, 0x06, 0x34, 0x12}, 5, F::next, {3, 2}, {}},
      {"shld ax,bx,4", {0x0F, 0xA4, 0xD8, 0x04}, 4, F::next, {}, {3, 1}},
      {"fld qword [1234]", {0xDD, 0x06, 0x34, 0x12}, 4, F::next, {2, 2}, {}},
      {"ff /7", {0xFF, 0xFF}, 1, F::invalid, {}, {}},
      {"0f ff", {0x0F, 0xFF}, 1, F::invalid, {}, {}},
      {"16 prefixes", std::vector<std::uint8_t>(16, 0x66), 1, F::invalid, {}, {}},
  };
  for (const Case& c : cases) {
    const X86Instruction ins = readInstruction(c.bytes, 0);
    EXPECT_EQ(ins.length, c.length) << c.name;
    EXPECT_EQ(ins.flow, c.flow) << c.name;
    EXPECT_EQ(ins.displacement.at, c.displacement.at) << c.name;
    EXPECT_EQ(ins.displacement.size, c.displacement.size) << c.name;
    EXPECT_EQ(ins.immediate.at, c.immediate.at) << c.name;
    EXPECT_EQ(ins.immediate.size, c.immediate.size) << c.name;
    // The segment is compared only when the reader reports a memory operand, so register-only
    // cases leave it unchecked.
    if (ins.memory) {
      EXPECT_EQ(ins.segment, c.segment) << c.name;
    }
  }
}

TEST(X86ReaderTest, TargetsAndFieldsWrapInTheSegment) {
  std::vector<std::uint8_t> code(0x10000, 0x90);
  code[0x0100] = 0xE8;  // call -0x0200 from 0x0103: 0xFF03
  code[0x0101] = 0x00;
  code[0x0102] = 0xFE;
  // The next instruction is at 0x0103, and 0x0103 + 0xFE00 = 0x10F03, which is kept to 16 bits.
  EXPECT_EQ(readInstruction(code, 0x0100).target, 0xFF03);
  code[0xFFFF] = 0xE9;  // jmp +0x0010 whose operand lies at 0x0000
  code[0x0000] = 0x10;
  code[0x0001] = 0x00;
  const X86Instruction jump = readInstruction(code, 0xFFFF);
  EXPECT_EQ(jump.length, 3);
  // The instruction ends at 0xFFFF + 3, which wraps to 0x0002, and 0x0002 + 0x10 = 0x0012.
  EXPECT_EQ(jump.target, 0x0012);
  EXPECT_EQ(fieldValue(code, jump, jump.relative), 0x0010u);
  // Bytes past a short code segment read as zeros.
  const std::vector<std::uint8_t> shortCode{0xB8, 0x34};
  const X86Instruction mov = readInstruction(shortCode, 0);
  // Opcode 0xB8 takes a 2-byte immediate, so the length is 3 even though only 2 bytes exist. The
  // missing high byte reads as 0.
  EXPECT_EQ(mov.length, 3);
  EXPECT_EQ(fieldValue(shortCode, mov, mov.immediate), 0x0034u);
  EXPECT_TRUE(mov.loadsImmediateWord());
}

// ndisasm, nasm's own disassembler, reads the test programs' code in one
// sweep: every instruction must begin where it says.
TEST(X86ReaderTest, ReadsTheTestProgramsAsNdisasmDoes) {
  // Layout 1 with 40 generated routines added.
  const test::SyntheticTable table = test::syntheticTable(1, 40);
  test::TempDir dir;
  test::writeBytes(dir / "code.bin", table.codeBytes);
  std::string listing;
  ASSERT_EQ(test::runCommand("ndisasm -b16 " + test::shellQuote((dir / "code.bin").string()), &listing), 0);
  std::vector<std::uint32_t> theirs;
  std::istringstream lines(listing);
  std::string line;
  while (std::getline(lines, line)) {
    // Instruction lines start with an 8-digit hex offset. Lines starting with a space or '-' are
    // not taken as instruction starts.
    if (!line.empty() && line[0] != ' ' && line[0] != '-') theirs.push_back(static_cast<std::uint32_t>(std::stoul(line.substr(0, 8), nullptr, 16)));
  }
  std::vector<std::uint32_t> ours;
  // The sweep adds each length to the position, so every length must be at least 1. Invalid forms
  // report 1, which keeps the loop moving.
  for (std::uint32_t at = 0; at < table.codeBytes.size(); at += readInstruction(table.codeBytes, static_cast<std::uint16_t>(at)).length) {
    ours.push_back(at);
  }
  // Requiring over 200 instruction starts keeps the comparison from passing on a nearly empty
  // listing.
  ASSERT_GT(ours.size(), 200u);
  EXPECT_EQ(ours, theirs);
}

}  // namespace
}  // namespace lumen
