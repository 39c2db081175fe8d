/*
 * Builds a text listing of a folder's PNG pictures, giving each one's SHA-256 digest, size, name
 * and download address. Digests are cached between calls under the file name and reused while size
 * and last-write time match. describe rescans the whole folder under the mutex and replaces the
 * cache with what it found, so removed files drop out.
 */
#include "server/art_catalog.h"

#include <algorithm>
#include <optional>

#include "base/files.h"
#include "data/sha256.h"

namespace lumen {

bool isPictureFileName(const std::string& name) {
  // Rejects names over 68 characters and a bare ".png". For example, "moon_2.png" passes but
  // "Moon.png" does not.
  if (name.size() <= 4 || name.size() > 68 || !name.ends_with(".png")) return false;
  return std::all_of(name.begin(), name.end() - 4,
                     [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_'; });
}

std::string ArtCatalog::describe(const std::string& publicUrl) {
  std::string version = "1";
  if (std::optional<Bytes> text = readFile(folder_ / "version.txt")) {
    version.assign(text->begin(), text->end());
    while (!version.empty() && (version.back() == '\n' || version.back() == '\r' || version.back() == ' '))
      version.pop_back();
  }
  std::lock_guard lock(mutex_);
  std::map<std::string, Picture> seen;
  std::error_code error;
  // An error opening or advancing the listing ends the scan quietly, keeping the pictures seen so
  // far.
  for (std::filesystem::directory_iterator it(folder_, error), end; !error && it != end; it.increment(error)) {
    const std::string name = it->path().filename().string();
    std::error_code statError;
    if (!isPictureFileName(name) || !it->is_regular_file(statError)) continue;
    Picture picture{it->file_size(statError), it->last_write_time(statError), {}};
    if (statError) continue;
    const auto known = pictures_.find(name);
    if (known != pictures_.end() && known->second.size == picture.size && known->second.written == picture.written) {
      picture.digest = known->second.digest;
    } else {
      const std::optional<Bytes> bytes = readFile(it->path());
      if (!bytes) continue;
      // The size comes from the bytes actually read, so it always matches the digest stored with
      // it.
      picture.size = bytes->size();
      picture.digest = sha256Hex(*bytes);
    }
    seen.emplace(name, std::move(picture));
  }
  pictures_ = std::move(seen);
  std::string text = "version " + version + "\nformat 1\n";
  for (const auto& [name, picture] : pictures_) {
    text += picture.digest + " " + std::to_string(picture.size) + " " + name + " " + publicUrl + "/v1/art/" + name +
            "\n";
  }
  return text;
}

std::string describeArtFolder(const std::filesystem::path& folder, const std::string& publicUrl) {
  return ArtCatalog(folder).describe(publicUrl);
}

}  // namespace lumen
