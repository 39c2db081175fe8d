#pragma once
// Zip archives made by hand, byte by byte, for the entries no zip program
// would write (unsafe names, wrong sizes, unknown methods).
#include <cstdint>
#include <string>
#include <vector>

namespace lumen::test {

struct HandEntry {
  std::string name;
  std::vector<std::uint8_t> stored;  // the entry's data as it lies in the archive
  std::uint16_t method = 0;
  std::uint32_t unpackedSize = 0;
};

// The archive, followed by a comment of `commentLength` bytes.
std::vector<std::uint8_t> handArchive(const std::vector<HandEntry>& entries, std::size_t commentLength = 0);

// One entry's local header and data, named by `records` central-directory
// records (at most 65535) that all point at it: the trick of zip bombs.
std::vector<std::uint8_t> oneStreamArchive(const HandEntry& entry, std::size_t records);

// An entry stored as it is.
HandEntry stored(const std::string& name, const std::vector<std::uint8_t>& data);

}  // namespace lumen::test
