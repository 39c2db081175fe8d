#pragma once
// The project's own prompt letters, `font.png`: the digits, A to Z and
// . : - > ? drawn as 5 by 7 dots, each dot 3 pixels wide and 2 high, in
// 18 by 14 cells. The installed letters are warm with a shadow; the demo
// picture set's are cool with a light rim, so the two are told apart at a
// glance.
#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumen::test {

enum class PromptFontStyle { installed, demo };

inline constexpr std::int32_t promptFontWidth = 640;
inline constexpr std::int32_t promptFontHeight = 42;

// promptFontWidth x promptFontHeight RGB pixels, top row first; at most 16
// colours, the background (16, 16, 24) first.
std::vector<std::uint8_t> promptFontPixels(PromptFontStyle style);

// Writes the letters as a PNG (the parent folders made if needed); throws
// std::runtime_error naming the file when it cannot be written.
void writePromptFont(const std::filesystem::path& path, PromptFontStyle style);

}  // namespace lumen::test
