#pragma once
// Picture sets from the online service: high-resolution replacement pictures
// and the prompt letters, described by a small text, checked picture by
// picture against their SHA-256 digests and sizes, and put in place as a
// folder named by the set's version under `art` in the per-user folder.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <future>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "online/prompt_screens.h"

namespace lumen {

// One picture of a set is at most this long; a description naming a longer
// one is refused.
inline constexpr std::uint64_t maxArtFileBytes = std::uint64_t{64} << 20;

struct ArtFile {
  std::string digest;  // SHA-256 of the picture, 64 lower-case hexadecimal digits
  std::uint64_t size = 0;
  std::string name;  // 1-64 of a-z, 0-9, "_", then ".png"
  std::string url;
  bool operator==(const ArtFile&) const = default;
};

struct ArtSet {
  std::int32_t version = 0;
  std::int32_t format = 0;
  std::vector<ArtFile> files;
  bool operator==(const ArtSet&) const = default;
};

struct InstalledArtSet {
  std::filesystem::path folder;
  ArtSet set;
};

struct ArtProgress {
  std::atomic<std::uint64_t> downloaded{0};
  std::atomic<bool> cancel{false};
};

// The description as the service sends it and `set.txt` keeps it.
std::optional<ArtSet> parseArtSet(std::string_view text);
std::string describeArtSet(const ArtSet& set);

// GET /v1/art.
std::optional<ArtSet> fetchArtSet(std::string* reason);

// The highest version under `art` whose folder name and set.txt agree.
std::optional<InstalledArtSet> readInstalledSet(const std::filesystem::path& userFolder);

// Bytes of the pictures the installed set cannot give (same name and digest);
// a sum beyond 64 bits stays at the largest value.
std::uint64_t downloadSize(const ArtSet& set, const InstalledArtSet* installed);

// Whether the installed set can give every picture: then the set is put in
// place without asking.
bool installedHasEveryFile(const ArtSet& set, const InstalledArtSet* installed);

// Whole megabytes rounded up, at least 1: "3 MB".
std::string sizeText(std::uint64_t bytes);

// Fetches (or reuses) every picture, checks it and puts the set in place;
// older versions are removed after. False with the reason on any failure,
// which leaves the installed set as it was.
bool installArtSet(const std::filesystem::path& userFolder, const ArtSet& set, const InstalledArtSet* installed,
                   ArtProgress& progress, std::string& reason);

// The last version the player turned down, 0 for none.
std::int32_t readDeclinedVersion(const std::filesystem::path& userFolder);
void writeDeclinedVersion(const std::filesystem::path& userFolder, std::int32_t version);

// The start-up flow: notes the installed set in `setFolder`, then offers a
// newer set from the background query. `screens` is null when there are no
// prompt letters (nothing is asked then). False when the player asked to quit.
bool offerArtSet(const std::filesystem::path& userFolder, const std::shared_future<std::optional<ArtSet>>* query,
                 PromptScreens* screens, std::optional<std::filesystem::path>& setFolder);

}  // namespace lumen
