// tiltmania-tool film: a recording filmed without a window, faster than real
// time, with its sound: the table screen's picture scaled up in the screen
// mode's pixel shape, and the table's music and effects as the module player
// plays them, encoded by ffmpeg into one clip for sharing.
#include <cmath>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "base/files.h"
#include "data/game_files.h"
#include "render/table_screen.h"
#include "replay/filming.h"
#include "replay/program_pipe.h"
#include "replay/recorded_keys.h"
#include "replay/table_files.h"
#include "replay/table_screen_audio.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

constexpr const char* usage =
    "usage: tiltmania-tool film FILE.RPL OUT.mp4 [--data FOLDER] [--from S] [--seconds N] [--scale K]";
// Sample frames per 60-a-second step, by integer division: a rate of 44100 would give 735.
constexpr std::int32_t samplesPerStep = TableScreenAudio::sampleRate / 60;

// Defaults: start at second 0, film 9 seconds, scale 3.
struct FilmArguments {
  std::filesystem::path recording;
  std::filesystem::path clip;
  std::optional<std::filesystem::path> dataFolder;
  std::uint32_t from = 0;
  std::uint32_t seconds = 9;
  std::int32_t scale = 3;
};

// Any argument not starting with "--" is a file; each option always consumes the next argument as
// its value. On any error the reason and usage are printed and nullopt returned, so exactly two
// non-empty files are required.
std::optional<FilmArguments> parseArguments(std::span<const std::string> args) {
  FilmArguments parsed;
  const auto fail = [](const std::string& why) {
    std::fprintf(stderr, "tiltmania-tool film: %s\n%s\n", why.c_str(), usage);
    return std::nullopt;
  };
  std::vector<std::string> files;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (!arg.starts_with("--")) {
      files.push_back(arg);
      continue;
    }
    if (i + 1 >= args.size()) return fail(arg + " needs a value");
    const std::string& value = args[++i];
    if (arg == "--data") {
      parsed.dataFolder = value;
    } else if (arg == "--from") {
      // Capping --from at a day and --seconds at 3600 keeps (from + seconds) * 60 and from * 60
      // well inside 32 bits.
      if (!readNumber(value, parsed.from) || parsed.from > 24 * 3600) return fail("--from takes the seconds to skip");
    } else if (arg == "--seconds") {
      if (!readNumber(value, parsed.seconds) || parsed.seconds < 1 || parsed.seconds > 3600) {
        return fail("--seconds takes 1 to 3600");
      }
    } else if (arg == "--scale") {
      if (!readNumber(value, parsed.scale) || parsed.scale < 1 || parsed.scale > 8) return fail("--scale takes 1 to 8");
    } else {
      return fail("unknown option " + arg);
    }
  }
  if (files.size() != 2 || files[0].empty() || files[1].empty()) return fail("give the recording and the clip");
  parsed.recording = files[0];
  parsed.clip = files[1];
  return parsed;
}

// Plays a recording into a table screen as the game plays it: its keys
// before each step, its music states in the step.
class Playback {
 public:
  // The screen keeps a pointer to recording_, a reference to the caller's recording, which must
  // outlive this Playback.
  Playback(const TableFiles& files, const Recording& recording)
      : recording_(recording), screen_(files.program, files.music, recording, files.maps) {
    screen_.setPlayback(&recording_);
  }
  std::uint32_t steps() const { return steps_; }
  TableScreen& screen() { return screen_; }
  // Keys due at the current step count go to the screen before it steps; next_ moves past each
  // delivered event.
  void step() {
    deliverRecordedKeys(recording_.events, next_, steps_, [this](int code, bool down) { screen_.key(code, down); });
    screen_.step();
    ++steps_;
  }

 private:
  const Recording& recording_;
  TableScreen screen_;
  std::size_t next_ = 0;
  std::uint32_t steps_ = 0;
};

// The picture scaled by whole pixels: `scale` rows a row, and columns
// stretched to the screen mode's pixel shape.
class Scaler {
 public:
  // The output width is rounded to an even number: width 320, aspect 1.2, scale 3 gives
  // lround(576) * 2 = 1152; height is scaled by whole rows.
  Scaler(std::int32_t width, std::int32_t height, double aspect, std::int32_t scale)
      : width_(width), scale_(scale) {
    outWidth_ = static_cast<std::int32_t>(std::lround(width * aspect * scale / 2)) * 2;
    outHeight_ = height * scale;
    out_.resize(static_cast<std::size_t>(outWidth_) * outHeight_ * 3);
  }
  std::int32_t width() const { return outWidth_; }
  std::int32_t height() const { return outHeight_; }
  // Row y reads source row y / scale; column x samples the source pixel under its centre, (2x + 1)
  // * width / (2 * outWidth): with 320 and 1152, x 0 reads 0 and x 1151 reads 319. The returned
  // buffer is reused by the next call.
  const std::vector<std::uint8_t>& scale(const Bytes& rgb) {
    for (std::int32_t y = 0; y < outHeight_; ++y) {
      const std::uint8_t* row = &rgb[static_cast<std::size_t>(y / scale_) * width_ * 3];
      std::uint8_t* out = &out_[static_cast<std::size_t>(y) * outWidth_ * 3];
      for (std::int32_t x = 0; x < outWidth_; ++x) {
        const std::size_t source = static_cast<std::size_t>((2 * x + 1) * width_ / (2 * outWidth_)) * 3;
        out[3 * x] = row[source];
        out[3 * x + 1] = row[source + 1];
        out[3 * x + 2] = row[source + 2];
      }
    }
    return out_;
  }

 private:
  std::int32_t width_, scale_;
  std::int32_t outWidth_ = 0, outHeight_ = 0;
  std::vector<std::uint8_t> out_;
};

// The module player's output for the steps from `first` to `end`, the steps
// before played silently so the music is where the game has it.
std::vector<float> filmSound(const TableFiles& files, const Recording& recording, std::uint32_t first,
                             std::uint32_t end) {
  // A playback of its own, replayed from step 0. Steps up to `first` only advance the music by one
  // step's time; each later step appends samplesPerStep stereo pairs, two floats each: first 120
  // and end 660 mix 540 steps.
  Playback playback(files, recording);
  std::vector<float> samples;
  samples.reserve(static_cast<std::size_t>(end - first) * samplesPerStep * 2);
  while (playback.steps() < end) {
    playback.step();
    if (playback.steps() <= first) {
      playback.screen().advanceMusic(1.0 / 60.0);
      continue;
    }
    samples.resize(samples.size() + samplesPerStep * 2);
    playback.screen().mixAudio(samples.data() + samples.size() - samplesPerStep * 2, samplesPerStep);
  }
  return samples;
}

int film(const FilmArguments& args) {
  const std::optional<Recording> recording = loadRecording(args.recording);
  if (!recording) {
    std::fprintf(stderr, "not a recording this version can play: %s\n", pathText(args.recording).c_str());
    return 1;
  }
  // Both are step counts at 60 a second, end clipped to the recording's frames: --from 10 on a
  // 500-frame recording gives first 600 and end 500, which is refused.
  const std::uint32_t first = args.from * 60;
  const std::uint32_t end = std::min<std::uint64_t>(recording->frames, std::uint64_t{args.from + args.seconds} * 60);
  if (end <= first) {
    std::fprintf(stderr, "tiltmania-tool film: the recording ends before second %u\n", args.from);
    return 1;
  }
  // The whole sound is made before any picture, so the pictures need a second playback from step
  // 0.
  const TableFiles files = readTableFiles(locateGameFiles(args.dataFolder), recording->table, perUserFolder());
  const std::vector<float> sound = filmSound(files, *recording, first, end);

  Playback playback(files, *recording);
  TableScreen& screen = playback.screen();
  Scaler scaler(tableFrameWidth, screen.frameHeight(), screen.pixelAspect(), args.scale);
  ProgramPipe ffmpeg;
  // Pictures go to input 0 and the sound to input 1 from its own thread, so neither write waits
  // for the other to finish.
  if (!ffmpeg.start(soundClipArguments(scaler.width(), scaler.height(), TableScreenAudio::sampleRate, args.clip), true)) {
    std::fprintf(stderr, "tiltmania-tool film: cannot start ffmpeg to film\n");
    return 1;
  }
  std::thread soundWriter([&] {
    ffmpeg.write(std::span(reinterpret_cast<const std::uint8_t*>(sound.data()), sound.size() * sizeof(float)), 1);
    ffmpeg.closeInput(1);
  });
  bool written = true;
  // Stops at the first failed write; only steps after `first` are filmed, matching the sound's
  // steps.
  while (written && playback.steps() < end) {
    playback.step();
    if (playback.steps() > first) written = ffmpeg.write(scaler.scale(screen.picture()));
  }
  // The picture input is closed before joining the sound thread; only then does close report
  // whether ffmpeg made the clip.
  ffmpeg.closeInput(0);
  soundWriter.join();
  const bool encoded = ffmpeg.close();
  if (!written || !encoded) {
    std::fprintf(stderr, "tiltmania-tool film: ffmpeg could not make %s\n", pathText(args.clip).c_str());
    return 1;
  }
  return 0;
}

// Bad arguments return 2; any exception while filming, such as from reading the game files, is
// printed and returns 1.
int runFilm(std::span<const std::string> arguments) {
  const std::optional<FilmArguments> args = parseArguments(arguments);
  if (!args) return 2;
  try {
    return film(*args);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tiltmania-tool film: %s\n", error.what());
    return 1;
  }
}

const ToolCommand registration{"film", "film FILE.RPL OUT.mp4 [--data FOLDER] [--from S] [--seconds N] [--scale K]  films a recording with its sound, without a window", &runFilm};

}  // namespace
}  // namespace lumen
