/*
 * Runs the game through /bin/sh in a process group of its own, with standard error going to a log
 * file, and polls for its exit and its log text. Windows and message boxes are found by scanning
 * xwininfo's tree of the root window. xdotool sends keys and ffmpeg's X11 grabber reads pixels.
 * DemoGameWindow builds each test's demo folder and home and the command that starts the game on
 * them.
 */
#include "support/x_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <thread>

#include "tools/builders/demo_folder.h"

extern char** environ;

namespace lumen::test {

namespace {
std::optional<std::string> waitForTreeLine(const std::string& quoted, std::chrono::milliseconds timeout) {
  // Without a window manager xdotool's search does not see SDL's message
  // box; the root window's tree lists every window with its title and class
  // (a message box has none).
  const auto end = std::chrono::steady_clock::now() + timeout;
  // The do-while scans at least once, even with a zero timeout, then polls every 50 ms; the first
  // field of a matching line is the window id.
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
  // The process id and a counter keep log names apart across test processes and across programs in
  // one process: lumen-run-4321-1.log, then -2.log.
  static int counter = 0;
  return std::filesystem::temp_directory_path() /
         ("lumen-run-" + std::to_string(getpid()) + "-" + std::to_string(++counter) + ".log");
}
}  // namespace

RunningProgram::RunningProgram(const std::string& command) : logPath_(freshLogPath()) {
  // exec makes the shell become the program, so pid_ is the program's own and waitpid and signals
  // reach it, not a shell.
  const std::string line = "exec " + command + " 2>" + shellQuote(logPath_.string());
  const char* argv[] = {"/bin/sh", "-c", line.c_str(), nullptr};
  // A group of its own, so that what it forks (SDL shows its message boxes
  // from a child process) goes with it.
  posix_spawnattr_t attributes;
  posix_spawnattr_init(&attributes);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
  // Group 0 gives the child a group id equal to its pid, which lets the destructor signal the
  // whole group with -pid_.
  posix_spawnattr_setpgroup(&attributes, 0);
  // On failure pid_ stays -1, so the other methods do nothing and waitForExit returns nothing.
  if (posix_spawn(&pid_, "/bin/sh", nullptr, &attributes, const_cast<char**>(argv), environ) != 0) pid_ = -1;
  posix_spawnattr_destroy(&attributes);
}

RunningProgram::~RunningProgram() {
  if (pid_ > 0) kill(-pid_, SIGKILL);
  // A child already reaped by waitForExit cannot be waited for again, so only an unreaped one is
  // waited for here.
  if (pid_ > 0 && !exitCode_) waitpid(pid_, nullptr, 0);
  std::error_code ignored;
  std::filesystem::remove(logPath_, ignored);
}

std::optional<int> RunningProgram::waitForExit(std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  // Once exitCode_ is set, later calls return it at once.
  while (!exitCode_ && pid_ > 0) {
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) == pid_) {
      // Death by a signal is reported as 128 plus the signal, as shells do: SIGKILL gives 137.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      break;
    }
    if (std::chrono::steady_clock::now() > end) break;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return exitCode_;
}

void RunningProgram::terminate() {
  // Only the program gets SIGTERM, not its group, and not after its exit has been recorded.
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
  // The whole log is reread every 20 ms; a log not yet written reads as empty.
  while (log().find(text) == std::string::npos) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return true;
}

std::optional<std::string> waitForWindow(const std::string& title, std::chrono::milliseconds timeout) {
  // The tree lists a window as "title": ("name" "class"), so the match needs the opening of that
  // list.
  return waitForTreeLine("\"" + title + "\": (\"", timeout);
}

std::optional<std::string> waitForMessageBox(const std::string& title, std::chrono::milliseconds timeout) {
  // A message box has no class, so its line ends "Tiltmania: Lumen!": () for that title.
  return waitForTreeLine("\"" + title + "\": ()", timeout);
}

void expectErrorBoxThenExit(RunningProgram& program, const std::string& logged) {
  using namespace std::chrono_literals;
  const auto box = waitForMessageBox("Tiltmania: Lumen!", 20s);
  ASSERT_TRUE(box) << program.log();
  EXPECT_NE(program.log().find(logged), std::string::npos) << program.log();
  EXPECT_EQ(closeMessageBox(program, *box), 1) << program.log();
}

std::optional<int> closeMessageBox(RunningProgram& program, const std::string& box) {
  using namespace std::chrono_literals;
  // The box is listed a moment before it takes keys: a Return sent in that
  // moment is lost, so it is sent again each second until the program ends.
  for (int tries = 0; tries < 10; ++tries) {
    // A failing xdotool, as when the box is already gone, stops the retries; the final zero wait
    // reports whether the program has ended.
    if (runCommand("xdotool key --window " + box + " Return") != 0) break;
    if (const auto code = program.waitForExit(1s)) return code;
  }
  return program.waitForExit(0s);
}

namespace {
// xwininfo's numbers for a window, by the start of their line's label.
int windowInfo(const std::string& info, const std::string& label) {
  std::istringstream lines(info);
  std::string line;
  while (std::getline(lines, line)) {
    const std::size_t at = line.find(label);
    // The colon must follow the label directly; stoi skips the space, so "  Width: 640" gives 640.
    // A label not found gives 0.
    if (at != std::string::npos && line.find(':', at) == at + label.size()) return std::stoi(line.substr(at + label.size() + 1));
  }
  return 0;
}
}  // namespace

std::pair<int, int> windowSize(const std::string& id) {
  std::string info;
  runCommand("xwininfo -id " + id, &info);
  return {windowInfo(info, "Width"), windowInfo(info, "Height")};
}

std::array<std::uint8_t, 3> ScreenPicture::at(int x, int y) const {
  // Three bytes a pixel, row by row: at width 640, pixel (2, 1) starts at (1 × 640 + 2) × 3 =
  // 1926.
  const std::size_t i = (static_cast<std::size_t>(y) * static_cast<std::size_t>(width) + static_cast<std::size_t>(x)) * 3;
  return {rgb[i], rgb[i + 1], rgb[i + 2]};
}

int ScreenPicture::count(const std::array<std::uint8_t, 3>& colour) const {
  int found = 0;
  for (std::size_t i = 0; i + 2 < rgb.size(); i += 3) {
    if (rgb[i] == colour[0] && rgb[i + 1] == colour[1] && rgb[i + 2] == colour[2]) ++found;
  }
  return found;
}

ScreenPicture grabWindow(const std::string& id) {
  std::string info;
  runCommand("xwininfo -id " + id, &info);
  ScreenPicture picture{windowInfo(info, "Width"), windowInfo(info, "Height"), {}};
  const char* display = std::getenv("DISPLAY");
  // An unknown size or no DISPLAY gives an empty picture, as does a wrong byte count below.
  if (picture.width <= 0 || picture.height <= 0 || !display) return {};
  std::string raw;
  // x11grab reads from display+X,Y, such as :99+10,20, the window's absolute upper-left corner.
  const std::string area = std::string(display) + "+" + std::to_string(windowInfo(info, "Absolute upper-left X")) +
                           "," + std::to_string(windowInfo(info, "Absolute upper-left Y"));
  runCommand("ffmpeg -loglevel error -f x11grab -draw_mouse 0 -video_size " + std::to_string(picture.width) + "x" +
                 std::to_string(picture.height) + " -i " + shellQuote(area) +
                 " -frames:v 1 -f rawvideo -pix_fmt rgb24 - 2>/dev/null",
             &raw);
  if (raw.size() != static_cast<std::size_t>(picture.width) * static_cast<std::size_t>(picture.height) * 3) return {};
  picture.rgb.assign(raw.begin(), raw.end());
  return picture;
}

void pressKey(const std::string& windowId, const std::string& key) {
  // The keyboard's own path (XTEST) into the focused window.
  EXPECT_EQ(runCommand("xdotool windowfocus " + windowId + " && xdotool key " + key), 0);
}

void DemoGameWindow::SetUp() {
  ASSERT_NE(std::getenv("DISPLAY"), nullptr) << "these tests need an X display";
  // Each test gets a freshly written demo folder.
  writeDemoFolder(demo_.path());
}

std::string DemoGameWindow::game(const std::string& arguments, const std::string& environment) const {
  // XDG_DATA_HOME points the game's per-user files into home_; the paths are quoted, but arguments
  // and environment go in as given.
  return "env ASAN_OPTIONS=detect_leaks=0 XDG_DATA_HOME=" + shellQuote(home_.path().string()) +
         " SDL_AUDIO_DRIVER=dummy " + environment + " " + shellQuote((binaryDir() / "tiltmania").string()) +
         " --data " + shellQuote(demo_.path().string()) + " " + arguments;
}

}  // namespace lumen::test
