#pragma once
// What the App's source files share: the window's title, the length of one
// step and the clock the steps and the statistics are measured with.
#include <chrono>
#include <cstdint>

namespace lumen {

inline constexpr const char* windowTitle = "Tiltmania: Lumen!";
inline constexpr double stepSeconds = 1.0 / 60.0;

inline std::int64_t steadyNanoseconds() {
  return std::chrono::duration_cast<std::chrono::nanoseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

}  // namespace lumen
