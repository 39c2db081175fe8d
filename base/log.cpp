/*
 * Prints each message at or above a process-wide threshold as one "[tag] text" line on standard
 * error; the threshold is atomic so it can change while other threads log.
 */
#include "base/log.h"

#include <atomic>
#include <cstdio>
#include <mutex>

namespace lumen {

namespace {
std::atomic<int> threshold{static_cast<int>(LogLevel::info)};
std::mutex outputLock;

const char* tag(LogLevel level) {
  switch (level) {
    case LogLevel::debug: return "debug";
    case LogLevel::info: return "info ";
    case LogLevel::warn: return "warn ";
    case LogLevel::error: return "error";
  }
  // Reached only by a value outside the four named levels, which is then tagged as an error.
  return "error";
}
}  // namespace

void setLogThreshold(LogLevel level) { threshold = static_cast<int>(level); }

LogLevel logThreshold() { return static_cast<LogLevel>(threshold.load()); }

void logMessage(LogLevel level, std::string_view text) {
  if (static_cast<int>(level) < threshold.load()) return;
  std::lock_guard<std::mutex> hold(outputLock);
  std::fprintf(stderr, "[%s] %.*s\n", tag(level), static_cast<int>(text.size()), text.data());
}

}  // namespace lumen
