#pragma once
// The demo game folder: the eleven files the game reads, each a valid file
// of its kind made by the project's own builders, so that the game can be
// started and the tools tried without the 1994 release.
#include <cstdint>
#include <filesystem>
#include <string_view>
#include <vector>

namespace lumen::test {

// TABLEn.PRG for table 1 to 4.
std::vector<std::uint8_t> demoTable(int table);

// The bytes of one of the eleven files, by the name the game looks for
// (INTRO.PRG, TABLE1.PRG, ..., MOD2.MOD); throws std::invalid_argument for
// another name.
std::vector<std::uint8_t> demoFile(std::string_view name);

// Writes the eleven files into `folder` (made if needed), replacing what is
// there; the same bytes every time. Throws std::runtime_error naming the
// file that could not be written.
void writeDemoFolder(const std::filesystem::path& folder);

}  // namespace lumen::test
