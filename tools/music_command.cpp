// tiltmania-tool music: plays a module through the game's own player, from
// its start as the intro plays its music, into a 16-bit stereo WAV file, so
// that owners can listen to the game's music outside the game.
#include <algorithm>
#include <bitset>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "audio/music_driver.h"
#include "base/bytes.h"
#include "base/files.h"
#include "tools/tool_registry.h"

namespace lumen {

namespace {

constexpr const char* usage = "usage: tiltmania-tool music MODULE OUT.wav [--seconds N] [--rate R]  (OUT.wav - for standard output)";
constexpr double defaultSeconds = 180;
constexpr double longestSeconds = 3600;
constexpr std::int32_t defaultRate = 48000;
constexpr std::int32_t lowestRate = 8000;
constexpr std::int32_t highestRate = 192000;

// Watches the song positions the player enters; the song has ended when it
// enters one it has played before (its last pattern ran out or jumped back).
class SongEndWatch : public Conductor {
 public:
  SongEndWatch() { entered.set(0); }
  int nextPosition(int position) override { return enter(position); }
  int positionJump(int target) override { return enter(target); }
  bool repeating() const { return repeated; }

 private:
  int enter(int position) {
    const auto slot = static_cast<std::size_t>(position & 0x7F);
    if (entered.test(slot)) repeated = true;
    entered.set(slot);
    return position;
  }
  std::bitset<128> entered;
  bool repeated = false;
};

std::optional<double> parseNumber(const std::string& text) {
  double value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || !std::isfinite(value)) return std::nullopt;
  return value;
}

struct MusicArguments {
  std::string module;
  std::string output;
  double seconds = defaultSeconds;
  std::int32_t rate = defaultRate;
};

// Null (after a message) when the arguments are not usable.
std::optional<MusicArguments> parseArguments(std::span<const std::string> args) {
  MusicArguments parsed;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg == "--seconds") {
      const auto value = i + 1 < args.size() ? parseNumber(args[++i]) : std::nullopt;
      if (!value || *value <= 0 || *value > longestSeconds) {
        std::fprintf(stderr, "tiltmania-tool music: --seconds takes a number above 0 and up to %g\n", longestSeconds);
        return std::nullopt;
      }
      parsed.seconds = *value;
    } else if (arg == "--rate") {
      const auto value = i + 1 < args.size() ? parseNumber(args[++i]) : std::nullopt;
      if (!value || *value != std::floor(*value) || *value < lowestRate || *value > highestRate) {
        std::fprintf(stderr, "tiltmania-tool music: --rate takes a whole number from %d to %d\n", lowestRate,
                     highestRate);
        return std::nullopt;
      }
      parsed.rate = static_cast<std::int32_t>(*value);
    } else if (arg.starts_with("--")) {
      std::fprintf(stderr, "tiltmania-tool music: unknown option %s\n", arg.c_str());
      return std::nullopt;
    } else {
      names.push_back(arg);
    }
  }
  if (names.size() != 2) {
    std::fprintf(stderr, "%s\n", usage);
    return std::nullopt;
  }
  parsed.module = names[0];
  parsed.output = names[1];
  return parsed;
}

// The 44-byte header of a 16-bit stereo WAV file before `dataBytes` of samples.
void putWaveHeader(std::uint8_t* p, std::int32_t rate, std::uint32_t dataBytes) {
  std::copy_n("RIFF", 4, p);
  putLe32(p + 4, 36 + dataBytes);
  std::copy_n("WAVEfmt ", 8, p + 8);
  putLe32(p + 16, 16);  // size of the format record
  putLe16(p + 20, 1);   // integer samples
  putLe16(p + 22, 2);   // stereo
  putLe32(p + 24, static_cast<std::uint32_t>(rate));
  putLe32(p + 28, static_cast<std::uint32_t>(rate) * 4);  // bytes a second
  putLe16(p + 32, 4);                                      // bytes a frame
  putLe16(p + 34, 16);                                     // bits a sample
  std::copy_n("data", 4, p + 36);
  putLe32(p + 40, dataBytes);
}

// The samples as 16-bit little-endian integers.
void putSamples(std::uint8_t* out, const float* samples, std::size_t count) {
  for (std::size_t i = 0; i < count; ++i) {
    const float clamped = std::clamp(samples[i], -1.0f, 1.0f);
    putLe16(out + 2 * i, static_cast<std::uint16_t>(static_cast<std::int16_t>(std::lrint(clamped * 32767.0f))));
  }
}

// Plays from the start until the song repeats or `frameLimit` frames are
// out, writing each piece to the file as it is made; returns the frames
// written. A header claiming `frameLimit` frames goes first and is rewritten
// with the real count where the output can seek back.
std::size_t playSong(MusicDriver& driver, std::int32_t rate, std::size_t frameLimit, OutputFile& file) {
  SongEndWatch watch;
  driver.setConductor(&watch);
  driver.start();
  constexpr std::size_t headerBytes = 44;
  std::uint8_t header[headerBytes];
  const auto claimed = static_cast<std::uint32_t>(std::min<std::size_t>(frameLimit * 4, 0xFFFFFFFFu - 36));
  putWaveHeader(header, rate, claimed);
  file.write(header);
  // At most one tick falls into a piece this long, so the last tick before
  // the song repeats is always seen.
  const std::size_t piece = static_cast<std::size_t>(std::max(1, rate / 50));
  // Pieces are gathered into blocks of this many before each write.
  constexpr std::size_t blockBytes = 256 * 1024;
  std::vector<float> buffer(piece * 2);
  Bytes block;
  block.reserve(blockBytes + piece * 4);
  std::size_t frames = 0;
  while (frames < frameLimit && !file.failed()) {
    // Once the repeated row is one tick away, go frame by frame so the song
    // is cut exactly where that row would begin.
    const bool lastTick = watch.repeating() && driver.playPoint().ticksToRow == 1;
    const std::size_t count = lastTick ? 1 : std::min(piece, frameLimit - frames);
    const std::uint32_t ticksBefore = driver.tickCount();
    driver.render(buffer.data(), static_cast<std::int32_t>(count));
    if (lastTick && driver.tickCount() != ticksBefore) break;
    const std::size_t at = block.size();
    block.resize(at + count * 4);
    putSamples(block.data() + at, buffer.data(), count * 2);
    frames += count;
    if (block.size() >= blockBytes) {
      file.write(block);
      block.clear();
    }
  }
  file.write(block);
  driver.setConductor(nullptr);
  if (frames * 4 != claimed) {
    putWaveHeader(header, rate, static_cast<std::uint32_t>(frames * 4));
    file.rewriteStart(header);
  }
  return frames;
}

int runMusic(std::span<const std::string> args) {
  const auto parsed = parseArguments(args);
  if (!parsed) return 2;
  std::string reason;
  const auto bytes = readFile(pathFromText(parsed->module), &reason);
  if (!bytes) {
    std::fprintf(stderr, "tiltmania-tool music: cannot read %s: %s\n", parsed->module.c_str(), reason.c_str());
    return 1;
  }
  MusicDriver driver(parsed->rate);
  if (!driver.load(bytes->data(), bytes->size())) {
    std::fprintf(stderr, "tiltmania-tool music: %s is not a module the game's player can play\n",
                 parsed->module.c_str());
    return 1;
  }
  const auto frameLimit = static_cast<std::size_t>(std::llround(parsed->seconds * parsed->rate));
  const bool toStandardOutput = parsed->output == "-";
  std::optional<OutputFile> file;
  if (toStandardOutput) {
    file.emplace();
  } else {
    file.emplace(pathFromText(parsed->output));
  }
  const std::size_t frames = playSong(driver, parsed->rate, frameLimit, *file);
  if (!file->commit()) {
    std::fprintf(stderr, "tiltmania-tool music: cannot write %s: %s\n", parsed->output.c_str(),
                 file->reason().c_str());
    return 1;
  }
  // With the sound on standard output, the summary goes to the error stream.
  std::fprintf(toStandardOutput ? stderr : stdout, "%s: %.2f seconds at %d frames a second\n",
               parsed->output.c_str(), static_cast<double>(frames) / parsed->rate, parsed->rate);
  return 0;
}

const ToolCommand registration{"music", "music MODULE OUT.wav [--seconds N] [--rate R]  plays a module into a WAV file",
                               &runMusic};

}  // namespace

}  // namespace lumen
