#pragma once
// One line per message on standard error: "[tag] text". Callable from any
// thread; a process-wide mutex keeps each line whole.
#include <string_view>

namespace lumen {

enum class LogLevel : int { debug = 0, info = 1, warn = 2, error = 3 };

void setLogThreshold(LogLevel level);
LogLevel logThreshold();

void logMessage(LogLevel level, std::string_view text);
inline void logDebug(std::string_view text) { logMessage(LogLevel::debug, text); }
inline void logInfo(std::string_view text) { logMessage(LogLevel::info, text); }
inline void logWarn(std::string_view text) { logMessage(LogLevel::warn, text); }
inline void logError(std::string_view text) { logMessage(LogLevel::error, text); }

}  // namespace lumen
