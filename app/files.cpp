/*
 * Reads whole files and writes files so that a failure leaves the old contents in place.
 * OutputFile writes a regular file to PATH.tmp, and commit flushes, syncs, closes and renames it
 * over PATH, then syncs the folder. A device or other special file is written in place, and the
 * standard-output form writes without owning the stream. The destructor abandons any uncommitted
 * or failed OutputFile, closing what it owns and removing the temporary.
 */
#include "app/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lumen {

namespace {
// Stores the reason only when the caller asked for one and returns no bytes, so each failure path
// is a single return.
std::optional<Bytes> unread(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return std::nullopt;
}

// Makes a rename or a new name inside FOLDER last through a power cut.
bool syncFolder(const std::filesystem::path& folder) {
  // An empty parent, as for a bare file name, means the current folder.
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return false;
  const bool synced = ::fsync(descriptor) == 0;
  ::close(descriptor);
  return synced;
}
}  // namespace

std::string pathText(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<Bytes> readFile(const std::filesystem::path& path, std::string* reason) {
  // Opened without waiting, so that a FIFO under the name does not block
  // before it is seen not to be a regular file.
  const int descriptor = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (descriptor < 0) return unread(reason, std::strerror(errno));
  // Zeroed first, so when fstat fails S_ISDIR is false and the message is the general one.
  struct stat info {};
  if (::fstat(descriptor, &info) != 0 || !S_ISREG(info.st_mode)) {
    const bool folder = S_ISDIR(info.st_mode);
    ::close(descriptor);
    return unread(reason, folder ? "a folder, not a file" : "not a regular file");
  }
  Bytes bytes;
  // The size is only a hint for reserve; the loop reads until read returns 0, so a file that grows
  // or shrinks meanwhile is still read to its end.
  bytes.reserve(static_cast<std::size_t>(info.st_size));
  std::uint8_t chunk[65536];
  for (;;) {
    const ssize_t got = ::read(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      ::close(descriptor);
      return unread(reason, std::strerror(error));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  ::close(descriptor);
  return bytes;
}

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // A status that cannot be read counts as not special, so the write goes through a temporary.
  const bool special = !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  if (!special) {
    temporary_ = path;
    temporary_ += ".tmp";
  }
  file_ = std::fopen((special ? path_ : temporary_).c_str(), "wb");
  if (!file_) fail(errno);
}

OutputFile::OutputFile() : path_("-"), file_(stdout), ownsFile_(false) {
  // Standard output may be a file opened by the shell at some offset, or for
  // appending, where the start cannot be written over.
  const int flags = ::fcntl(fileno(file_), F_GETFL);
  // When the stream is appended to, or ftell fails as it does on a pipe, start_ is -1 and
  // rewriteStart declines.
  start_ = flags >= 0 && (flags & O_APPEND) == 0 ? std::ftell(file_) : -1;
}

OutputFile::~OutputFile() { abandon(); }

// Keeps only the first reason and maps an errno of 0 to EIO; it always returns false so callers
// can return it directly.
bool OutputFile::fail(int error) {
  if (reason_.empty()) reason_ = std::strerror(error ? error : EIO);
  return false;
}

void OutputFile::abandon() {
  if (file_ && ownsFile_) std::fclose(file_);
  file_ = nullptr;
  if (!temporary_.empty()) {
    std::error_code ignored;
    std::filesystem::remove(temporary_, ignored);
    temporary_.clear();
  }
}

bool OutputFile::write(std::span<const std::uint8_t> bytes) {
  if (!file_ || failed()) return false;
  if (bytes.empty()) return true;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return fail(errno);
  return true;
}

// Flushes so that ftell gives the true end, overwrites from start_, then seeks back to the end so
// later writes still append. Returning false for an unknown start_ records no reason, so the
// output stays usable.
bool OutputFile::rewriteStart(std::span<const std::uint8_t> bytes) {
  if (!file_ || failed()) return false;
  if (std::fflush(file_) != 0) return fail(errno);
  const long end = std::ftell(file_);
  if (start_ < 0 || end < 0 || std::fseek(file_, start_, SEEK_SET) != 0) return false;
  if (std::fwrite(bytes.data(), 1, bytes.size(), file_) != bytes.size()) return fail(errno);
  if (std::fseek(file_, end, SEEK_SET) != 0) return fail(errno);
  return true;
}

bool OutputFile::commit() {
  if (!file_ || failed()) {
    abandon();
    return false;
  }
  // Standard output and devices are flushed, not synced: a pipe cannot be.
  if (std::fflush(file_) != 0) fail(errno);
  if (!temporary_.empty() && !failed() && ::fsync(fileno(file_)) != 0) fail(errno);
  if (ownsFile_ && std::fclose(file_) != 0) fail(errno);
  file_ = nullptr;
  // Either a failure, where abandon removes the temporary, or a stream written in place, which has
  // nothing to rename.
  if (failed() || temporary_.empty()) {
    abandon();
    return !failed();
  }
  std::error_code renameError;
  std::filesystem::rename(temporary_, path_, renameError);
  if (renameError) {
    reason_ = renameError.message();
    abandon();
    return false;
  }
  temporary_.clear();
  // Its result is ignored, since the rename has already taken effect.
  syncFolder(path_.parent_path());
  return true;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes,
                         std::string* reason) {
  OutputFile file(path);
  if (file.write(bytes) && file.commit()) return true;
  if (reason) *reason = file.reason();
  return false;
}

std::optional<char> readSwitchFile(const std::filesystem::path& path) {
  std::optional<Bytes> bytes = readFile(path);
  if (!bytes || bytes->empty()) return std::nullopt;
  // Only the first byte counts, so a file holding "1\n" reads as '1'.
  return static_cast<char>((*bytes)[0]);
}

bool writeSwitchFile(const std::filesystem::path& path, bool on) {
  // Written as a single byte, with no newline.
  const std::uint8_t value = on ? '1' : '0';
  return writeFileAtomically(path, std::span<const std::uint8_t>(&value, 1));
}

}  // namespace lumen
