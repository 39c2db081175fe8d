#pragma once
// A read-only view of a DOS MZ program: the header checked, the load image
// found, and the image split into the segments that the program's own
// relocations name. Nothing is relocated and nothing runs.
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

#include "base/files.h"

namespace lumen {

struct MzSegment {
  std::uint16_t value = 0;   // paragraphs from the start of the load image
  std::uint64_t offset = 0;  // value * 16
  std::uint64_t size = 0;    // up to the next segment, the last one up to the image's end
};

class MzImage {
 public:
  MzImage(Bytes file, std::string name);
  // Reads the file whole first.
  explicit MzImage(const std::filesystem::path& path);

  const std::string& name() const { return name_; }
  std::span<const std::uint8_t> image() const;
  std::uint64_t imageSize() const { return imageSize_; }
  std::uint16_t entryCs() const { return entryCs_; }
  std::uint16_t entryIp() const { return entryIp_; }
  const std::vector<MzSegment>& segments() const { return segments_; }
  // Load-image positions of the words that DOS relocates (the segment values
  // the program holds), in the order of the relocation table; entries that
  // name a word outside the image are left out.
  const std::vector<std::uint64_t>& relocations() const { return relocations_; }

  // From load-image position segment * 16 + offset to the end of the image.
  std::span<const std::uint8_t> farPointer(std::uint16_t segment, std::uint16_t offset) const;
  std::span<const std::uint8_t> segmentBytes(std::uint16_t segment) const;

 private:
  std::string name_;
  Bytes file_;
  std::uint64_t imageStart_ = 0;
  std::uint64_t imageSize_ = 0;
  std::uint16_t entryCs_ = 0;
  std::uint16_t entryIp_ = 0;
  std::vector<MzSegment> segments_;
  std::vector<std::uint64_t> relocations_;
};

}  // namespace lumen
