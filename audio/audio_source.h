#pragma once
// What the audio output pulls frames from: the current screen's music.
#include <cstdint>
#include <functional>

namespace lumen {

// Fills `count` interleaved stereo frames (left at 2·i, right at 2·i+1),
// nominally within −1 … +1. It must write every frame it is given.
using AudioSource = std::function<void(float* frames, std::int32_t count)>;

}  // namespace lumen
