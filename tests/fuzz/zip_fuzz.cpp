/*
 * Reads any bytes as a zip archive, checks each entry's name, and aborts if the entries unpack to
 * more than the cap.
 */
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>

#include "online/zip.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::uint64_t total = 0;
  for (const auto& entry : lumen::readZip(std::span(data, size))) {
    total += entry.bytes.size();
    lumen::isSafeEntryName(entry.name);
  }
  if (total > lumen::maxZipUnpackedBytes) std::abort();
  return 0;
}
