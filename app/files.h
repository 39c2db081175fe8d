#pragma once
// Whole-file reading, the atomic replace of small per-user files, and the
// one-character switch files ("1" or "0") that remember the player's choices.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace lumen {

using Bytes = std::vector<std::uint8_t>;

// A path as UTF-8 text, for log lines and messages.
std::string pathText(const std::filesystem::path& path);

// The whole file in binary, or nothing when it cannot be opened or read.
std::optional<Bytes> readFile(const std::filesystem::path& path);

// Writes PATH.tmp, then renames it over PATH. On any failure the old file is
// left as it was, no ".tmp" file remains, and the result is false.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes);

// The first character of a switch file, or nothing when it cannot be read or is empty.
std::optional<char> readSwitchFile(const std::filesystem::path& path);

// Writes "1" or "0" atomically.
bool writeSwitchFile(const std::filesystem::path& path, bool on);

}  // namespace lumen
