#pragma once
// The game's own files, fetched as a zip archive from the online service
// once the player has confirmed owning the game, and unpacked into the
// TILTMANIA folder of the per-user folder, where the search for the game's
// files finds them. Only the game's own file names are written there.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/files.h"

namespace lumen {

// The archive is a few megabytes; an answer longer than this is refused.
inline constexpr std::size_t maxArchiveBytes = std::size_t{64} << 20;

// GET /v1/tiltmania: the archive's address.
std::optional<std::string> archiveAddress(std::string* reason);

// Writes the entries whose last name part is one of the game's files into
// `userFolder`/TILTMANIA; returns how many were written, nothing when a write
// failed. Every other entry is skipped.
std::optional<int> unpackGameFiles(const std::filesystem::path& userFolder, const Bytes& archive);

// The start-up flow; false when the player declined and the game must end.
// `progress` is called about every 16 ms with the seconds since the fetch began.
bool offerGameFiles(const std::filesystem::path& userFolder, const std::function<bool()>& question,
                    const std::function<void(double)>& progress);

}  // namespace lumen
