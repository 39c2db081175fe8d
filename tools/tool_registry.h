#pragma once
// The commands of tiltmania-tool. Each command lives in its own file
// tools/NAME_command.cpp and registers itself with a static ToolCommand.
#include <charconv>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace lumen {

struct GameResult;

// Runs with the arguments after the command's name; returns the exit code.
using ToolFunction = int (*)(std::span<const std::string> arguments);

struct ToolCommand {
  ToolCommand(std::string_view name, std::string_view usage, ToolFunction run);
};

struct ToolEntry {
  std::string_view name;
  std::string_view usage;
  ToolFunction run;
};

std::span<const ToolEntry> toolCommands();

// Runs a command; with "--help" or "-h" among the arguments its usage is
// printed instead and the result is 0.
int runToolCommand(const ToolEntry& command, std::span<const std::string> arguments);

// Bytes as a JSON string for a command's output, each byte the character of
// that code: printable ASCII as it is, the rest escaped.
std::string jsonString(std::span<const std::uint8_t> bytes);

// The whole of `text` as a decimal number of `value`'s type; false when it
// is not one or does not fit.
template <typename Number>
bool readNumber(const std::string& text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  return error == std::errc() && end == text.data() + text.size();
}

// A recorded game's result as a JSON object (scores as digit strings).
std::string gameResultJson(const GameResult& game);

}  // namespace lumen
