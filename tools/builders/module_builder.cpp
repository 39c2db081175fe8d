/*
 * Collects samples, the order list, pattern cells, the tag and the name through chained setters;
 * nothing is laid out until `build`. `build` then writes the name, a 30-byte record per
 * instrument, the song length, the restart byte and the positions, and the tag (31-instrument
 * modules only). It follows these with 1024-byte patterns and appends every sample's data. Setters
 * may be called in any order. Cells that name the same slot are written in the order added, so the
 * last one wins.
 */
#include "tools/builders/module_builder.h"

#include <algorithm>
#include <stdexcept>

namespace lumen::test {

ModuleBuilder::ModuleBuilder(int count) : instrumentCount(count) {
  // The count decides the header size and how many instrument records `build` writes.
  if (count != 15 && count != 31) throw std::invalid_argument("modules have 15 or 31 instruments");
}

ModuleBuilder& ModuleBuilder::sample(int instrument, ModuleSample newSample) {
  // Instruments are numbered from 1, and `at` throws for 0 or anything above 31. Instruments 16 to
  // 31 can be set on a 15-instrument builder, but `build` never writes them.
  samples.at(static_cast<std::size_t>(instrument - 1)) = std::move(newSample);
  return *this;
}

ModuleBuilder& ModuleBuilder::order(std::vector<std::uint8_t> newPositions, std::uint8_t restart) {
  positions = std::move(newPositions);
  restartByte = restart;
  return *this;
}

ModuleBuilder& ModuleBuilder::cell(int pattern, int row, int channel, std::uint16_t period, std::uint8_t instrument,
                                   std::uint8_t effect, std::uint8_t parameter) {
  cells.push_back({pattern, row, channel, period, instrument, effect, parameter});
  return *this;
}

ModuleBuilder& ModuleBuilder::tag(const char (&letters)[5]) {
  std::copy_n(letters, 4, tagLetters.begin());
  return *this;
}

ModuleBuilder& ModuleBuilder::name(std::string_view songName) {
  songName_ = std::string(songName.substr(0, 20));
  return *this;
}

std::vector<std::uint8_t> ModuleBuilder::build() const {
  const std::size_t count = static_cast<std::size_t>(instrumentCount);
  // 31 instruments: 20 + 31·30 + 2 + 128 + 4 = 1084. 15 instruments: 20 + 15·30 + 2 + 128 = 600,
  // with no tag.
  const std::size_t header = count == 31 ? 1084 : 600;
  std::size_t patternCount = 1;
  // There are as many patterns as the highest pattern named by a position or cell plus one, and
  // never fewer than one. Positions {0, 2} give 3 patterns even if pattern 1 has no cells.
  for (auto p : positions) patternCount = std::max<std::size_t>(patternCount, p + std::size_t{1});
  for (const auto& c : cells) patternCount = std::max<std::size_t>(patternCount, static_cast<std::size_t>(c.pattern) + 1);

  std::vector<std::uint8_t> out(header + patternCount * 1024, 0);
  auto put16 = [&](std::size_t at, unsigned value) {
    out[at] = static_cast<std::uint8_t>(value >> 8);
    out[at + 1] = static_cast<std::uint8_t>(value);
  };
  std::copy(songName_.begin(), songName_.end(), out.begin());
  for (std::size_t i = 0; i < count; ++i) {
    const ModuleSample& s = samples[i];
    const std::size_t at = 20 + 30 * i;
    // The length is in words, so an odd data size rounds down. A non-negative `lengthWords` is
    // written instead, while the data itself is still appended in full.
    const auto words = s.lengthWords >= 0 ? static_cast<unsigned>(s.lengthWords) : static_cast<unsigned>(s.data.size() / 2);
    put16(at + 22, words);
    out[at + 24] = s.finetune;
    out[at + 25] = s.volume;
    put16(at + 26, s.loopStart);
    put16(at + 28, s.loopLength);
  }
  const std::size_t songAt = 20 + 30 * count;
  out[songAt] = static_cast<std::uint8_t>(positions.size());
  out[songAt + 1] = restartByte;
  std::copy(positions.begin(), positions.end(), out.begin() + static_cast<std::ptrdiff_t>(songAt + 2));
  if (count == 31) std::copy(tagLetters.begin(), tagLetters.end(), out.begin() + 1080);
  for (const auto& c : cells) {
    // Four channels of 4 bytes make a 16-byte row, 64 rows a 1024-byte pattern; channels count
    // from 1. Pattern 1, row 2, channel 3 sits at header + 1024 + 32 + 8.
    const std::size_t at = header + static_cast<std::size_t>(c.pattern) * 1024 +
                           static_cast<std::size_t>(c.row) * 16 + static_cast<std::size_t>(c.channel - 1) * 4;
    // Instrument bit 4 goes into the first byte beside the period's top four bits. The
    // instrument's low nibble shares the third byte with the effect. Instrument 0x13, period 428
    // (0x1AC) and effect 0xC give 0x11, 0xAC, 0x3C, then the parameter.
    out[at] = static_cast<std::uint8_t>((c.instrument & 0x10) | ((c.period >> 8) & 0x0F));
    out[at + 1] = static_cast<std::uint8_t>(c.period);
    out[at + 2] = static_cast<std::uint8_t>(((c.instrument & 0x0F) << 4) | (c.effect & 0x0F));
    out[at + 3] = c.parameter;
  }
  for (std::size_t i = 0; i < count; ++i) {
    const ModuleSample& s = samples[i];
    // Sample data follows the last pattern, in instrument order, with no padding between samples.
    for (auto byte : s.data) out.push_back(static_cast<std::uint8_t>(byte));
  }
  return out;
}

ModuleSample rampSample() {
  ModuleSample s;
  // Bytes −128 to 127 in order. The loop fields cover 0 to 128 as written, which the header reads
  // as words for 31 instruments.
  for (int k = 0; k < 256; ++k) s.data.push_back(static_cast<std::int8_t>(k - 128));
  s.loopStart = 0;
  s.loopLength = 128;
  return s;
}

}  // namespace lumen::test
