/*
 * Reads stored and deflated files out of a zip archive held in memory, and judges entry names.
 * readZip finds the end record near the tail and walks the central directory it points to. For
 * each wanted file it checks the local header and data bounds, skips data that overlaps an entry
 * already taken, and unpacks within one byte budget shared by all entries. entryNameProblem gives
 * the reason a name may not become a path, which isSafeEntryName reduces to yes or no, and
 * printableEntryName makes names fit for the log.
 */
#include "online/zip.h"

#include <algorithm>
#include <iterator>
#include <map>

#include "base/bytes.h"
#include "base/log.h"
#include "online/deflate.h"

namespace lumen {
namespace {

constexpr std::uint32_t endSignature = 0x06054b50;
constexpr std::uint32_t directorySignature = 0x02014b50;
constexpr std::uint32_t localSignature = 0x04034b50;
constexpr std::size_t endRecordSize = 22;
constexpr std::size_t directoryRecordSize = 46;
constexpr std::size_t localHeaderSize = 30;
// The longest comment the end record's 16-bit length can state; it bounds how far back from the
// tail the end record can sit.
constexpr std::size_t longestComment = 65535;

}  // namespace

std::string printableEntryName(std::string_view name) {
  std::string shown(name);
  for (char& c : shown) {
    // Bytes from 0x80 up stay as they are: "a\nb" shows as "a?b".
    if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) c = '?';
  }
  return shown;
}

std::string_view entryNameProblem(std::string_view name) {
  if (name.empty()) return "an empty name";
  if (name.front() == '/') return "an absolute path";
  for (char c : name) {
    if (c == '\\') return "a backslash, which could lead outside the folder";
    // A colon anywhere could name a drive or, on Windows, a hidden stream of a file.
    if (c == ':') return "a colon, which could name a drive or a hidden stream";
    if (static_cast<unsigned char>(c) < 0x20) return "a control character in the name";
  }
  // The name is checked part by part between slashes: in "maps/../x" the part ".." is refused.
  std::size_t start = 0;
  for (;;) {
    const std::size_t slash = name.find('/', start);
    const std::string_view part = name.substr(start, slash == std::string_view::npos ? std::string_view::npos : slash - start);
    // "maps/" ends in an empty part and is a folder, while "a//b" has an empty part in the middle.
    if (part.empty()) return slash == std::string_view::npos ? "a folder, not a file" : "an empty folder name";
    if (part == "." || part == "..") return "a name that could lead outside the folder";
    // Any part starting with a dot, such as ".git", is refused here.
    if (part == "__MACOSX" || part.front() == '.') return "a hidden file or a Mac resource file";
    if (slash == std::string_view::npos) return {};
    start = slash + 1;
  }
}

bool isSafeEntryName(std::string_view name) { return entryNameProblem(name).empty(); }

std::vector<ZipEntry> readZip(std::span<const std::uint8_t> archive, const ZipNameFilter& wanted,
                              std::uint64_t budget) {
  std::vector<ZipEntry> entries;
  const std::uint64_t size = archive.size();
  std::uint64_t end = 0;
  bool foundEnd = false;
  if (size >= endRecordSize) {
    const std::uint64_t lowest = size > endRecordSize + longestComment ? size - endRecordSize - longestComment : 0;
    // Tries every start from size - 22 down to `lowest`, so the signature nearest the end wins: a
    // 100-byte archive is tried at 78 down to 0.
    for (std::uint64_t at = size - endRecordSize + 1; at-- > lowest;) {
      if (le32(&archive[at]) == endSignature) {
        end = at;
        foundEnd = true;
        break;
      }
    }
  }
  if (!foundEnd) {
    logError("not a zip archive");
    return entries;
  }

  // The search bounds keep the whole 22-byte end record inside the archive, so both reads stay in
  // range.
  const std::uint16_t count = le16(&archive[end + 10]);
  std::uint64_t record = le32(&archive[end + 16]);
  std::uint64_t unpackedTotal = 0;
  // The stretches of the archive (local header to end of data) of the entries
  // taken so far, by their first byte.
  std::map<std::uint64_t, std::uint64_t> claimed;
  for (std::uint16_t i = 0; i < count; ++i) {
    // The stated count is only an upper bound: the walk stops at the first record out of bounds or
    // without its signature.
    if (record + directoryRecordSize > size || le32(&archive[record]) != directorySignature) break;
    const std::uint8_t* header = &archive[record];
    const std::uint16_t method = le16(header + 10);
    const std::uint64_t packedSize = le32(header + 20);
    const std::uint64_t unpackedSize = le32(header + 24);
    const std::uint64_t nameLength = le16(header + 28);
    const std::uint64_t extraLength = le16(header + 30);
    const std::uint64_t commentLength = le16(header + 32);
    const std::uint64_t local = le32(header + 42);
    if (record + directoryRecordSize + nameLength > size) break;
    std::string name(reinterpret_cast<const char*>(header + directoryRecordSize), nameLength);
    // Extra and comment lengths may carry `record` past the end; the check at the top of the next
    // round stops the walk.
    record += directoryRecordSize + nameLength + extraLength + commentLength;

    if (name.empty() || name.back() == '/') continue;  // folders
    if (wanted && !wanted(name)) continue;
    if (local + localHeaderSize > size || le32(&archive[local]) != localSignature) continue;
    // The data starts after the local header's own name and extra lengths, which may differ from
    // those in the directory.
    const std::uint64_t dataAt = local + localHeaderSize + le16(&archive[local + 26]) + le16(&archive[local + 28]);
    // Written as a subtraction so that a huge packed size cannot overflow the sum.
    if (dataAt > size || packedSize > size - dataAt) continue;
    const std::uint64_t dataEnd = dataAt + packedSize;
    // Taken stretches never overlap one another, so only the last one starting before `dataEnd`
    // can overlap this one. With 100→200 taken, an entry at 150 ending 250 is refused, while one
    // at 200 ending 300 is accepted.
    if (auto next = claimed.lower_bound(dataEnd); next != claimed.begin() && std::prev(next)->second > local) {
      logError(printableEntryName(name) + ": shares its data with another entry");
      continue;
    }
    claimed.emplace(local, dataEnd);
    const auto data = archive.subspan(dataAt, packedSize);

    // `unpackedTotal` never exceeds `budget`, since each entry adds at most its stated size after
    // this check, so the subtraction cannot wrap.
    const std::uint64_t left = budget - unpackedTotal;
    if (unpackedSize > left) {
      logError(printableEntryName(name) + ": too large to unpack");
      continue;
    }
    ZipEntry entry{std::move(name), {}};
    bool rightSize = false;
    if (method == 0) {
      // A stored entry must state equal packed and unpacked sizes, or it is refused as the wrong
      // size.
      rightSize = packedSize == unpackedSize;
      if (rightSize) entry.bytes.assign(data.begin(), data.end());
    } else if (method == 8) {
      // Reserved as far as the packed bytes could reach, with the room the
      // decoder keeps past its write position, so the buffer never moves.
      // The decoder stops at the stated size: a stream that goes on fails
      // with exactly that many bytes written.
      entry.bytes.reserve(std::min(unpackedSize, packedSize * maxDeflateExpansion) + inflateSlack);
      const bool whole = inflateRaw(data, entry.bytes, unpackedSize);
      // A stream that ran on past the stated size fills it exactly and is not caught here; it ends
      // below as the wrong size.
      if (!whole && entry.bytes.size() < unpackedSize) {
        unpackedTotal += entry.bytes.size();
        logError(printableEntryName(entry.name) + ": cannot be unpacked");
        continue;
      }
      rightSize = whole && entry.bytes.size() == unpackedSize;
    } else {
      logError(printableEntryName(entry.name) + ": packed in a way this reader does not know");
      continue;
    }
    // Counted against the budget even when the entry is then refused.
    unpackedTotal += entry.bytes.size();
    if (!rightSize) {
      logError(printableEntryName(entry.name) + ": unpacked to the wrong size");
      continue;
    }
    entries.push_back(std::move(entry));
  }
  return entries;
}

}  // namespace lumen
