#include "support/x_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>
#include <sstream>
#include <thread>

#include "support/test_support.h"

extern char** environ;

namespace lumen::test {

namespace {
std::optional<std::string> waitForTreeLine(const std::string& quoted, std::chrono::milliseconds timeout) {
  // Without a window manager xdotool's search does not see SDL's message
  // box; the root window's tree lists every window with its title and class
  // (a message box has none).
  const auto end = std::chrono::steady_clock::now() + timeout;
  do {
    std::string tree;
    runCommand("xwininfo -root -tree", &tree);
    std::istringstream lines(tree);
    std::string line;
    while (std::getline(lines, line)) {
      const std::size_t at = line.find(quoted);
      if (at == std::string::npos) continue;
      std::istringstream fields(line);
      std::string id;
      fields >> id;
      return id;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  } while (std::chrono::steady_clock::now() < end);
  return std::nullopt;
}


std::filesystem::path freshLogPath() {
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         ("lumen-run-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".log");
}
}  // namespace

RunningProgram::RunningProgram(const std::string& command) : logPath_(freshLogPath()) {
  const std::string line = "exec " + command + " 2>" + shellQuote(logPath_.string());
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  // A group of its own, so that what it forks (SDL shows its message boxes
  // from a child process) goes with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  posix_spawnattr_setpgroup(&attributes, 0);
  if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) kill(-pid_, SIGKILL);
  if (pid_ > 0 && !exitCode_) waitpid(pid_, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove(logPath_, ignored);
}

std::optional<int> RunningProgram::waitForExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!exitCode_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitCode_;
}

void RunningProgram::terminate() {
  if (pid_ > 0 && !exitCode_) kill(pid_, SIGTERM);
}

std::string RunningProgram::log() const {
  std::ifstream in(logPath_);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

bool RunningProgram::waitForLog(const std::string& text, std::chrono::milliseconds timeout) const {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<std::string> waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  return waitForTreeLine("\"" + title + "\": (\"", timeout);
}

std::optional<std::string> waitForMessageBox(const std::string& title, std::chrono::milliseconds timeout) {
  return waitForTreeLine("\"" + title + "\": ()", timeout);
}

std::pair<int, int> windowSize(const std::string& id) {
  std::string info;
  runCommand("xwininfo -id " + id, &info);
  int width = 0, height = 0;
  std::istringstream lines(info);
  std::string line;
  while (std::getline(lines, line)) {
    if (line.find("Width:") != std::string::npos) width = std::stoi(line.substr(line.find(':') + 1));
    if (line.find("Height:") != std::string::npos) height = std::stoi(line.substr(line.find(':') + 1));
  }
  return {width, height};
}

void pressKey(const std::string& windowId, const std::string& key) {
  // The keyboard's own path (XTEST) into the focused window.
  EXPECT_EQ(runCommand("xdotool windowfocus " + windowId + " && xdotool key " + key), 0);
}

}  // namespace lumen::test
