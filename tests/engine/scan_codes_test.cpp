/*
 * Checks the press bytes ScanCodes gives for each key code, and that each release uses the same
 * bytes with bit 7 set on the last one.
 */
#include "engine/scan_codes.h"

#include <gtest/gtest.h>

#include <vector>

namespace lumen {
namespace {

TEST(KeyCodes, ScanCodesTheTableKernelReceives) {
  using Bytes = std::vector<std::uint8_t>;
  // Codes 0, 56 and -1 give no bytes. Codes 14 and 22 both give 0x3B, and 21 and 29 both give
  // 0x42, so different codes can share bytes.
  const std::pair<int, Bytes> presses[] = {
      {1, {0x2A}},        {2, {0x36}},        {3, {0x1D}},  {4, {0xE0, 0x1D}}, {5, {0x38}},  {6, {0xE0, 0x38}},
      {7, {0x39}},        {8, {0xE0, 0x50}},  {9, {0xE0, 0x48}}, {10, {0xE0, 0x4B}}, {11, {0xE0, 0x4D}},
      {12, {0x1C}},       {13, {0x01}},       {14, {0x3B}}, {21, {0x42}},      {22, {0x3B}},  {29, {0x42}},
      {30, {0x1E}},       {31, {0x30}},       {45, {0x19}}, {42, {0x32}},      {54, {0x15}},  {55, {0x2C}},
      {0, {}},            {56, {}},           {-1, {}},
  };
  for (const auto& [code, make] : presses) {
    const ScanCodes down(code, true);
    EXPECT_EQ(Bytes(down.bytes().begin(), down.bytes().end()), make) << code;
    // A release is the same bytes with bit 7 set on the last.
    Bytes brk = make;
    // For example {0xE0, 0x1D} is released as {0xE0, 0x9D}. An empty press stays empty on release.
    if (!brk.empty()) brk.back() |= 0x80;
    const ScanCodes up(code, false);
    EXPECT_EQ(Bytes(up.bytes().begin(), up.bytes().end()), brk) << code;
  }
}

}  // namespace
}  // namespace lumen
