#pragma once
// The picture set offered from a folder of PNG pictures. Each picture's
// digest is computed once and kept while its size and last-write time stay
// the same, so a request for the set reads the folder's listing, not every
// picture.
#include <cstdint>
#include <filesystem>
#include <map>
#include <mutex>
#include <string>

namespace lumen {

class ArtCatalog {
 public:
  explicit ArtCatalog(std::filesystem::path folder) : folder_(std::move(folder)) {}

  // The set description, with addresses under `publicUrl`.
  std::string describe(const std::string& publicUrl);

 private:
  struct Picture {
    std::uintmax_t size = 0;
    std::filesystem::file_time_type written;
    std::string digest;
  };

  std::filesystem::path folder_;
  std::mutex mutex_;
  std::map<std::string, Picture> pictures_;  // by file name, as last seen
};

// The set description for the pictures in `folder`, with addresses under `publicUrl`.
std::string describeArtFolder(const std::filesystem::path& folder, const std::string& publicUrl);

// A picture's file name as the set offers it: lower-case letters, digits and
// "_", ending in ".png".
bool isPictureFileName(const std::string& name);

}  // namespace lumen
