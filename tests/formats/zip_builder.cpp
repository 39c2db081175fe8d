/*
 * Writes zip archives field by field, so tests can set any name, method and sizes, true or false.
 * handArchive lays out each entry's local header, name and data, then one central-directory record
 * per entry that points back at its header, then the end record. oneStreamArchive reuses that
 * output and repeats its single directory record. Every header field not set here stays zero.
 */
#include "zip_builder.h"

#include "base/bytes.h"

namespace lumen::test {

std::vector<std::uint8_t> handArchive(const std::vector<HandEntry>& entries, std::size_t commentLength) {
  std::vector<std::uint8_t> out;
  std::vector<std::uint32_t> locals;
  for (const auto& e : entries) {
    // Offsets of the local headers, which the directory records store at byte 42.
    locals.push_back(static_cast<std::uint32_t>(out.size()));
    // A 30-byte local header: signature, method at 8, stored size at 18, unpacked size at 22 and
    // name length at 26.
    std::vector<std::uint8_t> local(30, 0);
    putLe32(&local[0], 0x04034b50);
    putLe16(&local[8], e.method);
    putLe32(&local[18], static_cast<std::uint32_t>(e.stored.size()));
    putLe32(&local[22], e.unpackedSize);
    putLe16(&local[26], static_cast<std::uint16_t>(e.name.size()));
    out.insert(out.end(), local.begin(), local.end());
    out.insert(out.end(), e.name.begin(), e.name.end());
    out.insert(out.end(), e.stored.begin(), e.stored.end());
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const auto& e = entries[i];
    // A 46-byte directory record with the same fields two bytes later (method at 10, sizes at 20
    // and 24, name length at 28) and the local offset at 42.
    std::vector<std::uint8_t> record(46, 0);
    putLe32(&record[0], 0x02014b50);
    putLe16(&record[10], e.method);
    putLe32(&record[20], static_cast<std::uint32_t>(e.stored.size()));
    putLe32(&record[24], e.unpackedSize);
    putLe16(&record[28], static_cast<std::uint16_t>(e.name.size()));
    putLe32(&record[42], locals[i]);
    out.insert(out.end(), record.begin(), record.end());
    out.insert(out.end(), e.name.begin(), e.name.end());
  }
  // The 22-byte end record: entry counts at 8 and 10, directory offset at 16 and comment length at
  // 20.
  std::vector<std::uint8_t> end(22, 0);
  putLe32(&end[0], 0x06054b50);
  putLe16(&end[8], static_cast<std::uint16_t>(entries.size()));
  putLe16(&end[10], static_cast<std::uint16_t>(entries.size()));
  putLe32(&end[16], directory);
  // The length field is 16 bits, so a commentLength of 65536 stores 0 while all 65536 bytes are
  // still appended.
  putLe16(&end[20], static_cast<std::uint16_t>(commentLength));
  out.insert(out.end(), end.begin(), end.end());
  out.insert(out.end(), commentLength, 'c');
  return out;
}

std::vector<std::uint8_t> oneStreamArchive(const HandEntry& entry, std::size_t records) {
  const std::vector<std::uint8_t> one = handArchive({entry});
  // The directory offset sits at byte 16 of the 22-byte end record, six bytes from the end.
  const std::size_t directory = le32(&one[one.size() - 6]);
  const std::size_t recordSize = 46 + entry.name.size();
  // Keeps the local header, the data and the first directory record, then repeats that record, so
  // every copy points at offset 0.
  std::vector<std::uint8_t> out(one.begin(), one.begin() + static_cast<std::ptrdiff_t>(directory + recordSize));
  for (std::size_t i = 1; i < records; ++i) {
    out.insert(out.end(), one.begin() + static_cast<std::ptrdiff_t>(directory),
               one.begin() + static_cast<std::ptrdiff_t>(directory + recordSize));
  }
  std::vector<std::uint8_t> end(one.end() - 22, one.end());
  putLe16(&end[8], static_cast<std::uint16_t>(records));
  putLe16(&end[10], static_cast<std::uint16_t>(records));
  // Sets the directory size field at 12 so it covers all the copies.
  putLe32(&end[12], static_cast<std::uint32_t>(records * recordSize));
  out.insert(out.end(), end.begin(), end.end());
  return out;
}

HandEntry stored(const std::string& name, const std::vector<std::uint8_t>& data) {
  // Method 0 stores the data as it is, so the unpacked size is the data length.
  return {name, data, 0, static_cast<std::uint32_t>(data.size())};
}

}  // namespace lumen::test
