#pragma once
// The command line, read into one record that the App keeps unchanged.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

struct Options {
  std::optional<std::filesystem::path> dataDir;
  std::int32_t table = 0;
  bool fullscreen = false;
  bool skipIntro = false;
  bool squarePixels = false;
  bool smooth = false;
  std::optional<std::uint8_t> screenMode;  // 0 normal, 1 high, 2 full, 3 tall
  std::optional<bool> crt;
  std::optional<bool> hd;
  std::optional<bool> trail;
  std::optional<std::filesystem::path> hdDir;
  std::int32_t scale = 3;
  bool stats = false;
  std::optional<std::filesystem::path> screenshot;
  std::vector<std::filesystem::path> recordings;
  std::optional<std::filesystem::path> video;
  std::int32_t videoFrom = 12;
  std::int32_t videoSeconds = 9;
  std::int32_t screenshotFrame = 30;
  // Play the demo game folder, written first into the per-user cache.
  bool demo = false;
};

extern const std::string_view usageText;

// What the command line asks for: run with the options, or stop with an exit
// code after the usage was printed.
struct ParsedCommandLine {
  Options options;
  std::optional<int> exitCode;  // set: print the usage and end with this code
  bool versionAsked = false;     // with exit code 0: print the version instead
};

// Reads the arguments after the program's name. `--verbose` lowers the log
// threshold at once.
ParsedCommandLine parseCommandLine(std::span<const std::string> arguments);

// Leading decimal digits, or 0 when there are none (a sign is not a digit);
// values beyond the 32-bit range read as its largest.
std::int32_t leadingInteger(std::string_view text);

// Where --demo writes the demo game folder: "tiltmania-lumen/demo" in the
// user's cache folder ($XDG_CACHE_HOME, else $HOME/.cache); empty when the
// environment names neither (the per-user folder serves then).
std::filesystem::path demoCacheFolder();

// The window is 320 by 240 pixels times the scale.
inline constexpr std::int32_t windowWidth = 320;
inline constexpr std::int32_t windowHeight = 240;

// The scale asked for, lowered to the largest whose window fits in the
// display's usable area, and at least 1.
std::int32_t fittingScale(std::int32_t requested, std::int32_t usableWidth, std::int32_t usableHeight);

}  // namespace lumen
