/*
 * Runs the menu's intro and chooser as a task that sequence() builds and step() resumes once a
 * frame. All drawing goes into four 64 KB planes like a planar video card, alongside an art map
 * that records which source-picture pixel each plane pixel shows. Waits made by steps() or
 * musicTick() decide when step() resumes the task; step() also animates the left panel's text box
 * and rethrows any error the task ended with. The loaders unpack the program's chunked pictures
 * into the planes and the art map. paint then turns planes, palette and art into a palette frame
 * and an ArtFrame for the current video mode, including a 960-row layout for the chooser.
 */
#include "menu/intro_screen.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "base/data_error.h"
#include "engine/scan_codes.h"
#include "menu/box_font.h"

namespace lumen {

namespace {

constexpr std::size_t planeSize = 65536;
// Eight art entries per plane byte, one for each of its eight pixels.
constexpr std::size_t artSize = planeSize * 8;
// The text box: its typed characters start here in the image, and its
// panel is kept as a strip of 14 bytes a row from this plane offset.
constexpr std::size_t boxTexts = 222400;
constexpr std::uint32_t panelStrip = 64276;

// Maps the host's key codes to PC scan codes (57 space, 28 enter, 1 escape, 72/80/75/77 the
// arrows); 0 means the code is not mapped, and key() then ignores it.
int scanCode(int code) {
  switch (code) {
    case 7: return 57;
    case 8: return 80;
    case 9: return 72;
    case 10: return 75;
    case 11: return 77;
    case 12: return 28;
    case 13: return 1;
    default: break;
  }
  if (code >= 14 && code <= 21) return code + 45;
  if (code >= 22 && code <= 26) return code + 37;
  if (code >= 30 && code <= 55) {
    const ScanCodes letter(code, true);
    // Letter codes 30 to 55 take the first byte of that letter's scan-code sequence.
    return letter.bytes()[0];
  }
  return 0;
}

// The box font keeps the leftmost pixel in bit 0, the planes in bit 7.
std::uint8_t mirrored(std::uint8_t bits) {
  // Reverses the bit order: 0x01 becomes 0x80 and 0x03 becomes 0xC0.
  std::uint8_t out = 0;
  for (int i = 0; i < 8; ++i) {
    if (bits & (1u << i)) out = static_cast<std::uint8_t>(out | (0x80u >> i));
  }
  return out;
}

// The glyphs of a page's twelve lines, each at most 24 characters: a
// shorter line stands centred, its zero drawn too, and the next starts after
// that zero. f(line, character, x).
template <class F>
void forEachPageGlyph(const IntroImage& image, std::uint16_t text, F f) {
  for (int line = 0; line < 12; ++line) {
    int n = 0;
    while (n < 24 && image.ds(static_cast<std::uint16_t>(text + n)) != 0) ++n;
    // A line shorter than 24 also draws its zero, so count is n + 1 and the next line starts n + 1
    // bytes on; a full line takes exactly 24 bytes and has no zero.
    const int count = n < 24 ? n + 1 : 24;
    // Glyphs are 18 pixels apart, so a shorter line starts 9n to the left of 371: ten characters
    // start at x = 281.
    const int x = n < 24 ? 371 - 9 * n : 164;
    for (int i = 0; i < count; ++i) f(line, image.ds(static_cast<std::uint16_t>(text + i)), x + 18 * i);
    text = static_cast<std::uint16_t>(text + count);
  }
}

// The source size of a menu picture in the chooser's art map.
std::array<std::uint16_t, 2> menuSourceSize(int id) {
  if (id == leftPanel) return {130, 240};
  if (id >= firstTablePanel && id < hiscoresPicture) return {440, 95};
  return {400, 40};
}

// Frame pixel (x, y) shows the menu's art entry d (none when 0): its source
// column, its source row plus `rowHalf` eighths, flagged as a menu picture.
void putMenuArt(ArtFrame& art, int x, int y, std::uint32_t d, int rowHalf, std::uint16_t flags = 0x200) {
  // Entry d packs the picture id in bits 20 to 27, the source column in bits 10 to 19 and the
  // source row in bits 0 to 9, as loadPlanar builds them.
  if (d == 0) return;
  const int id = static_cast<int>(d >> 20) & 0xFF;
  std::uint16_t* entry = art.at(x, y);
  // Positions are kept in eighths of a source pixel, so column 5 becomes 40 and rowHalf 4 adds
  // half a row.
  entry[0] = static_cast<std::uint16_t>(8 * ((d >> 10) & 1023));
  entry[1] = static_cast<std::uint16_t>(8 * (d & 1023) + static_cast<std::uint32_t>(rowHalf));
  entry[2] = static_cast<std::uint16_t>(id | flags);
  entry[3] = 0;
  const auto size = menuSourceSize(id);
  // Each picture drawn is registered with the frame together with its source size.
  art.use(id, size[0], size[1]);
}

// Calls f(at, run) for the pieces of `count` plane bytes from offset `from`
// on that do not wrap round the 64 KB plane.
template <class F>
void forWrappedRuns(std::uint32_t from, std::size_t count, F f) {
  while (count > 0) {
    const std::uint32_t at = from & 0xFFFF;
    // From 0xFFF0 with 0x30 bytes, f gets (0xFFF0, 0x10) and then (0x0000, 0x20).
    const auto run = static_cast<std::uint32_t>(std::min<std::size_t>(count, 0x10000 - at));
    f(at, run);
    from += run;
    count -= run;
  }
}

// The eight pixels of a plane byte, one byte each in memory order, the
// leftmost (bit 7) first: bit 0 of each byte is the pixel's bit.
constexpr std::array<std::uint64_t, 256> spread = [] {
  std::array<std::uint64_t, 256> table{};
  for (std::size_t bits = 0; bits < 256; ++bits) {
    std::array<std::uint8_t, 8> pixels{};
    for (std::size_t k = 0; k < 8; ++k) pixels[k] = static_cast<std::uint8_t>(bits >> (7 - k) & 1);
    // bit_cast packs the pixels in memory order and planeColours copies them back in the same
    // order, so the host's byte order cancels out; 0x80 gives a 1 in the first byte only.
    table[bits] = std::bit_cast<std::uint64_t>(pixels);
  }
  return table;
}();

void clearArtEntry(ArtFrame* art, int x, int y) {
  // Zeroing all four fields leaves no picture at the pixel, so the palette pixel drawn there shows
  // through.
  if (art != nullptr) std::fill_n(art->at(x, y), 4, std::uint16_t{0});
}

}  // namespace

IntroScreen::IntroScreen(std::span<const std::uint8_t> program, std::span<const std::uint8_t> music,
                         const GameSettings& settings, const HighScores& scores, int start)
    : image_(program), art_(std::make_unique<std::uint32_t[]>(artSize)), music_(std::make_unique<MusicDriver>(48000)), start_(start) {
  for (Bytes& plane : planes_) plane.assign(planeSize, 0);
  // A bad module throws before any settings are written into the image.
  if (!music_->load(music.data(), music.size())) throw DataError("the menu's music is not a module");
  music_->start();
  writeSettingsTexts(image_, settings, scores);
  // The task is built only after the settings and score texts are in the image; step() resumes it
  // through resume_.
  main_ = sequence();
  resume_ = main_.handle();
}

// Option 4 holds the fourth settings byte, since writeSettingsTexts stores settings 3 and 4
// swapped.
int IntroScreen::modeByte() const { return image_.ds(optionBytes + 4); }

void IntroScreen::key(int code, bool down) {
  if (!down) return;
  // Only key-downs count, and a newer key overwrites one not yet taken.
  if (const int scan = scanCode(code)) pendingKey_ = scan;
}

int IntroScreen::takeKey() { return std::exchange(pendingKey_, 0); }

IntroScreen::Wait IntroScreen::steps(int n, bool spaceEnds) {
  // The wake step is counted from the current step, and wakeTick_ = -1 makes waitOver count steps
  // rather than music ticks.
  wakeStep_ = stepNumber_ + static_cast<std::uint64_t>(n);
  wakeTick_ = -1;
  spaceEnds_ = spaceEnds;
  return Wait{*this};
}

IntroScreen::Wait IntroScreen::musicTick(std::uint32_t tick) {
  wakeTick_ = tick;
  // A music wait can always be ended by a space.
  spaceEnds_ = true;
  return Wait{*this};
}

bool IntroScreen::waitOver() {
  // A space (scan code 57) ends either kind of wait early; it is used up and skip_ records it.
  if (spaceEnds_ && pendingKey_ == 57) {
    pendingKey_ = 0;
    skip_ = true;
    return true;
  }
  // The wait ends once the driver's tick count is past the tick, not merely equal to it.
  if (wakeTick_ >= 0) return music_->tickCount() > static_cast<std::uint32_t>(wakeTick_);
  return stepNumber_ >= wakeStep_;
}

IntroScreen::Result IntroScreen::step() {
  if (finished_) return {};
  // The width is rounded down to whole plane bytes: reveal_ 37 gives 9 * 8 = 72 pixels.
  if (reveal_ != 0) visibleWidth_ = reveal_ / 4 * 8;
  if (boxOn_) textBoxStep();
  ++stepNumber_;
  if (resume_ && waitOver()) {
    wakeTick_ = -1;
    // exchange empties resume_ before resuming, so the code run by the task can set a new resume_
    // without it being cleared afterwards.
    std::exchange(resume_, {}).resume();
  }
  if (main_.done()) {
    finished_ = true;
    // finished_ is set first, so steps after a rethrown error return empty results.
    if (main_.error()) std::rethrow_exception(main_.error());
  }
  // The display start counts down one byte a step until countdown_ drops below zero: 3 shows
  // starts 3, 2, 1 and 0.
  if (countdown_ >= 0) displayStart_ = static_cast<std::uint16_t>(countdown_--);
  // Each result is handed out once and then reset.
  return std::exchange(result_, Result{});
}

// ---- Pictures ----

std::uint32_t IntroScreen::findChunk(std::uint16_t paragraph, const char* tag) const {
  const std::size_t base = std::size_t{paragraph} * 16;
  // Three extra bytes let a tag that starts at byte 49,999 match, the same 50,000 starting points
  // the wrapping loop below tries.
  constexpr std::size_t searched = 50000 + 3;
  if (base + searched <= image_.size()) {
    // Not wrapping round the image: one search of its bytes.
    const std::string_view bytes(reinterpret_cast<const char*>(image_.data()) + base, searched);
    const std::size_t found = bytes.find(std::string_view(tag, 4));
    // The result is relative to the paragraph's start and points just past the tag, at the chunk's
    // length field.
    if (found != std::string_view::npos) return static_cast<std::uint32_t>(found) + 4;
  } else {
    for (std::uint32_t i = 0; i < 50000; ++i) {
      bool match = true;
      for (std::size_t j = 0; j < 4 && match; ++j) match = image_.at(base + i + j) == static_cast<std::uint8_t>(tag[j]);
      if (match) return i + 4;
    }
  }
  throw DataError(std::string("a picture of the menu's has no ") + tag);
}

std::uint32_t IntroScreen::colourMap(std::uint16_t paragraph, std::uint32_t sizeField, bool halveFirst) {
  const std::size_t base = std::size_t{paragraph} * 16 + sizeField;
  // Only the low 16 bits of the chunk's big-endian length are read.
  const std::uint32_t size = static_cast<std::uint32_t>(image_.at(base + 2) << 8 | image_.at(base + 3));
  const std::size_t data = base + 4;
  if (halveFirst) {
    // The first 96 bytes are copied at half value into the next 96 before the loop below divides
    // them all, so the copy ends at one eighth of the original.
    for (std::size_t i = 0; i < 96; ++i) image_.at(data + 96 + i) = image_.at(data + i) >> 1;
  }
  // Dividing by 4 brings 8-bit components into the 0 to 63 range of VGA palette entries.
  for (std::uint32_t i = 0; i < size; ++i) image_.at(data + i) /= 4;
  // The colour data's offset from the paragraph's start, four bytes past its length field.
  return sizeField + 4;
}

// ByteRun1 runs from image offset `in`: `put(bytes, n)` takes a literal
// run (in pieces where the image wraps round), `fill(value, n)` a repeated
// byte. The unpacking stops after the first run for which `done` holds, or
// when the image has been read once through.
void IntroScreen::unpackRuns(std::size_t& in, std::size_t& budget, const auto& put, const auto& fill, const auto& done) {
  while (budget > 0) {
    // Every byte read uses up one unit of budget, and budget starts at the image's size, so the
    // image is read at most once through.
    const std::uint8_t control = image_.at(in++);
    --budget;
    if (control < 128) {
      // Control 0 to 127 copies control + 1 literal bytes, clipped to what the budget has left.
      std::size_t n = std::min<std::size_t>(control + 1u, budget);
      budget -= n;
      while (n > 0) {
        const std::size_t from = in % image_.size();
        const std::size_t piece = std::min(n, image_.size() - from);
        put(&image_.at(from), piece);
        in += piece;
        n -= piece;
      }
    } else if (control > 128 && budget > 0) {
      const std::uint8_t value = image_.at(in++);
      --budget;
      fill(value, std::size_t{257u - control});
    }
    // done is tested after every run, a control of 128 included, so a run can carry the output
    // past what was wanted.
    if (done()) return;
  }
}

std::uint32_t IntroScreen::loadChunky(std::uint16_t paragraph, int firstRow, int count) {
  // The "PBM " search only makes sure the tag is present; findChunk throws if it is not.
  findChunk(paragraph, "PBM ");
  const std::uint32_t map = colourMap(paragraph, findChunk(paragraph, "CMAP"), count == 12096);
  std::size_t in = std::size_t{paragraph} * 16 + findChunk(paragraph, "BODY") + 4;
  std::size_t budget = image_.size();
  // Unpacked whole first: byte k goes to plane k % 4 at the position k / 4
  // on from the first row's.
  const std::size_t wanted = 4 * static_cast<std::size_t>(std::max(count, 0));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(wanted + 128);
  unpackRuns(
      in, budget, [&](const std::uint8_t* from, std::size_t n) { bytes.insert(bytes.end(), from, from + n); },
      [&](std::uint8_t value, std::size_t n) { bytes.insert(bytes.end(), n, value); },
      [&] { return bytes.size() >= wanted; });
  // A plane row is 80 bytes (640 pixels / 8), so the first row starts at 80 * firstRow.
  const std::uint32_t position = 80u * static_cast<std::uint32_t>(firstRow);
  std::array<std::uint8_t*, 4> planes{};
  for (int p = 0; p < 4; ++p) planes[static_cast<std::size_t>(p)] = planes_[static_cast<std::size_t>(p)].data();
  const std::uint8_t* next = bytes.data();
  std::size_t k = 0;
  // Eight positions at a time where they do not wrap round the planes.
  for (; k + 8 <= bytes.size() / 4; k += 8, next += 32) {
    const std::uint32_t at = (position + static_cast<std::uint32_t>(k)) & 0xFFFF;
    // A block of eight that would cross the end of a plane ends the fast path, and the loop below
    // does the rest one position at a time.
    if (at + 8 > 0x10000) break;
    for (std::size_t p = 0; p < 4; ++p) {
      std::uint8_t* to = planes[p] + at;
      const std::uint8_t* from = next + p;
      to[0] = from[0], to[1] = from[4], to[2] = from[8], to[3] = from[12];
      to[4] = from[16], to[5] = from[20], to[6] = from[24], to[7] = from[28];
    }
  }
  for (; k < bytes.size() / 4; ++k, next += 4) {
    const std::uint32_t at = (position + static_cast<std::uint32_t>(k)) & 0xFFFF;
    for (std::size_t p = 0; p < 4; ++p) planes[p][at] = next[p];
  }
  const std::uint32_t at = (position + static_cast<std::uint32_t>(bytes.size() / 4)) & 0xFFFF;
  // Leftover bytes beyond whole groups of four fill the first planes of one more position.
  for (std::size_t p = 0; p < bytes.size() % 4; ++p) planes[p][at] = next[p];
  return map;
}

std::uint32_t IntroScreen::loadPlanar(std::uint16_t paragraph, int firstRow, bool setPalette, int identifier) {
  const std::size_t base = std::size_t{paragraph} * 16;
  const std::uint32_t map = colourMap(paragraph, findChunk(paragraph, "CMAP"), false);
  if (setPalette) {
    // Two bytes before the colour data hold the low half of its length; 768 is three components
    // for each of 256 colours.
    const std::uint32_t size = std::min<std::uint32_t>(image_.at(base + map - 2) << 8 | image_.at(base + map - 1), 768);
    for (std::uint32_t i = 0; i < size; ++i) palette_[i] = image_.at(base + map + i);
  }
  const std::size_t header = base + findChunk(paragraph, "BMHD") + 4;
  // BMHD begins with the width and height as big-endian 16-bit values.
  const int width = image_.at(header) << 8 | image_.at(header + 1);
  const int height = image_.at(header + 2) << 8 | image_.at(header + 3);
  std::size_t in = base + findChunk(paragraph, "BODY") + 4;
  std::size_t budget = image_.size();
  const std::uint32_t rowBytes = static_cast<std::uint32_t>(width / 8);
  if (rowBytes > 0) {
    // Each picture row holds four plane rows in turn, and each plane row is unpacked until the
    // column reaches a multiple of rowBytes.
    for (int row = 0; row < height && budget > 0; ++row) {
      // Rows always lie 80 bytes apart in the planes, whatever the picture's width.
      const std::uint32_t rowStart = 80u * static_cast<std::uint32_t>(firstRow + row);
      for (int plane = 0; plane < 4; ++plane) {
        std::uint8_t* bytes = planes_[static_cast<std::size_t>(plane)].data();
        std::uint32_t column = 0;
        unpackRuns(
            in, budget,
            [&](const std::uint8_t* from, std::size_t n) {
              forWrappedRuns(rowStart + column, n, [&](std::uint32_t at, std::uint32_t run) {
                std::memcpy(bytes + at, from, run);
                from += run;
              });
              column += static_cast<std::uint32_t>(n);
            },
            [&](std::uint8_t value, std::size_t n) {
              forWrappedRuns(rowStart + column, n, [&](std::uint32_t at, std::uint32_t run) { std::memset(bytes + at, value, run); });
              column += static_cast<std::uint32_t>(n);
            },
            [&] { return column > 0 && column % rowBytes == 0; });
      }
    }
  }
  // The art map of the picture's rectangle; a picture is at most the
  // screen's 640 pixels wide and its 64 KB of rows high.
  const int replacementWidth = identifier == 6 ? 130 : identifier != 0 ? width / 8 * 8 : 0;
  const int columns = std::min(width / 8 * 8, 640);
  // 820 rows of 80 bytes is the first row count that reaches past 64 KB (65536 / 80 = 819.2).
  const int rows = std::min(height, 820);
  for (int i = 0; i < rows; ++i) {
    // Whole plane bytes, eight entries each: source column j of the
    // replacement up to its width, none past it.
    const std::uint32_t first = static_cast<std::uint32_t>(identifier) * 1024 * 1024 + static_cast<std::uint32_t>(i);
    const auto mapped = static_cast<std::uint32_t>(replacementWidth);
    std::uint32_t j = 0;
    forWrappedRuns(80u * static_cast<std::uint32_t>(firstRow + i), static_cast<std::size_t>(columns / 8),
                   [&, first, mapped](std::uint32_t at, std::uint32_t run) {
                     // The column in a local: the entries' stores cannot then change it.
                     std::uint32_t x = j;
                     std::uint32_t* entries = art_.get() + (std::size_t{at} << 3);
                     std::uint32_t c = 0;
                     for (; c < run && x < mapped; ++c, x += 8, entries += 8) {
                       // With mapped 130, the byte covering columns 128 to 135 gets entries for
                       // 128 and 129 and zeros for the rest.
                       for (std::uint32_t k = 0; k < 8; ++k) entries[k] = x + k < mapped ? first + (x + k) * 1024 : 0;
                     }
                     std::memset(entries, 0, 8 * std::size_t{run - c} * sizeof(entries[0]));
                     // j moves on by every column of the run, so a row split where the plane wraps
                     // continues at the right column.
                     j = x + 8 * (run - c);
                   });
  }
  return map;
}

// ---- Drawing on the planes ----

void IntroScreen::clearPlanes() {
  for (Bytes& plane : planes_) std::fill(plane.begin(), plane.end(), std::uint8_t{0});
  // The art map is cleared with the planes, so no stale picture shows through new drawing.
  std::memset(art_.get(), 0, artSize * sizeof(art_[0]));
}

void IntroScreen::clearArt(std::uint32_t offset, std::uint8_t bits) {
  // Entry i is kept under a clear bit 7 - i, cleared under a set one.
  std::uint32_t* entries = art_.get() + (std::size_t{offset & 0xFFFF} << 3);
  // A set bit gives mask 0 and clears the entry, a clear bit gives all ones and keeps it: 0x80
  // clears entry 0 only.
  for (int i = 0; i < 8; ++i) entries[i] &= (static_cast<std::uint32_t>(bits) >> (7 - i) & 1) - 1;
}

// Each plane's byte 19 over `count` bytes (byte 19 itself keeps its value).
void IntroScreen::blank(int count, std::uint32_t at) {
  std::array<std::uint8_t, 4> values{};
  // Byte 19 of each plane is read once before filling, so the fill value stays the same even if
  // the range covers byte 19.
  for (std::size_t p = 0; p < 4; ++p) values[p] = planes_[p][19];
  forWrappedRuns(at, static_cast<std::size_t>(std::max(count, 0)), [&](std::uint32_t from, std::uint32_t run) {
    for (std::size_t p = 0; p < 4; ++p) std::memset(planes_[p].data() + from, values[p], run);
    std::memset(art_.get() + (std::size_t{from} << 3), 0, 8 * std::size_t{run} * sizeof(art_[0]));
  });
}

void IntroScreen::blankRows(int rows, int count, std::uint32_t at) {
  // Each row starts 80 bytes below the one before.
  for (int r = 0; r < rows; ++r) blank(count, at + 80u * static_cast<std::uint32_t>(r));
}

// Byte by byte from the first on, as the game copied: a copy a little ahead
// of its source repeats what it copied. Taken a run at a time that wraps
// neither offset and reads no byte the run writes.
void IntroScreen::copyWithArt(int count, std::uint32_t from, std::uint32_t to) {
  const auto total = static_cast<std::uint32_t>(std::max(count, 0));
  for (std::uint32_t i = 0; i < total;) {
    const std::uint32_t s = (from + i) & 0xFFFF, d = (to + i) & 0xFFFF;
    std::uint32_t run = std::min({total - i, 0x10000 - s, 0x10000 - d});
    // With the destination two bytes ahead, count 6 copies in runs of two, each one repeating the
    // first two bytes.
    if (d > s && d - s < run) run = d - s;
    for (Bytes& plane : planes_) std::copy_n(plane.begin() + s, run, plane.begin() + d);
    // The eight art entries of each byte move with it.
    std::copy_n(art_.get() + (s << 3), 8 * run, art_.get() + (d << 3));
    i += run;
  }
}

void IntroScreen::glyph(std::uint8_t character, int row, int x) {
  // Each character's glyph offset comes from a table of words at 0x61ED in the data segment, and
  // 0xFFFF there means no glyph is drawn.
  const std::uint16_t at = image_.dsWord(static_cast<std::uint16_t>(0x61ED + 2 * character));
  if (at == 0xFFFF) return;
  // x = 21 writes from byte 2 onward with the source shifted right by 5.
  const int shift = x & 7;
  for (int k = 0; k < 14; ++k) {
    const std::uint32_t from = at + glyphSet_ + 80u * static_cast<std::uint32_t>(k);
    const std::uint32_t to = drawPage_ + 80u * static_cast<std::uint32_t>(row + k) + static_cast<std::uint32_t>(x / 8);
    for (int p = 0; p < 4; ++p) {
      const std::uint32_t bits =
          (planeByte(p, from) << 16 | planeByte(p, from + 1) << 8 | planeByte(p, from + 2)) >> shift;
      for (std::uint32_t b = 0; b < 3; ++b) {
        const auto part = static_cast<std::uint8_t>(bits >> (16 - 8 * b));
        planeByte(p, to + b) |= part;
        // The art entries under the glyph's set pixels are cleared, so the text shows over any
        // picture.
        clearArt(to + b, part);
      }
    }
  }
}

void IntroScreen::drawLine(const std::string& text, int row, int x) {
  for (std::size_t i = 0; i < text.size(); ++i) glyph(static_cast<std::uint8_t>(text[i]), row, x + 18 * static_cast<int>(i));
}

void IntroScreen::pageText(std::uint16_t text, int row) {
  // Lines of a page stand 18 rows apart.
  forEachPageGlyph(image_, text, [&](int line, std::uint8_t character, int x) { glyph(character, row + 18 * line, x); });
}

void IntroScreen::copyTitle(std::uint16_t to) {
  for (int p = 0; p < 4; ++p) {
    for (std::uint32_t row = 0; row < 40; ++row) {
      for (std::uint32_t i = 0; i < 50; ++i) {
        // Stores a 50-byte by 40-row corner of the planes, plane after plane, 8000 bytes in all;
        // highScoreTitle reads them back in the same layout.
        image_.ds(static_cast<std::uint16_t>(to + (p * 40 + static_cast<int>(row)) * 50 + static_cast<int>(i))) =
            planeByte(p, 80 * row + i);
      }
    }
  }
}

void IntroScreen::highScoreTitle(std::uint16_t from, std::uint32_t to) {
  for (int p = 0; p < 4; ++p) {
    for (std::uint32_t row = 0; row < 40; ++row) {
      for (std::uint32_t i = 0; i < 50; ++i) {
        planeByte(p, to + 80 * row + i) =
            image_.ds(static_cast<std::uint16_t>(from + (p * 40 + static_cast<int>(row)) * 50 + static_cast<int>(i)));
      }
    }
  }
  for (std::uint32_t row = 0; row < 40; ++row) {
    // Maps 400 columns by 40 rows to picture 11, packed as putMenuArt reads it.
    for (std::uint32_t x = 0; x < 400; ++x) art_[(((to + 80 * row + x / 8) & 0xFFFF) << 3) | (x & 7)] = (11u * 1024 + x) * 1024 + row;
  }
}

// ---- Palettes ----

std::size_t IntroScreen::chooserColours(int table) const {
  const auto k = static_cast<std::uint16_t>(2 * table);
  // A segment word times 16 plus an offset word gives a linear image offset: segment 0x100 and
  // offset 0x20 give 0x1020.
  return std::size_t{image_.dsWord(static_cast<std::uint16_t>(0x58A4 + k))} * 16 +
         image_.dsWord(static_cast<std::uint16_t>(0x58B2 + k));
}

void IntroScreen::setColours(int first, std::size_t from, int count) {
  // Colours set straight from a picture show it unfaded.
  artFade_ = 1.0f;
  // Three components for each colour, starting at entry first.
  for (int i = 0; i < 3 * count; ++i) palette_[static_cast<std::size_t>(3 * first + i)] = image_.at(from + static_cast<std::size_t>(i));
}

void IntroScreen::setTextColours(int a, int b) {
  constexpr int entries[3] = {1, 12, 14};
  constexpr int colours[3][3] = {{52, 52, 62}, {37, 37, 45}, {17, 17, 25}};
  for (int e = 0; e < 3; ++e) {
    // Entries 1, 12 and 14 are scaled by a / b: a = 1 and b = 2 turn entry 1 into 26, 26, 31.
    for (int c = 0; c < 3; ++c) palette_[static_cast<std::size_t>(3 * entries[e] + c)] = static_cast<std::uint8_t>(colours[e][c] * a / b);
  }
  // menuFade_ also scales the fade of the high-score picture in resetArt.
  menuFade_ = a < 0 ? 0.0f : static_cast<float>(a) / static_cast<float>(b);
}

// ---- The text box on the left panel ----

void IntroScreen::textBoxStep() {
  const int before = boxCountdown_--;
  int& c = boxCountdown_;
  // Nothing happens while the countdown is still above zero; the work starts on the step that
  // takes it from 1 to 0 and goes on every step after that.
  if (before != 1 && c >= 0) return;
  const auto onBothPages = [&](std::uint32_t at, auto write) {
    write(at);
    // Both display pages get every change, so flipping pages does not undo the box.
    write(at + page1);
  };
  if (boxShowing_) {
    if (c <= -90) {
      boxShowing_ = false;
      c = 480;
      return;
    }
    // While showing, rows 184 up to 95 are restored from the kept strip one a step: c = 0 copies
    // strip row 89 to screen row 184.
    const auto from = panelStrip + 14u * static_cast<std::uint32_t>(89 + c);
    onBothPages(80u * static_cast<std::uint32_t>(184 + c) + 2, [&](std::uint32_t at) { copyWithArt(14, from, at); });
  } else if (before >= -88) {
    // The text is chosen when the bar starts, so a change of boxText_ during typing waits for the
    // next round.
    boxShown_ = boxText_;
    for (int r = 95; r <= 97; ++r) {
      onBothPages(80u * static_cast<std::uint32_t>(r - c) + 1, [&](std::uint32_t at) {
        for (std::uint32_t i = 0; i < 14; ++i) {
          // Plane 1 alone set gives colour 2 over 14 bytes, and with c -= 2 the bar moves down
          // three rows a step.
          for (int p = 0; p < 4; ++p) planeByte(p, at + i) = p == 1 ? 255 : 0;
          clearArt(at + i, 0xFF);
        }
      });
    }
    c -= 2;
  } else if (c > -210) {
    const int k = -c - 90, line = k / 12, column = k % 12;
    const std::uint8_t character = image_.at(boxTexts + ((boxShown_ + 12u * static_cast<std::uint32_t>(line) + static_cast<std::uint32_t>(column)) & 0xFFFF));
    const BoxGlyph shape = boxGlyph(character);
    for (std::uint32_t i = 0; i < 8; ++i) {
      onBothPages(80u * (97 + 9 * static_cast<std::uint32_t>(line) + i) + 2 + static_cast<std::uint32_t>(column), [&](std::uint32_t at) {
        // Plane 1 is inverted under the glyph, so the letters show in colour 0 on the colour 2
        // bar.
        planeByte(1, at) = static_cast<std::uint8_t>(~mirrored(shape[i]));
        clearArt(at, 0xFF);
      });
    }
  } else {
    boxShowing_ = true;
    c = 480;
  }
}

// ---- Painting ----

void IntroScreen::paintPlanar(PaletteFrame& frame, int top, ArtFrame* art) const {
  // Mode 2 shows each plane row on two frame rows.
  const bool doubled = videoMode_ == 2;
  // Slide 5 is mapped over the whole 640 by 480 area at one source pixel a frame pixel, in
  // eighths.
  const bool fifthSlide = art != nullptr && videoMode_ == 1 && slide_ == 5;
  if (fifthSlide) art->use(5, 640, 480);
  std::uint8_t* out = frame.pixels().data();
  for (int y = 0; y < 480 && top + y < frame.height(); ++y) {
    const std::uint32_t row = displayStart_ + 80u * static_cast<std::uint32_t>(doubled ? y / 2 : y);
    // With banks on and split, rows above 230 use palette entries 16 higher.
    const std::uint8_t bank = banksOn_ && split_ && y < 230 ? 16 : 0;
    std::uint8_t* line = out + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(frame.width());
    const int width = std::min(frame.width(), visibleWidth_);
    // Whole columns of eight pixels at once where no picture is mapped.
    const int wholeColumns = art == nullptr || !doubled ? std::max(width, 0) / 8 : 0;
    int column = 0;
    for (; column < wholeColumns; ++column) {
      std::array<std::uint8_t, 8> colours = planeColours(row + static_cast<std::uint32_t>(column));
      for (std::uint8_t& colour : colours) colour = static_cast<std::uint8_t>(colour + bank);
      std::memcpy(line + 8 * column, colours.data(), 8);
    }
    for (; 8 * column < width; ++column) {
      const std::uint32_t at = row + static_cast<std::uint32_t>(column);
      const std::array<std::uint8_t, 8> colours = planeColours(at);
      for (int x = 8 * column; x < std::min(width, 8 * column + 8); ++x) {
        line[x] = static_cast<std::uint8_t>(colours[static_cast<std::size_t>(x & 7)] + bank);
        // On odd frame rows of doubled mode the art points half a source row lower.
        if (art != nullptr && doubled) putMenuArt(*art, x, top + y, artAt(at, x), 4 * (y % 2));
      }
    }
    if (!fifthSlide) continue;
    for (int x = 0; x < std::min(frame.width(), 640); ++x) {
      std::uint16_t* entry = art->at(x, top + y);
      entry[0] = static_cast<std::uint16_t>(8 * x);
      entry[1] = static_cast<std::uint16_t>(8 * y);
      entry[2] = 5;
    }
  }
}

int IntroScreen::planeColour(std::uint32_t at, int bit) const {
  int colour = 0;
  // Plane p gives bit p of the colour; bit 7 of a plane byte is the leftmost pixel.
  for (int p = 0; p < 4; ++p) colour |= (planes_[static_cast<std::size_t>(p)].data()[at & 0xFFFF] >> bit & 1) << p;
  return colour;
}

std::array<std::uint8_t, 8> IntroScreen::planeColours(std::uint32_t at) const {
  // Each plane byte spread to one byte a pixel, then the planes' bits
  // shifted into place: no pixel's byte carries into its neighbour's.
  std::uint64_t all = 0;
  // Each pixel byte ends up at most 15, so no shift carries into the next pixel.
  for (std::size_t p = 0; p < 4; ++p) all |= spread[planes_[p].data()[at & 0xFFFF]] << p;
  std::array<std::uint8_t, 8> colours{};
  std::memcpy(colours.data(), &all, 8);
  return colours;
}

// The four table lanes one above the other, each in its own 16 colours and
// with its own picture.
void IntroScreen::tallLanes(std::uint8_t* line, int p, int y, ArtFrame* art) const {
  for (int k = 0; k < 4; ++k) {
    // Lane k covers plane rows 12 + 120k to 106 + 120k, 95 rows in all.
    const int i = p - 12 - 120 * k;
    if (i < 0 || i > 94) continue;
    const bool upper = k == 0 || k == 2;
    const std::uint32_t base = k >= 2 ? 10450 : 0;
    // Source rows are 55 bytes, 440 pixels, from where each lane is kept in the planes.
    const std::uint32_t from = (upper ? 23680 : 28905) + base + 55 * static_cast<std::uint32_t>(i);
    if (!(k < 2 ? upperLane_ : lowerLane_)[static_cast<std::size_t>(i)]) return;
    const int id = firstTablePanel + k;
    if (art != nullptr) art->use(id, 440, 95);
    std::array<std::uint8_t, 8> colours{};
    for (int x = 160; x < std::min(600, visibleWidth_); ++x) {
      if ((x & 7) == 0) colours = planeColours(from + static_cast<std::uint32_t>((x - 160) / 8));
      // Lane k uses palette entries 64 + 16k, which paint fills from chooserColours(k).
      line[x] = static_cast<std::uint8_t>(64 + 16 * k + colours[static_cast<std::size_t>(x & 7)]);
      if (art == nullptr) continue;
      std::uint16_t* entry = art->at(x, y);
      entry[0] = static_cast<std::uint16_t>(8 * (x - 160));
      // Odd frame rows point half a source row lower.
      entry[1] = static_cast<std::uint16_t>(8 * i + 4 * (y % 2));
      entry[2] = static_cast<std::uint16_t>(id | 0x200);
      entry[3] = 0;
    }
  }
}

// Both high-score lists over the whole height, 18 frame rows a line.
void IntroScreen::tallHighScores(PaletteFrame& frame, ArtFrame* art) const {
  std::uint8_t* out = frame.pixels().data();
  const auto drawGlyph = [&](std::uint8_t character, int top, int x0) {
    const std::uint16_t at = image_.dsWord(static_cast<std::uint16_t>(0x61ED + 2 * character));
    if (at == 0xFFFF) return;
    // Glyphs stand in plane rows, so top + k may reach 479, the frame's row 959.
    for (int k = 0; k < 14 && top + k <= 479; ++k) {
      for (int l = 0; l < 24; ++l) {
        const int x = x0 + l;
        if (x > 639 || x >= visibleWidth_) break;
        const std::uint32_t from = at + 80u * static_cast<std::uint32_t>(k) + static_cast<std::uint32_t>(l / 8);
        const int colour = planeColour(from, 7 - (l & 7));
        if (colour == 0) continue;
        for (int r = 0; r < 2; ++r) {
          // Each plane row is drawn on two frame rows; only nonzero colours are drawn, so the
          // background stays.
          out[static_cast<std::size_t>(2 * (top + k) + r) * 640 + static_cast<std::size_t>(x)] = static_cast<std::uint8_t>(colour);
          clearArtEntry(art, x, 2 * (top + k) + r);
        }
      }
    }
  };
  // Both lists are drawn with the page layout of forEachPageGlyph, from plane rows 24 and 240.
  for (const std::pair<std::uint16_t, int>& list : {std::pair<std::uint16_t, int>{0x4EFC, 24}, {0x501C, 240}}) {
    const int first = list.second;
    forEachPageGlyph(image_, list.first,
                     [&](int line, std::uint8_t character, int x) { drawGlyph(character, first + 18 * line, x); });
  }
}

void IntroScreen::paintTall(PaletteFrame& frame, ArtFrame* art) const {
  std::uint8_t* out = frame.pixels().data();
  // At rest means showing the start of a page with the whole left panel revealed.
  const bool atRest = (displayStart_ == 0 || displayStart_ == page1) && visibleWidth_ >= 160;
  const int width = std::min(640, visibleWidth_);
  // The repeating middle of the left panel: H eighths of its rows a frame row.
  const bool repeat = art != nullptr && leftRepeatHeight_ > 0;
  // Source eighths per frame row: a repeat 260 wide gives 8, one source row a frame row.
  const int repeatStep = 4 * leftRepeatWidth_ / 130;
  if (repeat) {
    art->use(leftRepeat, 130, static_cast<std::uint16_t>(leftRepeatHeight_));
    art->rowStep[leftRepeat] = static_cast<float>(repeatStep) / 8.0f;
  }
  for (int y = 0; y < 960; ++y) {
    const int p = y / 2;
    std::uint8_t* line = out + static_cast<std::size_t>(y) * 640;
    // The left panel, its middle row stretched over the extra height.
    const int panelRow = p <= 186 ? p : p > 427 ? p - 240 : 186;
    const bool stretched = p > 186 && p <= 427;
    const std::uint8_t bank = banksOn_ && split_ && panelRow < 115 ? 16 : 0;
    for (int x = 0; x < std::min(160, width); ++x) {
      std::uint32_t at = displayStart_ + 80u * static_cast<std::uint32_t>(panelRow) + static_cast<std::uint32_t>(x / 8);
      std::uint32_t d = artAt(at, x);
      if (atRest && x >= 16 && x < 128 && panelRow >= 95 && panelRow <= 184) {
        // At rest the box area shows the kept panel strip and the left panel picture, since the
        // large text below stands in for the box.
        at = panelStrip + 14u * static_cast<std::uint32_t>(panelRow - 95) + static_cast<std::uint32_t>((x - 16) / 8);
        d = (static_cast<std::uint32_t>(leftPanel) * 1024 + static_cast<std::uint32_t>(x)) * 1024 + static_cast<std::uint32_t>(panelRow);
      }
      line[x] = static_cast<std::uint8_t>(planeColour(at, 7 - (x & 7)) + bank);
      if (art == nullptr || d == 0) continue;
      if (!stretched) {
        putMenuArt(*art, x, y, d, 4 * (y % 2));
      } else if (!repeat) {
        putMenuArt(*art, x, y, d, 4, 0x600);
      } else {
        std::uint16_t* entry = art->at(x, y);
        entry[0] = static_cast<std::uint16_t>(8 * ((d >> 10) & 1023));
        // The repeat starts at frame row 374 (plane row 187) and wraps round every
        // leftRepeatHeight_ source rows.
        entry[1] = static_cast<std::uint16_t>((repeatStep * (y - 374)) % (8 * leftRepeatHeight_));
        entry[2] = leftRepeat;
        entry[3] = 0;
      }
    }
    if (atRest && pageState_ == 0) {
      tallLanes(line, p, y, art);
    } else if (atRest && pageState_ == 2) {
      for (int x = 160; x < width && p < 40; ++x) {
        const std::uint32_t at = displayStart_ + 80u * static_cast<std::uint32_t>(p) + static_cast<std::uint32_t>(x / 8);
        const std::uint32_t d = artAt(at, x);
        // Only pixels of the high-score picture are drawn here; the rest of the top rows stays
        // black.
        if ((d >> 20) != hiscoresPicture) continue;
        line[x] = static_cast<std::uint8_t>(planeColour(at, 7 - (x & 7)));
        if (art != nullptr) putMenuArt(*art, x, y, d, 4 * (y % 2));
      }
    } else if (p >= 120 && p < 360) {
      // The other pages' plane rows 0 to 239 stand 120 rows lower in the tall frame.
      const std::uint32_t row = displayStart_ + 80u * static_cast<std::uint32_t>(p - 120);
      std::array<std::uint8_t, 8> colours{};
      for (int x = 160; x < width; ++x) {
        const std::uint32_t at = row + static_cast<std::uint32_t>(x / 8);
        if ((x & 7) == 0) colours = planeColours(at);
        line[x] = colours[static_cast<std::size_t>(x & 7)];
        if (art != nullptr) putMenuArt(*art, x, y, artAt(at, x), 4 * (y % 2));
      }
    }
  }
  if (!atRest) return;
  if (pageState_ == 2) tallHighScores(frame, art);
  // The text box's text, large, in the stretched part of the panel.
  for (int lineNo = 0; lineNo < 10; ++lineNo) {
    for (int column = 0; column < 12; ++column) {
      const std::uint8_t character = image_.at(boxTexts + ((boxText_ + 12u * static_cast<std::uint32_t>(lineNo) + static_cast<std::uint32_t>(column)) & 0xFFFF));
      const BoxGlyph shape = boxGlyph(character);
      for (int k = 0; k < 8; ++k) {
        for (int l = 0; l < 8; ++l) {
          const int x = 16 + 8 * column + l;
          if (!(shape[static_cast<std::size_t>(k)] >> l & 1) || x >= width) continue;
          for (int r = 0; r < 2; ++r) {
            out[static_cast<std::size_t>(514 + 2 * (9 * lineNo + k) + r) * 640 + static_cast<std::size_t>(x)] = 0;
            clearArtEntry(art, x, 514 + 2 * (9 * lineNo + k) + r);
          }
        }
      }
    }
  }
}

void IntroScreen::resetArt(ArtFrame& art) const {
  // The art map is 960 rows tall for mode bytes 2 and above, and 480 otherwise.
  art.reset(640, modeByte() >= 2 ? 960 : 480);
  art.fade.fill(artFade_);
  // The high-score picture also takes the text fade, so it fades in step with the text colours.
  art.fade[hiscoresPicture] = artFade_ * menuFade_;
  art.fadeColour.fill(fadeToWhite_ ? 255 : 0);
}

void IntroScreen::paint(PaletteFrame& frame, Palette& palette, ArtFrame* art) const {
  std::fill(frame.pixels().begin(), frame.pixels().end(), std::uint8_t{0});
  widenVgaPalette(palette_, palette);
  if (art != nullptr) {
    resetArt(*art);
    // A frame of another size than the pictures' map shows none of them.
    if (art->width != frame.width() || art->height != frame.height()) art = nullptr;
  }
  const bool tall = frame.height() >= 960 && frame.width() == 640;
  if (tall && videoMode_ == 2) {
    paintTall(frame, art);
    for (int k = 0; k < 4; ++k) {
      const std::size_t colours = chooserColours(k);
      // Each lane's 16 colours, 48 components, are scaled by artFade_ as the art is.
      for (std::size_t i = 0; i < 48; ++i) {
        palette[static_cast<std::size_t>(3 * (64 + 16 * k)) + i] =
            static_cast<std::uint8_t>(static_cast<float>(widenVgaComponent(image_.at(colours + i))) * artFade_);
      }
    }
    if (cursor() >= 0) paintCursor(frame, palette, art, true);
    return;
  }
  // A 480-row picture is centred in a 960-row frame.
  const int top = tall ? 240 : 0;
  if (videoMode_ == 0) {
    // Slides 1 to 4 are 320 x 240 pictures, each pixel shown 2 x 2.
    const bool slide = art != nullptr && slide_ >= 1 && slide_ <= 4;
    if (slide) art->use(slide_, 320, 240);
    std::uint8_t* out = frame.pixels().data();
    for (int y = 0; y < 480 && top + y < frame.height(); ++y) {
      // Each plane row is shown on two frame rows.
      const std::uint32_t row = displayStart_ + 80u * static_cast<std::uint32_t>(y / 2);
      std::uint8_t* line = out + static_cast<std::size_t>(top + y) * static_cast<std::size_t>(frame.width());
      const int width = std::min(frame.width(), 640);
      // A plane byte a column of eight pixels, each plane's byte two pixels.
      for (int x = 0; x < width; x += 8) {
        const std::uint32_t at = (row + static_cast<std::uint32_t>(x / 8)) & 0xFFFF;
        std::array<std::uint8_t, 8> column{};
        // Plane byte p is one pixel's colour, drawn twice side by side, so 80 bytes across the
        // four planes give 320 pixels.
        for (std::size_t p = 0; p < 4; ++p) column[2 * p] = column[2 * p + 1] = planes_[p][at];
        std::memcpy(line + x, column.data(), static_cast<std::size_t>(std::min(8, width - x)));
      }
      for (int x = 0; slide && x < width; ++x) {
        std::uint16_t* entry = art->at(x, top + y);
        // Frame pixels are half source pixels, four eighths each.
        entry[0] = static_cast<std::uint16_t>(4 * x);
        entry[1] = static_cast<std::uint16_t>(4 * y);
        entry[2] = static_cast<std::uint16_t>(slide_ | 0x300);
      }
    }
  } else {
    paintPlanar(frame, top, art);
    if (videoMode_ == 2 && cursor() >= 0) paintCursor(frame, palette, art, false);
  }
}

void IntroScreen::paintCursor(PaletteFrame& frame, Palette& palette, ArtFrame* art, bool tall) const {
  // The lane's frame rows: the tall chooser shows the four tables one above
  // the other, the other modes the pair's upper and lower lanes.
  const int top = tall ? 24 + 240 * cursor_ : (cursor_ & 1) != 0 ? 270 : 20;
  const int bottom = top + 189;
  // The frame is two pixels wide and stands two pixels outside the 440 by 190 lane: cursor 1,
  // tall, is drawn from row 260 to row 457.
  constexpr int left = 160, right = 599, gap = 2, width = 2;
  // White, in a palette entry the menu's pictures leave alone.
  constexpr std::uint8_t colour = 255;
  // White is scaled by artFade_, so the cursor fades with the pictures.
  std::fill_n(palette.begin() + 3 * colour, 3, static_cast<std::uint8_t>(255.0f * artFade_));
  const auto put = [&](int x, int y) {
    if (x >= visibleWidth_ || y >= frame.height()) return;
    frame.pixels()[static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width()) + static_cast<std::size_t>(x)] = colour;
    // Clearing the art entry keeps a picture from covering the cursor.
    clearArtEntry(art, x, y);
  };
  const int outerLeft = left - gap - width, outerRight = right + gap + width;
  const int outerTop = top - gap - width, outerBottom = bottom + gap + width;
  for (int w = 0; w < width; ++w) {
    for (int x = outerLeft; x <= outerRight; ++x) {
      put(x, outerTop + w);
      put(x, outerBottom - w);
    }
    for (int y = outerTop; y <= outerBottom; ++y) {
      put(outerLeft + w, y);
      put(outerRight - w, y);
    }
  }
}

}  // namespace lumen
