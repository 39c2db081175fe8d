/*
 * Splits a table program's MZ image into the parts the renderer needs by walking its segments in
 * order. Four leading blocks come first, then blocks sorted by size up to the first one that
 * begins with FORM; among those, the collision masks are the blocks of exactly 23040 bytes. Four
 * IFF strips follow and are stacked into the picture, then three more masks, then the remaining
 * blocks. A layout that breaks this order throws DataError with the file name put before the
 * reason.
 */
#include "physics/table_layout.h"

#include <algorithm>
#include <cstring>

#include "base/data_error.h"

namespace lumen {

namespace {

constexpr std::uint64_t maskBytes = 23040;
constexpr std::array<const char*, 4> tableNames{"Carnival", "Turbo Jam", "Quiz Night", "Graveyard"};

// A mask copied from the image; a source that ends early leaves zeros.
TableMask copyMask(std::span<const std::uint8_t> image, std::uint64_t offset) {
  TableMask mask;
  // An offset past the image gives an all-zero mask, and one that is 10 bytes before the end
  // copies 10 bytes and leaves 23030 zeros.
  if (offset < image.size()) {
    const std::uint64_t n = std::min<std::uint64_t>(maskBytes, image.size() - offset);
    std::copy_n(image.begin() + static_cast<std::ptrdiff_t>(offset), n, mask.bytes.begin());
  }
  return mask;
}

}  // namespace

TableLayout readTableLayout(Bytes file, const std::string& fileName, int table) {
  const auto fail = [&fileName](const char* reason) { throw DataError(fileName + reason); };
  // table & 3 keeps any number within 0 to 3, so 5 reads as 1.
  TableLayout layout{.table = table & 3, .name = tableNames[static_cast<std::size_t>(table & 3)],
                     .image = MzImage(std::move(file), fileName)};
  const std::vector<MzSegment>& segments = layout.image.segments();
  const std::span<const std::uint8_t> image = layout.image.image();
  const auto bytesOf = [&image](const MzSegment& s) { return image.subspan(s.offset, s.size); };
  if (segments.size() < 20) fail(": unexpected segment layout");
  layout.codeBlock = segments[0];
  layout.dataBlock = segments[1];
  layout.block2 = segments[2];
  layout.block3 = segments[3];

  std::size_t next = 4;
  int masksBefore = 0;
  for (; next < segments.size(); ++next) {
    const MzSegment& s = segments[next];
    // The size test makes sure the four compared bytes exist; the walk stops at the first strip,
    // which the loop below starts from.
    if (s.size > 12 && std::memcmp(bytesOf(s).data(), "FORM", 4) == 0) break;
    if (s.size == maskBytes) {
      // Every mask-sized block is counted but only the first three are kept, so four such blocks
      // fail just as two do.
      if (masksBefore < 3) layout.masks[static_cast<std::size_t>(masksBefore)] = copyMask(image, s.offset);
      ++masksBefore;
    } else if (s.size == 24448) {
      layout.block24448 = s;
      // Masks 7 and 8 begin 1408 and 25600 bytes into the block, so they need 25600 + 23040 =
      // 48640 bytes of image from its start.
      if (layout.image.imageSize() - s.offset >= 48640) {
        layout.masks[6] = copyMask(image, s.offset + 1408);
        layout.masks[7] = copyMask(image, s.offset + 25600);
      }
    } else if (s.size == 24192) {
      layout.block24192 = s;
    } else if (s.size > 12000) {
      layout.largeBlock = s;
    } else {
      layout.smallBlocks.push_back(s);
    }
  }
  if (masksBefore != 3) fail(": expected three collision masks");

  layout.picture.assign(static_cast<std::size_t>(TableLayout::pictureWidth * TableLayout::pictureHeight), 0);
  for (std::size_t k = 0; k < 4; ++k, ++next) {
    if (next >= segments.size()) fail(": missing image strip");
    IffPicture strip = decodeIff(bytesOf(segments[next]));
    if (!strip.valid || strip.width != TableLayout::pictureWidth) fail(": bad image strip");
    // A strip taller than 144 rows gives only its first 144, and a shorter one leaves zeros below
    // it.
    const auto rows = static_cast<std::size_t>(std::min(strip.height, TableLayout::stripRows));
    std::copy_n(strip.pixels.begin(), rows * TableLayout::pictureWidth,
                layout.picture.begin() + static_cast<std::ptrdiff_t>(k * TableLayout::stripRows * TableLayout::pictureWidth));
    layout.strips[k] = std::move(strip);
  }
  // The palette and colour ranges come from the first strip alone.
  layout.palette = layout.strips[0].colourMap;
  layout.colourRanges = layout.strips[0].colourRanges;

  for (std::size_t m = 3; m < 6; ++m, ++next) {
    // Masks 4 to 6 are the three segments right after the strips, each at least 23040 bytes.
    if (next >= segments.size() || segments[next].size < maskBytes) fail(": collision mask block too short");
    layout.masks[m] = copyMask(image, segments[next].offset);
  }
  bool haveRemaining = false;
  for (; next < segments.size(); ++next) {
    // Each later 230-byte block replaces the one before it, so the last one is kept;
    // firstRemainingBlock is the first block of any other size.
    if (segments[next].size == 230) {
      layout.block230 = segments[next];
    } else if (!haveRemaining) {
      layout.firstRemainingBlock = segments[next];
      haveRemaining = true;
    }
  }
  return layout;
}

TableLayout readTableLayout(const std::filesystem::path& path, int table) {
  std::optional<Bytes> bytes = readFile(path);
  if (!bytes) throw DataError("cannot read " + pathText(path));
  return readTableLayout(std::move(*bytes), pathText(path.filename()), table);
}

}  // namespace lumen
