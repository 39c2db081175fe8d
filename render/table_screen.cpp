#include "render/table_screen.h"

#include <algorithm>
#include <exception>
#include <utility>

#include "app/key_codes.h"
#include "app/log.h"
#include "audio/table_screen_audio.h"
#include "data/data_error.h"
#include "physics/table_layout.h"
#include "render/lamp_map.h"
#include "replay/headless_table.h"
#include "tables/flow.h"
#include "tables/tables.h"

namespace lumen {

namespace {
constexpr std::int32_t tableWidth = TableLayout::pictureWidth;
constexpr std::int32_t tableRows = TableLayout::pictureHeight;
constexpr std::int32_t displayBytes = 2772;
constexpr std::int32_t coverStride = 42;
// The ball's picture: 15 by 15 colour indices at the start of the program's
// 230-byte block; index 0 is not ball.
constexpr std::int32_t ballSide = 15;

enum Key : int { downKey = 8, upKey = 9, enterKey = 12, f7Key = 20, rKey = 47 };

std::string programName(int tableIndex) { return "TABLE" + std::to_string(tableIndex + 1) + ".PRG"; }

}  // namespace

TableGraphics::TableGraphics(std::span<const std::uint8_t> program, int tableIndex) {
  TableLayout layout = readTableLayout(Bytes(program.begin(), program.end()), programName(tableIndex), tableIndex);
  picture = std::move(layout.picture);
  picture.resize(static_cast<std::size_t>(tableWidth) * tableRows, 0);
  if (layout.block230.size >= ballSide * ballSide) {
    const auto bytes = layout.image.image().subspan(layout.block230.offset, ballSide * ballSide);
    ballWidth = ballHeight = ballSide;
    ball.assign(bytes.begin(), bytes.end());
    for (const std::uint8_t pixel : ball) ballMask.push_back(pixel != 0);
  }
}

TableScreen::TableScreen(std::span<const std::uint8_t> program, std::span<const std::uint8_t> music,
                         const Recording& start, std::shared_ptr<const OffsetMaps> maps)
    : runner_(makeTable(start.table, program, std::move(maps)), music, start),
      flow_(runner_.flow()),
      graphics_(program, start.table) {
  runner_.start();
  scroll_.startAt(mode(), start.viewRow, start.viewFine);
  buildLamps();
}

TableScreen::~TableScreen() = default;

void TableScreen::step() {
  if (ended()) return;
  Flow& engine = table();
  const TableScroll::Inputs inputs{
      .noGame = engine.D<0x3713>() == 255,
      .ballY = engine.drainFlag() ? std::int16_t{525} : static_cast<std::int16_t>(engine.DW<0x2EE2>()),
      .request = static_cast<std::int16_t>(engine.DW<0x3385>()),
      .tableScroll = static_cast<std::int16_t>(engine.DW<0x2F02>())};
  if (!runner_.step()) return;
  if (!engine.stopped()) noteBall();
  const int pause = engine.pauseState();
  const auto run = pause == 0 ? TableScroll::Run::running : pause == 1 ? TableScroll::Run::paused : TableScroll::Run::asking;
  scroll_.update(inputs, static_cast<std::int16_t>(engine.DW<0x3383>()), run, mode(), runner_.scrolling());
}

void TableScreen::noteBall() {
  Flow& engine = table();
  const bool held = engine.D<0x2F2A>() == 255;
  if (engine.takeNewBallPosition() || (!held && engine.D<0x3713>() != 255)) {
    ballX_ = static_cast<std::int16_t>(engine.DW<0x2EE0>());
    ballY_ = static_cast<std::int16_t>(engine.DW<0x2EE2>() + (held ? 0 : engine.DW<0x2316>()));
    ballRaised_ = engine.D<0x331A>() != 0;
  }
}

void TableScreen::key(int code, bool down) {
  if (ended()) return;
  if (code == upKey) scroll_.setUpKey(down);
  if (code == downKey) scroll_.setDownKey(down);
  if (runner_.key(code, down) != TableRunner::KeyUse::option) return;
  if (code == rKey) scroll_.reaim(ballY_, mode());
  if (code == f7Key) paletteVariant_ = (paletteVariant_ + 1) % 3;
}

void TableScreen::carryExtras(Recording& start) const {
  runner_.carryExtras(start);
  start.viewRow = scroll_.row();
  start.viewFine = static_cast<std::uint16_t>(scroll_.fine());
}

bool TableScreen::startsNewGame(int code) {
  Flow& engine = table();
  const bool startKey = code == enterKey || (code >= 14 && code <= 29);
  return engine.D<0x3713>() == 255 && !ended() && !runner_.questionShown() && startKey && engine.CV<0x3475>() != 0 &&
         engine.D<0x33E3>() != 0 && engine.CV<0x3195>() != 255;
}

void TableScreen::mixAudio(float* frames, std::int32_t count) { runner_.audio().mixAudio(frames, count); }

void TableScreen::advanceMusic(double seconds) { runner_.audio().driver().renderFor(seconds); }

void TableScreen::setMuted(bool muted) { runner_.audio().setMuted(muted); }

template <class F>
void TableScreen::forEachColourList(F f) const {
  Flow& engine = *flow_;
  const std::uint16_t lists = engine.immw<0x5912>(1);
  for (std::uint16_t i = 0; i < lists; ++i) {
    const std::uint16_t entry = engine.dataWord(static_cast<std::uint16_t>(engine.at<0x12BD>() + 2 * i));
    f(i + 1, engine.dataByte(entry), engine.dataByte(static_cast<std::uint16_t>(entry + 1)),
      static_cast<std::uint16_t>(entry + 2));
  }
}

void TableScreen::buildLamps() {
  std::array<std::uint8_t, 256> lampOfColour{};
  forEachColourList([&](int list, std::uint8_t first, std::uint8_t components, std::uint16_t) {
    if (list > 255) return;
    for (int c = first; c < first + (components + 2) / 3 && c < 256; ++c) {
      lampOfColour[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(list);
    }
  });
  lampMap_ = buildLampMap(graphics_.picture, lampOfColour);
}

void TableScreen::tablePalette(Palette& palette) const {
  Flow& engine = *flow_;
  std::array<std::uint8_t, 768> vga = engine.palette();
  if (paletteVariant_ != 0) {
    forEachColourList([&](int, std::uint8_t first, std::uint8_t components, std::uint16_t values) {
      std::size_t at = 3 * std::size_t{first};
      for (std::uint16_t k = 0; k < components && at < vga.size(); ++k, ++at) {
        const std::uint8_t value = engine.dataByte(static_cast<std::uint16_t>(values + k)) & 63;
        vga[at] = paletteVariant_ == 1 ? value : static_cast<std::uint8_t>(value / 2);
      }
    });
  }
  widenVgaPalette(vga, palette);
  if (engine.stopped()) {
    const std::int32_t level = std::max(runner_.fade(), 0);
    for (std::uint8_t& c : palette) c = static_cast<std::uint8_t>(c * level / 256);
  }
}

void TableScreen::render(PaletteFrame& frame, Palette& palette) const {
  tablePalette(palette);
  Flow& engine = *flow_;
  const std::int32_t viewRows = viewHeight();
  const std::int32_t shake = static_cast<std::int16_t>(engine.DW<0x2316>());
  const bool scrolls = mode() == ScreenMode::normal || mode() == ScreenMode::high;
  const std::int32_t top = shake + (scrolls ? std::min<std::int32_t>(tableRows - viewRows, scroll_.row()) : 0);
  frame.fillRect(0, 0, frame.width(), frame.height(), 0);
  const std::int32_t first = std::max(0, -top);
  const std::int32_t last = std::min(viewRows, tableRows - top);
  if (last > first) {
    frame.copyRect(std::span(graphics_.picture).subspan(static_cast<std::size_t>((top + first) * tableWidth)),
                   tableWidth, 0, first, tableWidth, last - first);
  }
  drawPlunger(frame, top);
  drawBall(frame, top);
  drawDisplay(frame);
}

void TableScreen::drawPlunger(PaletteFrame& frame, std::int32_t top) const {
  Flow& engine = *flow_;
  const std::int32_t width = engine.immw<0x65E9>(1);
  const std::int32_t height = engine.immw<0x6660>(1);
  const std::int32_t home = engine.immw<0x662A>(1) - displayBytes;
  if (width <= 0 || home < 0) return;
  const std::int32_t homeRow = home / 84;
  const std::int32_t x = (home % 84) * 4;
  const std::int32_t pull = engine.D<0x23A5>();
  const std::int32_t moved = pull >= 6 ? pull / 2 - 3 : 0;
  const std::int32_t cut = pull < 6 ? 3 - pull / 2 : 0;
  const std::uint16_t segment = engine.seg<0x82E2>();
  const std::int32_t viewRows = viewHeight();
  for (std::int32_t r = cut; r < height; ++r) {
    const std::int32_t y = homeRow + moved + r - top;
    if (y < 0 || y >= viewRows) continue;
    auto row = frame.pixels().subspan(static_cast<std::size_t>(y * frame.width()));
    for (std::int32_t c = 0; c < width; ++c) {
      if (x + c < 0 || x + c >= tableWidth) continue;
      row[static_cast<std::size_t>(x + c)] = engine.farByte(segment, static_cast<std::uint16_t>(r * width + c));
    }
  }
}

void TableScreen::drawBall(PaletteFrame& frame, std::int32_t top) const {
  if (graphics_.ball.empty()) return;
  Flow& engine = *flow_;
  const std::uint16_t masks = engine.seg<0x2F94>();
  const std::uint16_t cover = ballRaised_ ? 24448 : 256;
  const std::int32_t viewRows = viewHeight();
  for (std::int32_t r = 0; r < graphics_.ballHeight; ++r) {
    for (std::int32_t c = 0; c < graphics_.ballWidth; ++c) {
      const auto i = static_cast<std::size_t>(r * graphics_.ballWidth + c);
      const std::int32_t x = ballX_ + c, y = ballY_ + r;
      if (!graphics_.ballMask[i] || x < 0 || x >= tableWidth || y < 0 || y >= 580) continue;
      const std::uint8_t bits = engine.farByte(masks, static_cast<std::uint16_t>(cover + y * coverStride + x / 8));
      if ((bits >> (7 - x % 8)) & 1) continue;
      const std::int32_t frameRow = y - top;
      if (frameRow < 0 || frameRow >= viewRows) continue;
      frame.pixels()[static_cast<std::size_t>(frameRow * frame.width() + x)] = graphics_.ball[i];
    }
  }
}

void TableScreen::drawDisplay(PaletteFrame& frame) const {
  const std::int32_t first = viewHeight();
  for (std::int32_t r = 0; r < scoreDisplayRows && first + r < frame.height(); ++r) {
    auto row = frame.pixels().subspan(static_cast<std::size_t>((first + r) * frame.width()));
    for (std::int32_t x = 0; x < std::min(frame.width(), tableWidth); ++x) {
      row[static_cast<std::size_t>(x)] =
          flow_->displayPlane(x % 4)[static_cast<std::size_t>(r * 84 + x / 4)];
    }
  }
}

Bytes TableScreen::picture() const {
  PaletteFrame frame(tableFrameWidth, frameHeight());
  Palette palette{};
  render(frame, palette);
  Bytes rgb(frame.pixels().size() * 3);
  for (std::size_t i = 0; i < frame.pixels().size(); ++i) {
    std::copy_n(palette.begin() + 3 * std::ptrdiff_t{frame.pixels()[i]}, 3, rgb.begin() + static_cast<std::ptrdiff_t>(3 * i));
  }
  return rgb;
}

}  // namespace lumen
