#pragma once
// Driving the game as a person would, on the X display of the tests: start
// the program, find its windows, press keys, read what it logged.
#include <chrono>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>

namespace lumen::test {

class RunningProgram {
 public:
  // Runs `command` through the shell with standard error into a log file.
  explicit RunningProgram(const std::string& command);
  ~RunningProgram();
  RunningProgram(const RunningProgram&) = delete;
  RunningProgram& operator=(const RunningProgram&) = delete;

  // The exit code, or nothing if it is still running after `timeout`.
  std::optional<int> waitForExit(std::chrono::milliseconds timeout);
  void terminate();  // SIGTERM, which SDL turns into a quit event
  std::string log() const;
  // Waits until the log holds `text`.
  bool waitForLog(const std::string& text, std::chrono::milliseconds timeout) const;

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
  std::filesystem::path logPath_;
};

// The id of the first top-level window with exactly this title, waiting for
// it: a window of the program's own, or one of SDL's message boxes.
std::optional<std::string> waitForWindow(const std::string& title, std::chrono::milliseconds timeout);
std::optional<std::string> waitForMessageBox(const std::string& title, std::chrono::milliseconds timeout);

// The window's size as the X server has it.
std::pair<int, int> windowSize(const std::string& id);

// Gives the window the keyboard focus and presses a key (an xdotool key name).
void pressKey(const std::string& windowId, const std::string& key);

}  // namespace lumen::test
