#pragma once
// Driving the game as a person would, on the X display of the tests: start
// the program, find its windows, press keys, read what it logged.
#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

#include "support/test_support.h"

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

// A start that fails: its message box comes up under the game's title with
// `logged` in the log by then, Return closes it, and the program ends with 1.
void expectErrorBoxThenExit(RunningProgram& program, const std::string& logged);

// Presses Return on the program's message box until the program ends; its
// exit code, or nothing if it still runs after ten tries.
std::optional<int> closeMessageBox(RunningProgram& program, const std::string& box);

// The window's size as the X server has it.
std::pair<int, int> windowSize(const std::string& id);

// What the X server shows of a window, RGB rows top row first; empty when it
// cannot be read (ffmpeg's X11 grabber reads it).
struct ScreenPicture {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;
  std::array<std::uint8_t, 3> at(int x, int y) const;
  // How many pixels have exactly this colour.
  int count(const std::array<std::uint8_t, 3>& colour) const;
};
ScreenPicture grabWindow(const std::string& id);

// Gives the window the keyboard focus and presses a key (an xdotool key name).
void pressKey(const std::string& windowId, const std::string& key);

// The game started in a window on the test display over a fresh demo folder,
// with its per-user files under a fresh home.
class DemoGameWindow : public ::testing::Test {
 protected:
  void SetUp() override;

  // The command that starts the game with `arguments` (after --data), and
  // with `environment` (NAME=value ...) added to its own. The software
  // OpenGL driver's allocations cannot be told from the game's at its exit,
  // so the game's process runs without the leak check.
  std::string game(const std::string& arguments, const std::string& environment = "") const;

  TempDir demo_;
  TempDir home_;
};

}  // namespace lumen::test
