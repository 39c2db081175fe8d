// The table's start: its settings, the pictures and colours it prepares in
// its own memory, the display planes, the task table and attract mode.
#include <algorithm>
#include <cstdio>
#include <string_view>

#include "base/data_error.h"
#include "engine/engine.h"

namespace lumen {

namespace {
constexpr std::uint32_t planeBytes = 65536;
}

void Engine::start(const std::array<std::uint8_t, 6>& startBytes, const HighScoreBytes* highScores) {
  // 1. The settings.
  for (std::uint16_t j = 0; j < 6; ++j) dataByte(static_cast<std::uint16_t>(at<0x362E>() + j)) = startBytes[j];
  D<0x3554>() = 0;  // the 350-line layout is never used
  if (startBytes[1] == 0) {
    angle_ = 1;
  } else {
    angle_ = 0;
    adjustSlope(-3);
  }
  D<0x33DD>() = startBytes[0] != 0 ? 5 : 3;
  if (startBytes[3] != 0) toggleMusic();
  setScrolling(startBytes[2]);
  if (startBytes[2] == 0) D<0x3553>() = 0;

  // 2. The physics' constants, the marquee's start.
  physics().prepare();
  setDW<0x44A8>(at<0x44D4>());
  setDW<0x44A6>(672);
  setCW<0x6FB1>(168);
  setCW<0x6FB3>(168);

  // 3. The display's idle handler and the start-up sequence.
  setDW<0x33E7>(R<0x535B>());
  setDW<0x33E9>(0);
  runSequence(at<0x14B9>());
  resetLargeDigits();

  // 4. Pictures in the image.
  widenCoverMasks();
  loadStripColours();

  // 5. The view.
  scrollStep();
  setDW<0x2F00>(414);

  // 6. The high scores: four 16-byte entries (12 digits, 3 letters, one
  // byte kept 0 as in the game's files).
  if (highScores != nullptr) {
    const std::uint16_t table = immw<0x6377>(1);
    for (std::size_t e = 0; e < highScores->size(); ++e) {
      for (std::size_t i = 0; i < 16; ++i) {
        dataByte(static_cast<std::uint16_t>(table + 16 * e + i)) = i < 15 ? (*highScores)[e][i] : 0;
      }
    }
  }

  // 7. The lamp queue, the colour lists and the timed lamps.
  setDW<0x3314>(at<0x2F2C>());
  prepareColourLists();
  {
    std::uint32_t steps = 0;
    const std::uint16_t list = at<0x0F41>();
    for (auto entry = list; dataWord(entry) != 0xFFFF; entry = static_cast<std::uint16_t>(entry + 10)) {
      checkWalk(steps, list);
      // The game gives the off- and on-times as durations; they become
      // counter values.
      const auto offTime = static_cast<std::uint16_t>(entry + 4);
      const auto onTime = static_cast<std::uint16_t>(entry + 6);
      setDataWord(offTime, static_cast<std::uint16_t>(dataWord(offTime) + dataWord(static_cast<std::uint16_t>(entry + 2))));
      setDataWord(onTime, static_cast<std::uint16_t>(dataWord(onTime) + dataWord(offTime)));
    }
  }

  // 8. The display planes and the flippers.
  fillDisplayPlanes();

  // 9. The game's state.
  D<0x23A6>() = 0;
  D<0x3550>() = 0;
  D<0x2F06>() = 0;
  D<0x2F07>() = 0;
  D<0x2F29>() = 0;
  D<0x3389>() = 0;
  D<0x230A>() = 0;
  D<0x230C>() = 0;
  D<0x2F08>() = 255;
  setDW<0x36FA>(R<0x69FC>());
  setDW<0x3706>(0);
  setDW<0x3708>(0);
  setDW<0x370A>(0);
  setDW<0x370E>(0);
  setDW<0x447B>(0);
  setDW<0x447D>(0);
  setDW<0x4481>(0);
  setDW<0x36F8>(0);
  D<0x33CF>() = 0;
  D<0x3714>() = 0;
  D<0x3715>() = 0;
  setDW<0x36F6>(718);
  D<0x44A4>() = 0;
  clearBlinkTable();

  // 10. Every task slot free; the task counters cleared.
  const std::uint16_t slots = immw<0x3873>(1);
  for (std::uint16_t i = 0; i < slots; ++i) setDataWord(static_cast<std::uint16_t>(at<0x331B>() + 2 * i), R<0x69FC>());
  for (std::uint16_t j = 0; j < 50; ++j) setDataWord(static_cast<std::uint16_t>(at<0x35CA>() + 2 * j), 0);

  // 11. Attract mode.
  call(R<0x0004>());
  CV<0x3195>() = 0;
  CV<0x3475>() = 255;
  D<0x3713>() = 255;
  setDW<0x3383>(369);
  setDW<0x3718>(0xFFFF);
  call(R<0x01CD>());
  scrollStep();

  // 12. Every lamp unlit, straight into the palette source.
  const std::uint16_t lamps = immw<0x5912>(1);
  for (std::uint16_t n = 1; n <= lamps && n != 0; ++n) {
    dataByte(static_cast<std::uint16_t>(at<0x3591>() + n)) = 0;
    const std::uint16_t record = dataWord(static_cast<std::uint16_t>(at<0x12BD>() + 2 * (n - 1)));
    const std::uint8_t first = dataByte(record);
    const std::uint8_t count = dataByte(static_cast<std::uint16_t>(record + 1));
    for (std::uint16_t j = 0; j < count; ++j) {
      codeByte(static_cast<std::uint16_t>(cvAt<0x4F59>() + 3 * first + j)) =
          static_cast<std::uint8_t>(dataByte(static_cast<std::uint16_t>(record + 2 + j)) >> 1);
    }
  }

  // 13. Grey colours.
  if (startBytes[5] != 0) greyColours();

  // 14. The palette and the sound.
  for (std::uint16_t i = 0; i < 768; ++i) {
    palette_[i] = codeByte(static_cast<std::uint16_t>(cvAt<0x4F59>() + i)) & 63;
  }
  soundDriver_->start();
  D<0x2F2B>() = 255;
  D<0x2F29>() = 255;
  baseStrengths_ = {DW<0x68A2>(), DW<0x68A4>()};
}

std::array<std::uint8_t, 6> Engine::startBytesFromSettings(const std::array<std::uint8_t, 6>& settings) {
  // Five balls; the low angle (ANGLE 0; ANGLE 2 is set with setAngle after
  // the start); the scrolling rate; music off; nothing for the screen mode,
  // which is the renderer's; grey colours.
  return {static_cast<std::uint8_t>(settings[0] == 5), static_cast<std::uint8_t>(settings[1] == 0), settings[2],
          settings[4], 0, settings[5]};
}

// The two cover masks of the levels are widened from rows of 40 bytes to
// rows of 42, copied forward within their segment. Every row lands below
// the rows still to be read, so the mask is read whole first.
void Engine::widenCoverMasks() {
  struct Cover {
    std::uint16_t segment;
    std::uint16_t from;
    std::uint16_t to;
  };
  constexpr std::size_t rows = 576;
  std::vector<std::uint8_t> mask(rows * 40);
  for (const Cover& cover : {Cover{seg<0x2F94>(), 0x0580, 0x0100}, Cover{seg<0x358C>(), 0x0480, 0x0000}}) {
    readFar(cover.segment, cover.from, mask);
    for (std::size_t row = 0; row < rows; ++row) {
      writeFar(cover.segment, static_cast<std::uint16_t>(cover.to + 42 * row), std::span(mask).subspan(40 * row, 40));
    }
  }
}

// Each picture strip's colour map ("CMAP") is turned into 6-bit values in
// place and copied to the palette source CV 4F59; the last strip's stays.
// The tag is looked for in the strip's first 32 KB; a strip without one has
// the bytes from offset 32776 on taken for its colours.
void Engine::loadStripColours() {
  constexpr std::size_t searched = 32768;
  std::vector<std::uint8_t> strip(searched + 3);
  std::array<std::uint8_t, 768> colours{};
  for (const std::uint16_t segment : {seg<0x5224>(), seg<0x5947>(), seg<0x617B>(), seg<0x6A9C>()}) {
    readFar(segment, 0, strip);
    const std::size_t found =
        std::string_view(reinterpret_cast<const char*>(strip.data()), strip.size()).find("CMAP");
    const auto tag = static_cast<std::uint16_t>(std::min(found, searched));
    const auto first = static_cast<std::uint16_t>(tag + 8);
    readFar(segment, first, colours);
    for (std::uint8_t& colour : colours) colour = static_cast<std::uint8_t>(colour >> 2);
    writeFar(segment, first, colours);
    const std::uint16_t palette = cvAt<0x4F59>();
    for (std::uint16_t i = 0; i < colours.size(); ++i) codeByte(static_cast<std::uint16_t>(palette + i)) = colours[i];
  }
}

// The colour lists at D 1079: {byte, count n, n triples}, ended by a 0 byte.
// The count becomes a byte count and the colours are dimmed to 162/256.
void Engine::prepareColourLists() {
  std::uint32_t steps = 0;
  const std::uint16_t list = at<0x1079>();
  for (auto p = list; dataByte(p) != 0;) {
    checkWalk(steps, list);
    const auto bytes = static_cast<std::uint16_t>(dataByte(static_cast<std::uint16_t>(p + 1)) * 3);
    dataByte(static_cast<std::uint16_t>(p + 1)) = static_cast<std::uint8_t>(bytes);
    for (std::uint16_t j = 0; j < bytes; ++j) {
      std::uint8_t& colour = dataByte(static_cast<std::uint16_t>(p + 2 + j));
      colour = static_cast<std::uint8_t>(colour * 162 / 256);
    }
    p = static_cast<std::uint16_t>(p + 2 + bytes);
  }
}

void Engine::greyColours() {
  const auto grey = [](std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) {
    const auto average = static_cast<std::uint8_t>((r + g + b) / 3);
    r = g = b = average;
  };
  const std::uint16_t lists = immw<0x6A34>(1);
  auto p = at<0x1079>();
  for (std::uint16_t l = 0; l < lists; ++l) {
    const std::uint8_t bytes = dataByte(static_cast<std::uint16_t>(p + 1));
    for (std::uint16_t j = 0; j + 3 <= bytes; j = static_cast<std::uint16_t>(j + 3)) {
      grey(dataByte(static_cast<std::uint16_t>(p + 2 + j)), dataByte(static_cast<std::uint16_t>(p + 3 + j)),
           dataByte(static_cast<std::uint16_t>(p + 4 + j)));
    }
    p = static_cast<std::uint16_t>(p + 2 + bytes);
  }
  for (std::uint16_t i = 0; i < 256; ++i) {
    const auto c = static_cast<std::uint16_t>(cvAt<0x4F59>() + 3 * i);
    grey(codeByte(c), codeByte(static_cast<std::uint16_t>(c + 1)), codeByte(static_cast<std::uint16_t>(c + 2)));
  }
}

// A picture stored as groups of four bytes, one for each plane.
void Engine::copyPictureToPlanes(std::uint16_t segmentValue, std::uint16_t offset, std::uint32_t bytes,
                                 std::uint16_t index) {
  for (std::uint32_t i = 0; i < bytes / 4; ++i) {
    for (std::uint32_t p = 0; p < 4; ++p) {
      displayPlanes_[p][static_cast<std::uint16_t>(index + i)] =
          farByte(segmentValue, static_cast<std::uint16_t>(offset + 4 * i + p));
    }
  }
}

void Engine::fillDisplayPlanes() {
  // (a) The ramps' bit-0 picture.
  copyPictureToPlanes(seg<0x7734>(), 0, 5100, DW<0x239F>());
  setDW<0x23A1>(static_cast<std::uint16_t>(DW<0x239F>() + 5100));
  // (b) The flipper frame table.
  physics().fillFlipperFrames();
  // (c) The display area.
  for (auto& plane : displayPlanes_) std::fill_n(plane.begin(), 2772, 0);
  // (d) A picture given plane by plane, a quarter of its bytes each.
  {
    const std::uint16_t quarter = immw<0x3CE9>(1) / 4;
    const std::uint16_t index = immw<0x3CEF>(1);
    for (std::uint32_t p = 0; p < 4; ++p) {
      for (std::uint32_t i = 0; i < quarter; ++i) {
        displayPlanes_[p][static_cast<std::uint16_t>(index + i)] =
            farByte(seg<0x8274>(), static_cast<std::uint16_t>(p * quarter + i));
      }
    }
  }
  // (e) The flipper records.
  physics().startFlippers();
  // (f) Two more pictures of four bytes a group.
  copyPictureToPlanes(seg<0x7CD4>(), 0, 5100, DW<0x23A1>());
  setDW<0x23A3>(static_cast<std::uint16_t>(DW<0x23A1>() + 5100));
  copyPictureToPlanes(seg<0x7194>(), 9200, 3460, DW<0x23A3>());
  // (g) 575 rows of 16 bytes, four columns a plane.
  for (std::uint32_t row = 0; row < 575; ++row) {
    for (std::uint32_t k = 0; k < 4; ++k) {
      for (std::uint32_t p = 0; p < 4; ++p) {
        displayPlanes_[p][2852 + 84 * row + k] = farByte(seg<0x7194>(), static_cast<std::uint16_t>(16 * row + 4 * k + p));
      }
    }
  }
  // (h) A picture of rows, byte j of a row to plane j AND 3.
  {
    const std::uint32_t rows = immw<0x65E3>(1);
    const std::uint32_t width = immw<0x65E9>(1);
    if (rows * width > 4 * planeBytes) {
      char message[80];
      std::snprintf(message, sizeof message, "table %d: a picture of the display's is too large", tableNumber());
      throw DataError(message);
    }
    auto index = immw<0x65DB>(1);
    std::uint16_t source = 0;
    for (std::uint32_t row = 0; row < rows; ++row) {
      for (std::uint32_t j = 0; j < width; ++j) {
        displayPlanes_[j & 3][index] = farByte(seg<0x82E2>(), source++);
        if ((j & 3) == 3) ++index;
      }
      ++index;
    }
  }
  // (i) A strip below the table.
  for (auto& plane : displayPlanes_) std::fill_n(plane.begin() + 51156, 336, 0);
}

}  // namespace lumen
