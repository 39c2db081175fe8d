#pragma once
// An external program (ffmpeg) fed through pipes: its standard input and,
// when asked for, a second input at descriptor 3. It is started from an
// argument list, found through the program search path, never through a
// shell. A program that has gone away makes the next write fail instead of
// ending this process.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace lumen {

// The first folder of a search path (folders split at `separator`, each
// perhaps in double quotes) that is absolute and holds `program` as a file.
// Empty and relative entries, which would name the current folder or one
// below it, are passed over. A bare program name is found with this on
// Windows, whose own search would look in the game's folder and the current
// folder first.
std::optional<std::filesystem::path> findOnSearchPath(
    const std::filesystem::path& program, std::basic_string_view<std::filesystem::path::value_type> searchPath,
    std::filesystem::path::value_type separator);

class ProgramPipe {
 public:
  ProgramPipe() = default;
  ~ProgramPipe();
  ProgramPipe(const ProgramPipe&) = delete;
  ProgramPipe& operator=(const ProgramPipe&) = delete;

  // Starts arguments[0] with the rest as its arguments. A bare name is
  // looked for on PATH (on Windows ".exe" is added when it has no
  // extension). False when it cannot be started (or one is running already).
  bool start(const std::vector<std::string>& arguments, bool secondInput = false);
  bool isOpen() const;
  // Writes all the bytes to input 0 (standard input) or 1 (descriptor 3);
  // false when the program no longer reads them.
  bool write(std::span<const std::uint8_t> bytes, int input = 0);
  // Ends one input: the program sees its end.
  void closeInput(int input);
  // Ends both inputs and waits for the program: true when it exited with 0.
  bool close();

 private:
#ifdef _WIN32
  void* process_ = nullptr;  // the process handle
  void* inputs_[2] = {nullptr, nullptr};
#else
  int pid_ = -1;
  int inputs_[2] = {-1, -1};
#endif
};

}  // namespace lumen
