#include "app/files.h"

#include <cstdio>
#include <system_error>

namespace lumen {

std::string pathText(const std::filesystem::path& path) {
  std::u8string text = path.u8string();
  return std::string(text.begin(), text.end());
}

std::optional<Bytes> readFile(const std::filesystem::path& path) {
  std::FILE* file = std::fopen(path.c_str(), "rb");
  if (!file) return std::nullopt;
  Bytes bytes;
  std::uint8_t chunk[65536];
  bool failed = false;
  for (;;) {
    std::size_t got = std::fread(chunk, 1, sizeof chunk, file);
    bytes.insert(bytes.end(), chunk, chunk + got);
    if (got < sizeof chunk) {
      failed = std::ferror(file) != 0;
      break;
    }
  }
  std::fclose(file);
  if (failed) return std::nullopt;
  return bytes;
}

bool writeFileAtomically(const std::filesystem::path& path, std::span<const std::uint8_t> bytes) {
  std::filesystem::path temporary = path;
  temporary += ".tmp";
  std::error_code ignored;
  std::FILE* file = std::fopen(temporary.c_str(), "wb");
  if (!file) {
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  bool written = bytes.empty() || std::fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
  written = (std::fclose(file) == 0) && written;
  if (!written) {
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  std::error_code renameError;
  std::filesystem::rename(temporary, path, renameError);
  if (renameError) {
    std::filesystem::remove(temporary, ignored);
    return false;
  }
  return true;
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
