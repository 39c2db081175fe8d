#pragma once
// Whole-file reading, the safe replace of per-user files and other outputs,
// and the one-character switch files ("1" or "0") that remember the player's
// choices.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/bytes.h"

namespace lumen {

// The two conversions between paths and UTF-8 text. Command-line arguments,
// SDL's folders and dropped files arrive as UTF-8 on every system, and log
// lines and messages are written in it; on Windows a path is UTF-16 inside,
// so a path is never made from 8-bit text nor turned into it any other way.
std::filesystem::path pathFromText(std::string_view text);
std::string pathText(const std::filesystem::path& path);

// The whole of a regular file in binary, or nothing when it cannot be opened
// or read. Anything else (a folder, a FIFO, a device) is never opened, so it
// cannot hang the caller; `reason`, when given, receives why in a few words.
std::optional<Bytes> readFile(const std::filesystem::path& path, std::string* reason = nullptr);

// An output file written in pieces. A regular file (or a new name) is written
// under PATH.tmp and renamed over PATH by `commit`, flushed to the disk before
// and after, so a reader finds the old contents or the new, never a part.
// A target that exists and is not a regular file (a device, a FIFO) is
// written straight into and never replaced. Destroyed without a successful
// `commit`, the ".tmp" file is removed and PATH is left as it was.
class OutputFile {
 public:
  explicit OutputFile(const std::filesystem::path& path);
  // Standard output, written straight into.
  OutputFile();
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  bool write(std::span<const std::uint8_t> bytes);
  // Writes over the first bytes written; false where the output cannot seek
  // back (a pipe, a terminal, standard output opened for appending).
  bool rewriteStart(std::span<const std::uint8_t> bytes);
  bool commit();
  bool failed() const { return !reason_.empty(); }
  // Why the first failure happened ("No space left on device", say).
  const std::string& reason() const { return reason_; }

 private:
  bool fail(int error);
  void abandon();

  std::filesystem::path path_;
  std::filesystem::path temporary_;  // empty when writing straight into the target
  std::FILE* file_ = nullptr;
  bool ownsFile_ = true;
  long start_ = 0;  // where the output began; -1 when it cannot be written over
  std::string reason_;
};

// Writes PATH.tmp, then renames it over PATH, as OutputFile does. On any
// failure the old file is left as it was, no ".tmp" file remains, and the
// result is false, with `reason`, when given, saying why.
bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* reason = nullptr);

// The first character of a switch file, or nothing when it cannot be read or is empty.
std::optional<char> readSwitchFile(const std::filesystem::path& path);

// Writes "1" or "0" atomically.
bool writeSwitchFile(const std::filesystem::path& path, bool on);

}  // namespace lumen
