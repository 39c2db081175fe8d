/*
 * Builds ffmpeg command lines that turn raw RGB24 pictures, 60 a second, into H.264 clips. The
 * window clip reads only video from standard input, flipped upright. The sound clip adds stereo
 * float samples from descriptor 3 and encodes them as AAC.
 */
#include "replay/filming.h"

#include <system_error>

#include "base/files.h"

namespace lumen {

std::string clipPathArgument(const std::filesystem::path& clip) {
  std::error_code error;
  std::filesystem::path absolute = std::filesystem::absolute(clip, error);
  // If absolute() fails, the clip is joined to the current folder. If that fails too, current_path
  // gives an empty path and the clip stays as given.
  if (error) absolute = std::filesystem::current_path(error) / clip;
  return pathText(absolute.lexically_normal());
}

std::vector<std::string> windowClipArguments(std::int32_t width, std::int32_t height, const std::filesystem::path& clip) {
  // "-y" overwrites an existing file, "-i -" reads standard input, and "vflip" turns bottom-first
  // rows upright.
  return {"ffmpeg", "-loglevel", "error", "-y", "-f", "rawvideo", "-pix_fmt", "rgb24",
          "-s", std::to_string(width) + "x" + std::to_string(height), "-r", "60", "-i", "-",
          "-vf", "vflip", "-c:v", "libx264", "-crf", "16", "-pix_fmt", "yuv420p", clipPathArgument(clip)};
}

std::vector<std::string> soundClipArguments(std::int32_t width, std::int32_t height, std::int32_t sampleRate,
                                            const std::filesystem::path& clip) {
  // Video comes from pipe:0 and audio from pipe:3, the two inputs ProgramPipe builds when asked
  // for a second input.
  return {"ffmpeg", "-loglevel", "error", "-y",
          "-f", "rawvideo", "-pix_fmt", "rgb24", "-s", std::to_string(width) + "x" + std::to_string(height),
          "-r", "60", "-i", "pipe:0",
          "-f", "f32le", "-ar", std::to_string(sampleRate), "-ac", "2", "-i", "pipe:3",
          "-c:v", "libx264", "-preset", "veryfast", "-crf", "16", "-pix_fmt", "yuv420p", "-c:a", "aac", "-b:a", "192k",
          clipPathArgument(clip)};
}

}  // namespace lumen
