#pragma once
// The zip archives the game's files may come in (PKWARE's format, entries
// stored or deflated; no ZIP64, no encryption), and the rule for which entry
// names may be unpacked.
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/files.h"

namespace lumen {

// An archive unpacks to at most this much in all; entries beyond it are
// skipped (the game's files are a few megabytes).
inline constexpr std::uint64_t maxZipUnpackedBytes = std::uint64_t{256} << 20;

struct ZipEntry {
  std::string name;  // as stored, "/" between folders
  Bytes bytes;
};

// The files of an archive in the order of its central directory. Entries
// that cannot be read are logged and left out; CRCs are not compared.
std::vector<ZipEntry> readZip(std::span<const std::uint8_t> archive);

// A name from an archive as it may be shown: control characters become "?".
std::string printableEntryName(std::string_view name);

// Whether a name may become a path below the folder an archive is unpacked
// into: relative, no "." or ".." parts, no hidden or Mac resource parts,
// no backslashes, colons or control characters, and not a folder.
bool isSafeEntryName(std::string_view name);

// Why a name may not be unpacked, in a few words; empty when it may.
std::string_view entryNameProblem(std::string_view name);

}  // namespace lumen
