#include "replay/program_pipe.h"

#ifndef _WIN32
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace lumen {

ProgramPipe::~ProgramPipe() { close(); }

#ifndef _WIN32

bool ProgramPipe::start(const std::vector<std::string>& arguments, bool secondInput) {
  if (isOpen() || arguments.empty()) return false;
  // A reader that goes away turns writes into EPIPE errors, not a signal
  // that ends the game.
  signal(SIGPIPE, SIG_IGN);
  int pipes[2][2] = {{-1, -1}, {-1, -1}};
  const int count = secondInput ? 2 : 1;
  const auto closeAll = [&] {
    for (auto& ends : pipes) {
      for (int& fd : ends) {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
    }
  };
  for (int i = 0; i < count; ++i) {
    if (pipe2(pipes[i], O_CLOEXEC) != 0) {
      closeAll();
      return false;
    }
  }
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // dup2 clears close-on-exec on the copies, so the program keeps only its
  // read ends, at 0 and 3.
  posix_spawn_file_actions_adddup2(&actions, pipes[0][0], 0);
  if (secondInput) posix_spawn_file_actions_adddup2(&actions, pipes[1][0], 3);
  std::vector<char*> argv;
  for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    closeAll();
    return false;
  }
  pid_ = pid;
  for (int i = 0; i < count; ++i) {
    ::close(pipes[i][0]);
    inputs_[i] = pipes[i][1];
  }
  return true;
}

bool ProgramPipe::write(std::span<const std::uint8_t> bytes, int input) {
  const int fd = inputs_[input & 1];
  if (fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

void ProgramPipe::closeInput(int input) {
  int& fd = inputs_[input & 1];
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool ProgramPipe::close() {
  closeInput(0);
  closeInput(1);
  if (pid_ <= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#else

// Filming through a pipe is not built for Windows yet: ffmpeg is reported
// as not startable.
bool ProgramPipe::start(const std::vector<std::string>&, bool) { return false; }
bool ProgramPipe::write(std::span<const std::uint8_t>, int) { return false; }
void ProgramPipe::closeInput(int) {}
bool ProgramPipe::close() { return false; }

#endif

}  // namespace lumen
