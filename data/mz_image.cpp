/*
 * Parses an MZ header into a load-image range, an entry point, relocation positions and a segment
 * table. The constructor does all the work and throws DataError on a bad header; the accessors
 * only slice the owned file bytes. Segments are the distinct values of the entry CS and of every
 * relocated word, kept sorted by the set, each running to the next segment's start or the image's
 * end, so segmentBytes finds only values that appeared there.
 */
#include "data/mz_image.h"

#include <algorithm>
#include <set>

#include "base/bytes.h"
#include "base/data_error.h"

namespace lumen {

MzImage::MzImage(Bytes file, std::string name) : name_(std::move(name)), file_(std::move(file)) {
  if (file_.size() < 28 || file_[0] != 'M' || file_[1] != 'Z') throw DataError(name_ + ": not an MZ executable");
  const std::uint8_t* header = file_.data();
  // The header size is stored in 16-byte paragraphs: 2 paragraphs is 32 bytes.
  const std::uint64_t headerSize = std::uint64_t{le16(header + 8)} * 16;
  // A last-page count of 0 means the last page is full. With no pages at all
  // a partial last page would go below zero: nothing is declared then.
  const std::int64_t lastPage = le16(header + 2);
  std::int64_t declared = std::int64_t{le16(header + 4)} * 512;
  // For example 3 pages with a last-page count of 100: 1536 - 412 = 1124 bytes.
  if (lastPage != 0) declared = std::max<std::int64_t>(0, declared - (512 - lastPage));
  // A file shorter than its declared size is read up to its own end.
  const std::uint64_t end = std::min<std::uint64_t>(file_.size(), static_cast<std::uint64_t>(declared));
  if (headerSize > end) throw DataError(name_ + ": corrupt MZ header");
  imageStart_ = headerSize;
  imageSize_ = end - headerSize;
  entryIp_ = le16(header + 20);
  entryCs_ = le16(header + 22);

  std::set<std::uint16_t> values{entryCs_};
  const std::uint64_t relocationCount = le16(header + 6);
  const std::uint64_t relocationTable = le16(header + 24);
  const std::uint8_t* image = file_.data() + imageStart_;
  for (std::uint64_t i = 0; i < relocationCount; ++i) {
    const std::uint64_t entry = relocationTable + 4 * i;
    // An entry running past the header is taken as the end of the table.
    if (entry + 4 > headerSize) break;
    // Each table entry holds an offset and then a segment, so the position is segment * 16 +
    // offset.
    const std::uint64_t position = std::uint64_t{le16(file_.data() + entry + 2)} * 16 + le16(file_.data() + entry);
    if (position + 2 > imageSize_) continue;
    values.insert(le16(image + position));
    relocations_.push_back(position);
  }
  for (std::uint16_t value : values) {
    const std::uint64_t offset = std::uint64_t{value} * 16;
    // A value whose start lies at or beyond the image's end is dropped, so even the entry CS may
    // have no segment.
    if (offset < imageSize_) segments_.push_back({value, offset, 0});
  }
  for (std::size_t i = 0; i < segments_.size(); ++i) {
    // The set yields values in ascending order, so offsets ascend too and each size is the gap to
    // the next start.
    const std::uint64_t next = i + 1 < segments_.size() ? segments_[i + 1].offset : imageSize_;
    segments_[i].size = next - segments_[i].offset;
  }
}

namespace {
Bytes readWhole(const std::filesystem::path& path) {
  std::optional<Bytes> bytes = readFile(path);
  if (!bytes) throw DataError("cannot read " + pathText(path));
  return std::move(*bytes);
}
}  // namespace

MzImage::MzImage(const std::filesystem::path& path) : MzImage(readWhole(path), pathText(path)) {}

std::span<const std::uint8_t> MzImage::image() const {
  return std::span<const std::uint8_t>(file_.data() + imageStart_, imageSize_);
}

std::span<const std::uint8_t> MzImage::farPointer(std::uint16_t segment, std::uint16_t offset) const {
  const std::uint64_t position = std::uint64_t{segment} * 16 + offset;
  // A position equal to the image size is allowed and yields an empty span.
  if (position > imageSize_) throw DataError(name_ + ": far pointer outside image");
  return image().subspan(position);
}

std::span<const std::uint8_t> MzImage::segmentBytes(std::uint16_t segment) const {
  for (const MzSegment& s : segments_) {
    if (s.value == segment) return image().subspan(s.offset, s.size);
  }
  throw DataError(name_ + ": unknown segment");
}

}  // namespace lumen
