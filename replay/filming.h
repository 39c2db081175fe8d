#pragma once
// Clips of recordings made by an external ffmpeg, fed raw RGB pictures (and,
// for shared clips, the table's sound) through a ProgramPipe.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace lumen {

// The path as ffmpeg is given it: absolute, so that no name can be read as
// an option ("-...") or a protocol ("file:", "http:").
std::string clipPathArgument(const std::filesystem::path& clip);

// ffmpeg's arguments for a silent H.264 clip at 60 pictures a second of
// `width` x `height` RGB pictures read from standard input, bottom row first
// (as the window's pixels are read).
std::vector<std::string> windowClipArguments(std::int32_t width, std::int32_t height, const std::filesystem::path& clip);

// The same for pictures top row first, with interleaved stereo float samples
// at `sampleRate` read from descriptor 3 and encoded as AAC.
std::vector<std::string> soundClipArguments(std::int32_t width, std::int32_t height, std::int32_t sampleRate,
                                            const std::filesystem::path& clip);

}  // namespace lumen
