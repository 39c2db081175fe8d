/*
 * Starts the tiltmania-server binary from the build folder with posix_spawn, listening on a
 * loopback port picked before launch, then polls GET / every 20 ms for up to 500 tries (about ten
 * seconds) to set up_. A nonzero pid_ marks a process the object still owns. stop() clears it
 * after SIGTERM, so the destructor's SIGKILL only reaches a server the test never stopped.
 */
#include "server_process.h"

#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <thread>

#include "base/files.h"
#include "online/http.h"
#include "postgres_cluster.h"
#include "support/test_support.h"

extern char** environ;

namespace lumen::test {

ServerProcess::ServerProcess(const std::vector<std::string>& arguments) : port_(freeLoopbackPort()) {
  base_ = "http://127.0.0.1:" + std::to_string(port_);
  std::vector<std::string> words = {(binaryDir() / "server" / "tiltmania-server").string(), "--listen",
                                    "127.0.0.1:" + std::to_string(port_)};
  words.insert(words.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // argv points into the strings held by words, so words must stay alive and unchanged until
  // posix_spawn returns.
  for (std::string& word : words) argv.push_back(word.data());
  argv.push_back(nullptr);
  if (posix_spawn(&pid_, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
    // With pid_ back at 0 after a failed spawn, stop() and the destructor do nothing and up_ stays
    // false.
    pid_ = 0;
    return;
  }
  for (int i = 0; i < 500 && !up_; ++i) {
    up_ = httpGet(base_ + "/").has_value();
    if (!up_) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
}

ServerProcess::~ServerProcess() {
  if (pid_ == 0) return;
  ::kill(pid_, SIGKILL);
  ::waitpid(pid_, nullptr, 0);
}

bool ServerProcess::stop() {
  if (pid_ == 0) return false;
  ::kill(pid_, SIGTERM);
  int status = 0;
  const bool waited = ::waitpid(pid_, &status, 0) == pid_;
  pid_ = 0;
  return waited && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::int64_t ServerProcess::peakMemory() const {
  const std::optional<Bytes> status = readFile("/proc/" + std::to_string(pid_) + "/status");
  if (!status) return -1;
  const std::string text(status->begin(), status->end());
  const std::size_t at = text.find("VmHWM:");
  if (at == std::string::npos) return -1;
  // Skips the six characters of "VmHWM:" and lets stoll pass the spaces, so "VmHWM:    2048 kB"
  // gives 2048 * 1024 = 2097152 bytes.
  return std::stoll(text.substr(at + 6)) * 1024;
}

}  // namespace lumen::test
