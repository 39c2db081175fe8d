#pragma once
// The game's own files, fetched as a zip archive from the online service
// once the player has confirmed owning the game, and unpacked into the
// TILTMANIA folder of the per-user folder, where the search for the game's
// files finds them. Only the game's own file names are written there.
#include <atomic>
#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

#include "base/files.h"
#include "online/prompt_screens.h"

namespace lumen {

// The archive is a few megabytes; an answer longer than this is refused.
inline constexpr std::size_t maxArchiveBytes = std::size_t{64} << 20;

// The whole fetch, address and archive, is given up after this long.
inline constexpr std::chrono::milliseconds archiveFetchDeadline = std::chrono::minutes(10);

// GET /v1/tiltmania: the archive's address. Setting `*cancel` ends it.
std::optional<std::string> archiveAddress(std::string* reason, const std::atomic<bool>* cancel = nullptr);

// Writes the entries whose last name part is one of the game's files into
// `userFolder`/TILTMANIA; returns how many were written, nothing when a write
// failed. Every other entry is skipped.
std::optional<int> unpackGameFiles(const std::filesystem::path& userFolder, const Bytes& archive);

// One frame of the fetch's busy screen, given the seconds since the fetch
// began and whether it is being stopped; returns what the player did since
// the last frame (Escape stops the fetch, a quit also ends the game).
using FetchProgress = std::function<PromptEvent(double seconds, bool stopping)>;

// The start-up flow; false when the player declined, or quit during the
// fetch, and the game must end. `progress` is called about every 16 ms.
bool offerGameFiles(const std::filesystem::path& userFolder, const std::function<bool()>& question,
                    const FetchProgress& progress, std::chrono::milliseconds deadline = archiveFetchDeadline);

}  // namespace lumen
