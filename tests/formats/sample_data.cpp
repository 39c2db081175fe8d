/*
 * Builds inputs for the compression tests. It makes a repeatable sample of real file bytes from
 * the test data tree, and a raw DEFLATE stream of any bytes made by zlib to check readers against.
 */
#include "sample_data.h"

#include <zlib.h>

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "support/test_support.h"

namespace lumen::test {

std::vector<std::uint8_t> mixedSample(std::size_t count) {
  std::vector<std::filesystem::path> files;
  // Walks everything under usr/share of the test data and leaves out files whose extension marks
  // them as already compressed.
  for (const auto& entry : std::filesystem::recursive_directory_iterator(testDataDir() / "usr" / "share")) {
    if (!entry.is_regular_file()) continue;
    const std::string extension = entry.path().extension().string();
    if (extension == ".gz" || extension == ".png" || extension == ".jpg" || extension == ".gif") continue;
    files.push_back(entry.path());
  }
  // Sorting the paths makes the sample the same on every run, whatever order the directory walk
  // gives.
  std::sort(files.begin(), files.end());
  std::vector<std::uint8_t> sample;
  for (const auto& file : files) {
    if (sample.size() >= count) break;
    const auto bytes = readBytes(file);
    // Takes only as many bytes of the last file as are needed to reach count. If the files hold
    // fewer bytes in all, the sample is simply shorter.
    sample.insert(sample.end(), bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(
                                                                   std::min(bytes.size(), count - sample.size())));
  }
  return sample;
}

std::vector<std::uint8_t> zlibDeflateRaw(const std::vector<std::uint8_t>& data, int level, int windowBits,
                                         int strategy) {
  z_stream stream{};
  // The negative window size asks zlib for a raw stream with no zlib header or checksum.
  if (deflateInit2(&stream, level, Z_DEFLATED, -windowBits, 8, strategy) != Z_OK) {
    throw std::runtime_error("deflateInit2 failed");
  }
  // deflateBound sizes the buffer so that a single deflate call with Z_FINISH can write the whole
  // stream.
  std::vector<std::uint8_t> packed(deflateBound(&stream, data.size()));
  stream.next_in = const_cast<Bytef*>(data.data());
  stream.avail_in = static_cast<uInt>(data.size());
  stream.next_out = packed.data();
  stream.avail_out = static_cast<uInt>(packed.size());
  const int result = deflate(&stream, Z_FINISH);
  packed.resize(stream.total_out);
  deflateEnd(&stream);
  // deflateEnd runs before this check, so the stream is released even when the result is an error.
  if (result != Z_STREAM_END) throw std::runtime_error("deflate did not finish");
  return packed;
}

}  // namespace lumen::test
