/*
 * Turns the argument list into Options, with the helpers that start-up leans on: integer reading
 * that cannot overflow, the window scale that fits a display, and the cache folder for the demo.
 * parseCommandLine walks the arguments once and stops early with an exit code for help, version or
 * a bad argument; main prints the usage or the version from that result.
 */
#include "app/options.h"

#include <algorithm>
#include <cstdlib>
#include <limits>

#include "base/files.h"
#include "base/log.h"
#include "render/screen_modes.h"

namespace lumen {

const std::string_view usageText =
    "Tiltmania Remastered\n"
    "  --data <dir>     folder with the original game files (INTRO.PRG, TABLE1.PRG, ...)\n"
    "  --table <1-4>    open a table directly instead of the menu\n"
    "  --fullscreen     start in fullscreen\n"
    "  --skip-intro     go straight to the table chooser\n"
    "  --square-pixels  do not stretch the picture to the original 4:3 shape\n"
    "  --smooth         soften pixel edges, which steadies the picture while scrolling\n"
    "  --crt            CRT look: scanlines, shadow mask, glow (F9 switches it); remembered\n"
    "  --no-crt         the original crisp pixels\n"
    "  --hd, --no-hd    high-resolution pictures in the intro and menu, or the originals (F10); remembered\n"
    "  --trail, --no-trail  the fading ghosts behind the ball (F8 while paused); remembered\n"
    "  --hd-dir <dir>   HD pictures to use instead of the ones fetched from the server (assets/hd, say)\n"
    "  --res <mode>     screen mode: normal (320x240), high (320x350), full (whole table) or tall\n"
    "                   (whole table with square pixels, for a screen turned on its side)\n"
    "  --scale <n>      window scale factor (default 3)\n"
    "  --screenshot <f> render a frame to a PNG file and quit\n"
    "  --screenshot-frame <n>  which frame to capture (default 30)\n"
    "  --stats          log how long each frame takes\n"
    "  <file.RPL> ...   play recordings one after another, then stay on the last one's table\n"
    "                   (also by dropping one on the program or its window)\n"
    "  --video <dir>    film the recordings instead: a silent clip of each into <dir>, by ffmpeg\n"
    "  --video-from <s>, --video-seconds <n>  which part of each (default from 12 s, for 9 s)\n"
    "  --verbose        debug logging";

// Each step clamps to the 32-bit maximum before the next digit, so the 64-bit value never passes
// 2147483647 × 10 + 9: "12x" reads 12, "-3" reads 0, and "99999999999" reads 2147483647.
std::int32_t leadingInteger(std::string_view text) {
  std::int64_t value = 0;
  for (std::size_t i = 0; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
    value = std::min<std::int64_t>(value * 10 + (text[i] - '0'), std::numeric_limits<std::int32_t>::max());
  }
  return static_cast<std::int32_t>(value);
}

std::int32_t fittingScale(std::int32_t requested, std::int32_t usableWidth, std::int32_t usableHeight) {
  // The largest whole scale on each axis, taking the smaller: a usable 1920 by 1080 area gives
  // min(6, 4) = 4, so a request of 5 becomes 4 and 3 stays 3; an area under 320 by 240 gives 0,
  // which the floor of 1 raises.
  const std::int32_t largest = std::min(usableWidth / windowWidth, usableHeight / windowHeight);
  return std::max(1, std::min(requested, largest));
}

std::filesystem::path demoCacheFolder() {
  // Only an absolute cache folder counts, as the XDG rules say.
  auto absoluteFrom = [](const char* name) -> std::filesystem::path {
    const char* value = std::getenv(name);
    // An unset or empty variable counts as absent, and so does a relative path, which lets a
    // relative XDG_CACHE_HOME fall through to $HOME/.cache.
    if (!value || !*value) return {};
    std::filesystem::path path = pathFromText(value);
    return path.is_absolute() ? path : std::filesystem::path();
  };
  std::filesystem::path cache = absoluteFrom("XDG_CACHE_HOME");
  if (cache.empty()) {
    const std::filesystem::path home = absoluteFrom("HOME");
    if (!home.empty()) cache = home / ".cache";
  }
  return cache.empty() ? cache : cache / "tiltmania-lumen" / "demo";
}

ParsedCommandLine parseCommandLine(std::span<const std::string> arguments) {
  ParsedCommandLine parsed;
  Options& o = parsed.options;
  for (std::size_t i = 0; i < arguments.size(); ++i) {
    const std::string& a = arguments[i];
    // An option that takes an argument but stands last takes the empty string.
    auto value = [&]() -> std::string {
      // Advances the loop index past the value it takes, so that value is never read again as an
      // option of its own.
      if (i + 1 < arguments.size()) return arguments[++i];
      return std::string();
    };
    // A later argument overrides an earlier one of the same option; numbers go through
    // leadingInteger and are then floored, so "--scale 0" and "--scale x" both give 1, and a
    // missing --table value gives 0.
    if (a == "--data") o.dataDir = pathFromText(value());
    else if (a == "--table") o.table = leadingInteger(value());
    else if (a == "--fullscreen") o.fullscreen = true;
    else if (a == "--skip-intro") o.skipIntro = true;
    else if (a == "--square-pixels") o.squarePixels = true;
    else if (a == "--smooth") o.smooth = true;
    else if (a == "--crt") o.crt = true;
    else if (a == "--no-crt") o.crt = false;
    else if (a == "--hd") o.hd = true;
    else if (a == "--no-hd") o.hd = false;
    else if (a == "--trail") o.trail = true;
    else if (a == "--no-trail") o.trail = false;
    else if (a == "--hd-dir") o.hdDir = pathFromText(value());
    else if (a == "--res") o.screenMode = screenModeWord(value());
    else if (a == "--scale") o.scale = std::max(1, leadingInteger(value()));
    else if (a == "--stats") o.stats = true;
    else if (a == "--screenshot") o.screenshot = pathFromText(value());
    else if (a == "--screenshot-frame") o.screenshotFrame = std::max(1, leadingInteger(value()));
    else if (a == "--video") o.video = pathFromText(value());
    else if (a == "--video-from") o.videoFrom = std::max(0, leadingInteger(value()));
    else if (a == "--video-seconds") o.videoSeconds = std::max(1, leadingInteger(value()));
    else if (a == "--verbose") setLogThreshold(LogLevel::debug);
    else if (a == "--demo") o.demo = true;
    else if (a == "--version") {
      // Version and help stop the walk at once, so the arguments after them are never checked; an
      // earlier --verbose has already taken effect.
      parsed.exitCode = 0;
      parsed.versionAsked = true;
      return parsed;
    }
    else if (a == "--help" || a == "-h") {
      parsed.exitCode = 0;
      return parsed;
    } else if (a.compare(0, 4, "-psn") == 0) {
      // A process serial number that some launchers add.
    } else if (!a.empty() && a[0] == '-') {
      // Any other word starting with a dash, a misspelt option included, ends parsing with code 2,
      // which main answers with the usage.
      parsed.exitCode = 2;
      return parsed;
    } else {
      std::error_code error;
      std::filesystem::path recording = pathFromText(a);
      // A bare argument must name an existing regular file; a missing file or a folder gives code
      // 2, and the error code keeps filesystem failures from throwing.
      if (!std::filesystem::is_regular_file(recording, error)) {
        parsed.exitCode = 2;
        return parsed;
      }
      o.recordings.push_back(std::move(recording));
    }
  }
  return parsed;
}

}  // namespace lumen
