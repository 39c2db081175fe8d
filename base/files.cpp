#include "base/files.h"

#ifdef _WIN32
#include <fcntl.h>
#include <io.h>
#include <sys/stat.h>
#include <windows.h>
#else
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

#include <cerrno>
#include <cstring>
#include <system_error>

namespace lumen {

namespace {
std::optional<Bytes> unread(std::string* reason, std::string text) {
  if (reason) *reason = std::move(text);
  return std::nullopt;
}

// The few calls that differ between the systems: opening by a path (UTF-16
// on Windows), reading, flushing to the disk and replacing a file.
#ifdef _WIN32
using Descriptor = int;

Descriptor openForReading(const std::filesystem::path& path) {
  return ::_wopen(path.c_str(), _O_RDONLY | _O_BINARY | _O_NOINHERIT);
}

// 0 for a regular file, else why not.
const char* notRegular(Descriptor descriptor) {
  struct _stat64 info {};
  if (::_fstat64(descriptor, &info) != 0) return "not a regular file";
  if ((info.st_mode & _S_IFMT) == _S_IFDIR) return "a folder, not a file";
  return (info.st_mode & _S_IFMT) == _S_IFREG ? nullptr : "not a regular file";
}

long long readSome(Descriptor descriptor, std::uint8_t* buffer, unsigned size) {
  return ::_read(descriptor, buffer, size);
}

void closeDescriptor(Descriptor descriptor) { ::_close(descriptor); }

std::FILE* openForWriting(const std::filesystem::path& path) { return ::_wfopen(path.c_str(), L"wb"); }

bool syncFile(std::FILE* file) {
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  return handle != INVALID_HANDLE_VALUE && ::FlushFileBuffers(handle);
}

// MOVEFILE_WRITE_THROUGH returns only when the rename is on the disk.
bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason) {
  if (::MoveFileExW(from.c_str(), to.c_str(), MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH)) return true;
  reason = std::system_category().message(static_cast<int>(::GetLastError()));
  return false;
}

// Only a disk file can be written over; standard output is switched to binary
// so that no line end is changed on the way.
long outputStart(std::FILE* file) {
  ::_setmode(::_fileno(file), _O_BINARY);
  const auto handle = reinterpret_cast<HANDLE>(::_get_osfhandle(::_fileno(file)));
  return ::GetFileType(handle) == FILE_TYPE_DISK ? std::ftell(file) : -1;
}
#else
using Descriptor = int;

// Opened without waiting, so that a FIFO under the name does not block
// before it is seen not to be a regular file.
Descriptor openForReading(const std::filesystem::path& path) {
  return ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
}

const char* notRegular(Descriptor descriptor) {
  struct stat info {};
  if (::fstat(descriptor, &info) != 0) return "not a regular file";
  if (S_ISDIR(info.st_mode)) return "a folder, not a file";
  return S_ISREG(info.st_mode) ? nullptr : "not a regular file";
}

long long readSome(Descriptor descriptor, std::uint8_t* buffer, unsigned size) {
  return ::read(descriptor, buffer, size);
}

void closeDescriptor(Descriptor descriptor) { ::close(descriptor); }

std::FILE* openForWriting(const std::filesystem::path& path) { return std::fopen(path.c_str(), "wb"); }

bool syncFile(std::FILE* file) { return ::fsync(fileno(file)) == 0; }

// Makes a rename or a new name inside FOLDER last through a power cut.
void syncFolder(const std::filesystem::path& folder) {
  const int descriptor = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descriptor < 0) return;
  ::fsync(descriptor);
  ::close(descriptor);
}

bool replaceFile(const std::filesystem::path& from, const std::filesystem::path& to, std::string& reason) {
  std::error_code error;
  std::filesystem::rename(from, to, error);
  if (error) {
    reason = error.message();
    return false;
  }
  syncFolder(to.parent_path());
  return true;
}

// Standard output may be a file opened by the shell at some offset, or for
// appending, where the start cannot be written over.
long outputStart(std::FILE* file) {
  const int flags = ::fcntl(fileno(file), F_GETFL);
  return flags >= 0 && (flags & O_APPEND) == 0 ? std::ftell(file) : -1;
}
#endif
}  // namespace

std::filesystem::path pathFromText(std::string_view text) {
  return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()), text.size()));
}

std::string pathText(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<Bytes> readFile(const std::filesystem::path& path, std::string* reason) {
  const Descriptor descriptor = openForReading(path);
  if (descriptor < 0) {
    const int error = errno;
    std::error_code ignored;
    // Windows refuses to open a folder at all.
    if (std::filesystem::is_directory(path, ignored)) return unread(reason, "a folder, not a file");
    return unread(reason, std::strerror(error));
  }
  if (const char* why = notRegular(descriptor)) {
    closeDescriptor(descriptor);
    return unread(reason, why);
  }
  Bytes bytes;
  std::uint8_t chunk[65536];
  for (;;) {
    const long long got = readSome(descriptor, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      const int error = errno;
      closeDescriptor(descriptor);
      return unread(reason, std::strerror(error));
    }
    if (got == 0) break;
    bytes.insert(bytes.end(), chunk, chunk + got);
  }
  closeDescriptor(descriptor);
  return bytes;
}

OutputFile::OutputFile(const std::filesystem::path& path) : path_(path) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  const bool special = !error && std::filesystem::exists(status) && !std::filesystem::is_regular_file(status);
  if (!special) {
    temporary_ = path;
    temporary_ += ".tmp";
  }
  file_ = openForWriting(special ? path_ : temporary_);
  if (!file_) fail(errno);
}

OutputFile::OutputFile() : path_("-"), file_(stdout), ownsFile_(false), start_(outputStart(stdout)) {}

OutputFile::~OutputFile() { abandon(); }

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
  if (!temporary_.empty() && !failed() && !syncFile(file_)) fail(errno);
  if (ownsFile_ && std::fclose(file_) != 0) fail(errno);
  file_ = nullptr;
  if (failed() || temporary_.empty()) {
    abandon();
    return !failed();
  }
  if (!replaceFile(temporary_, path_, reason_)) {
    abandon();
    return false;
  }
  temporary_.clear();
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
  return static_cast<char>((*bytes)[0]);
}

bool writeSwitchFile(const std::filesystem::path& path, bool on) {
  const std::uint8_t value = on ? '1' : '0';
  return writeFileAtomically(path, std::span<const std::uint8_t>(&value, 1));
}

}  // namespace lumen
