#pragma once
// The zip archives the game's files may come in (PKWARE's format, entries
// stored or deflated; no ZIP64, no encryption), and the rule for which entry
// names may be unpacked.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace lumen {

// An archive unpacks to at most this much in all, counting every byte the
// decoder wrote, also for entries that then fail; entries beyond it are
// skipped (the game's files are a few megabytes).
inline constexpr std::uint64_t maxZipUnpackedBytes = std::uint64_t{256} << 20;

// Which entry names are wanted; the others are passed over before their data
// is touched.
using ZipNameFilter = std::function<bool(std::string_view name)>;

struct ZipEntry {
  std::string name;  // as stored, "/" between folders
  Bytes bytes;
};

// The files of an archive in the order of its central directory, only those
// `wanted` accepts (all without it). Entries that cannot be read are logged
// and left out, and so is an entry whose header or data overlaps those of an
// entry before it (one stream named many times); CRCs are not compared.
// `budget` is what all entries may unpack to together.
std::vector<ZipEntry> readZip(std::span<const std::uint8_t> archive, const ZipNameFilter& wanted = {},
                              std::uint64_t budget = maxZipUnpackedBytes);

// A name from an archive as it may be shown: control characters become "?".
std::string printableEntryName(std::string_view name);

// Whether a name may become a path below the folder an archive is unpacked
// into: relative, no "." or ".." parts, no hidden or Mac resource parts,
// no backslashes, colons or control characters, and not a folder.
bool isSafeEntryName(std::string_view name);

// Why a name may not be unpacked, in a few words; empty when it may.
std::string_view entryNameProblem(std::string_view name);

}  // namespace lumen
