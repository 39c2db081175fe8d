/*
 * Starts an external program whose standard input, and on POSIX also descriptor 3, are pipes the
 * game writes into. `start` spawns the program. `write` sends bytes until all are written or an
 * error occurs. `closeInput` ends one stream so the program sees end of input. `close` closes both
 * streams, waits for the program to exit and returns true only for exit code 0. The destructor
 * calls `close`, so destroying an open pipe waits for the program. POSIX uses posix_spawnp;
 * Windows uses CreateProcessW with one inherited pipe handle and a quoted command line.
 */
#include "replay/program_pipe.h"

#include <algorithm>

#include "base/files.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <errno.h>
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;
#endif

namespace lumen {

std::optional<std::filesystem::path> findOnSearchPath(
    const std::filesystem::path& program, std::basic_string_view<std::filesystem::path::value_type> searchPath,
    std::filesystem::path::value_type separator) {
  using Char = std::filesystem::path::value_type;
  // The `<=` also visits the entry after the last separator: "a;b" yields "a" then "b".
  for (std::size_t start = 0; start <= searchPath.size();) {
    const std::size_t end = std::min(searchPath.find(separator, start), searchPath.size());
    auto entry = searchPath.substr(start, end - start);
    start = end + 1;
    // Surrounding quotes are removed from an entry, as Windows PATH entries may carry them.
    if (entry.size() >= 2 && entry.front() == Char('"') && entry.back() == Char('"'))
      entry = entry.substr(1, entry.size() - 2);
    const std::filesystem::path folder(entry);
    // Relative and empty entries are skipped, so "." or the current folder is never searched.
    if (!folder.is_absolute()) continue;
    std::error_code error;
    // An error while checking counts as not found, and the search goes on.
    if (std::filesystem::is_regular_file(folder / program, error)) return folder / program;
  }
  return std::nullopt;
}

ProgramPipe::~ProgramPipe() { close(); }

#ifndef _WIN32

bool ProgramPipe::isOpen() const { return pid_ > 0; }

bool ProgramPipe::start(const std::vector<std::string>& arguments, bool secondInput) {
  // A second start while a program runs fails and leaves the running one alone.
  if (isOpen() || arguments.empty()) return false;
  // A reader that goes away turns writes into EPIPE errors, not a signal
  // that ends the game.
  signal(SIGPIPE, SIG_IGN);
  int pipes[2][2] = {{-1, -1}, {-1, -1}};
  const int count = secondInput ? 2 : 1;
  // Closes every end still open and marks it -1, so a failure partway leaks no descriptor.
  const auto closeAll = [&] {
    for (auto& ends : pipes) {
      for (int& fd : ends) {
        if (fd >= 0) ::close(fd);
        fd = -1;
      }
    }
  };
  for (int i = 0; i < count; ++i) {
    // Close-on-exec keeps the write ends out of the child; a child holding its own write end would
    // never see end of input.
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
  // posix_spawnp searches PATH for argv[0] and returns an error number instead of setting errno.
  const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (failed != 0) {
    closeAll();
    return false;
  }
  pid_ = pid;
  // The parent keeps only the write ends; with the read ends closed here, a reader that exits
  // makes writes fail with EPIPE.
  for (int i = 0; i < count; ++i) {
    ::close(pipes[i][0]);
    inputs_[i] = pipes[i][1];
  }
  return true;
}

bool ProgramPipe::write(std::span<const std::uint8_t> bytes, int input) {
  // `input & 1` maps any value to input 0 or 1.
  const int fd = inputs_[input & 1];
  if (fd < 0) return false;
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    // An interrupted write is retried, and a partial write continues with the rest.
    if (written < 0 && errno == EINTR) continue;
    // On failure some bytes may already have gone to the program.
    if (written <= 0) return false;
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

void ProgramPipe::closeInput(int input) {
  int& fd = inputs_[input & 1];
  // Closing the write end gives the program end of file on that input.
  if (fd >= 0) ::close(fd);
  fd = -1;
}

bool ProgramPipe::close() {
  // The inputs close before the wait so the program sees end of input and can finish; otherwise
  // the wait could last forever.
  closeInput(0);
  closeInput(1);
  if (pid_ <= 0) return false;
  int status = 0;
  while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
  }
  pid_ = -1;
  // A program ended by a signal or with a nonzero code gives false.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

#else

namespace {

// One argument as the C runtime of the started program splits its command
// line: quoted, with backslashes before a quote doubled.
std::wstring quoted(const std::string& argument) {
  // With length -1 the size counts the terminating null; `wide` holds at least one character, so
  // dropping the null never underflows.
  const int size = MultiByteToWideChar(CP_UTF8, 0, argument.c_str(), -1, nullptr, 0);
  std::wstring wide(static_cast<std::size_t>(std::max(size, 1)), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, argument.c_str(), -1, wide.data(), size);
  wide.resize(wide.size() - 1);
  std::wstring out = L"\"";
  std::size_t backslashes = 0;
  for (const wchar_t c : wide) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    // Backslashes before a quote are doubled, plus one to escape the quote: a\"b becomes "a\\\"b";
    // elsewhere they stay as they are.
    out.append(c == L'"' ? 2 * backslashes + 1 : backslashes, L'\\');
    backslashes = 0;
    out += c;
  }
  out.append(2 * backslashes, L'\\');
  return out + L"\"";
}

// The program a command names: a path with a folder as it is, a bare name
// on PATH only.
std::optional<std::filesystem::path> programFile(const std::string& command) {
  std::filesystem::path program = pathFromText(command);
  if (program.has_parent_path()) return program;
  // A bare name without an extension gets ".exe": ffmpeg becomes ffmpeg.exe.
  if (!program.has_extension()) program += L".exe";
  const DWORD length = GetEnvironmentVariableW(L"PATH", nullptr, 0);
  std::wstring searchPath(length, L'\0');
  // The first call returns the size with the null, the second the length without it; an unset PATH
  // leaves the search path empty.
  searchPath.resize(length == 0 ? 0 : GetEnvironmentVariableW(L"PATH", searchPath.data(), length));
  return findOnSearchPath(program, searchPath, L';');
}

}  // namespace

bool ProgramPipe::isOpen() const { return process_ != nullptr; }

bool ProgramPipe::start(const std::vector<std::string>& arguments, bool secondInput) {
  // Windows hands a program no descriptor 3: the second input is not built here.
  if (isOpen() || arguments.empty() || secondInput) return false;
  const std::optional<std::filesystem::path> program = programFile(arguments[0]);
  if (!program) return false;
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE read = nullptr, write = nullptr;
  if (!CreatePipe(&read, &write, &inherit, 0)) return false;
  // Only the read end stays inheritable; a child holding the write end would never see end of
  // input.
  SetHandleInformation(write, HANDLE_FLAG_INHERIT, 0);
  std::wstring line;
  // Every argument, the first included, is quoted, and they are joined by single spaces.
  for (const std::string& argument : arguments) line += (line.empty() ? L"" : L" ") + quoted(argument);
  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = read;
  startup.hStdOutput = GetStdHandle(STD_OUTPUT_HANDLE);
  startup.hStdError = GetStdHandle(STD_ERROR_HANDLE);
  PROCESS_INFORMATION started{};
  // The program by its full path: without it Windows would search the game's
  // folder and the current folder before PATH.
  const BOOL ok = CreateProcessW(program->c_str(), line.data(), nullptr, nullptr, TRUE, CREATE_NO_WINDOW, nullptr,
                                 nullptr, &startup, &started);
  // The parent's read end is closed either way; the child has its own inherited copy.
  CloseHandle(read);
  if (!ok) {
    CloseHandle(write);
    return false;
  }
  CloseHandle(started.hThread);
  process_ = started.hProcess;
  inputs_[0] = write;
  return true;
}

bool ProgramPipe::write(std::span<const std::uint8_t> bytes, int input) {
  HANDLE pipe = inputs_[input & 1];
  if (pipe == nullptr) return false;
  while (!bytes.empty()) {
    DWORD written = 0;
    // WriteFile takes a DWORD length, so bytes go in chunks of at most 1 MiB.
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(bytes.size(), 1u << 20));
    // A write of zero bytes counts as failure, so the loop cannot spin forever.
    if (!WriteFile(pipe, bytes.data(), chunk, &written, nullptr) || written == 0) return false;
    bytes = bytes.subspan(written);
  }
  return true;
}

void ProgramPipe::closeInput(int input) {
  void*& pipe = inputs_[input & 1];
  if (pipe != nullptr) CloseHandle(pipe);
  pipe = nullptr;
}

bool ProgramPipe::close() {
  closeInput(0);
  closeInput(1);
  if (process_ == nullptr) return false;
  WaitForSingleObject(process_, INFINITE);
  // The code starts at 1, so a failed GetExitCodeProcess reads as failure.
  DWORD code = 1;
  GetExitCodeProcess(process_, &code);
  CloseHandle(process_);
  process_ = nullptr;
  return code == 0;
}

#endif

}  // namespace lumen
