/*
 * Shows one running table as indexed-colour frames, with optional picture-art entries. The
 * constructor builds the runner and the table's picture and ball from the program, then starts the
 * runner. It also hooks flipper changes so they are redrawn into the picture, and builds the lamp
 * map and two softened cover masks. step samples the scroll inputs, advances the runner, then
 * updates the ball, flipper buttons and scroll. render fills the palette, copies the visible
 * picture rows, then adds the plunger, the ball or its sprites, and the score display. Snapshots
 * carry the picture and view along with the runner, since flipper redraws change the picture.
 */
#include "render/table_screen.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <utility>

#include "base/data_error.h"
#include "base/log.h"
#include "physics/table_layout.h"
#include "render/lamp_map.h"
#include "replay/headless_table.h"
#include "replay/table_screen_audio.h"
#include "tables/flow.h"
#include "tables/tables.h"

namespace lumen {

namespace {
constexpr std::int32_t tableWidth = TableLayout::pictureWidth;
constexpr std::int32_t tableRows = TableLayout::pictureHeight;
// Taken off the plunger's home offset in drawPlunger before that offset is split into row and
// column.
constexpr std::int32_t displayBytes = 2772;
// Bytes per cover-mask row: 42 bytes hold 336 bits, enough for the 320 columns.
constexpr std::int32_t coverStride = 42;
// The ball's picture: 15 by 15 colour indices at the start of the program's
// 230-byte block; index 0 is not ball.
constexpr std::int32_t ballSide = 15;
// Lamp numbers are bytes: the first 255 colour lists are the lamps.
constexpr std::uint16_t maxLamps = 255;

// Key codes compared in key and startsNewGame.
enum Key : int { downKey = 8, upKey = 9, enterKey = 12, f7Key = 20, rKey = 47 };

// Table index 0 gives "TABLE1.PRG". The name is passed to readTableLayout with the program bytes.
std::string programName(int tableIndex) { return "TABLE" + std::to_string(tableIndex + 1) + ".PRG"; }

}  // namespace

TableGraphics::TableGraphics(std::span<const std::uint8_t> program, int tableIndex) {
  TableLayout layout = readTableLayout(Bytes(program.begin(), program.end()), programName(tableIndex), tableIndex);
  picture = std::move(layout.picture);
  // Pads with colour 0, or trims, to exactly one table picture, so the row copies and lamp-map
  // reads stay inside it.
  picture.resize(static_cast<std::size_t>(tableWidth) * tableRows, 0);
  // A block smaller than 225 bytes leaves ball empty; drawBall and addSprites then draw no ball.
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
  // The engine is started before it is read below, so the flipper shapes, ball position and scroll
  // start all come from the started table.
  runner_.start();
  Engine& engine = runner_.engine();
  // The picture shows each flipper as the start left it; from now on every
  // change of a flipper's frame is drawn into it.
  flippers_ = FlipperShapes(engine, graphics_.picture);
  // The callback captures this, so it writes into this object's flippers_ and picture for as long
  // as the engine keeps it.
  engine.setFlipperCallback([this](std::uint16_t record, std::uint16_t from, std::uint16_t to) {
    flippers_.redraw(record, from, to, graphics_.picture);
  });
  view_.scroll.startAt(mode(), start.viewRow, start.viewFine);
  // The ball is drawn where the table holds it until a frame moves it.
  view_.ballX = static_cast<std::int16_t>(engine.DW<0x2EE0>());
  view_.ballY = static_cast<std::int16_t>(engine.DW<0x2EE2>());
  view_.ballRaised = engine.D<0x331A>() != 0;
  buildLamps();
  // Level 0 is the mask for a ball on the playfield, level 1 for a raised ball, matching drawBall
  // and hideBall.
  for (int level = 0; level < 2; ++level) {
    // The share of covering pixels in the 5 x 5 square around each pixel:
    // counted along rows, then down the columns; each mask byte read once.
    std::vector<std::uint8_t> bits(static_cast<std::size_t>(tableWidth * tableRows), 0);
    for (std::int32_t y = 0; y < tableRows; ++y) {
      for (std::int32_t x = 0; x < tableWidth; x += 8) {
        const std::uint8_t byte = coverByte(level, x, y);
        // Most significant bit first, so bit 7 of each byte is the leftmost of its 8 pixels, as in
        // covered().
        for (std::int32_t k = 0; k < 8; ++k) bits[static_cast<std::size_t>(y * tableWidth + x + k)] = (byte >> (7 - k)) & 1;
      }
    }
    std::vector<int> rows(bits.size(), 0);
    for (std::int32_t y = 0; y < tableRows; ++y) {
      for (std::int32_t x = 0; x < tableWidth; ++x) {
        int count = 0;
        // Windows are clipped at the edges, so a border pixel sums fewer than 5 neighbours.
        for (std::int32_t cx = std::max(0, x - 2); cx <= std::min(tableWidth - 1, x + 2); ++cx) {
          count += bits[static_cast<std::size_t>(y * tableWidth + cx)];
        }
        rows[static_cast<std::size_t>(y * tableWidth + x)] = count;
      }
    }
    Bytes& soft = coverage_[static_cast<std::size_t>(level)];
    soft.assign(rows.size(), 0);
    for (std::int32_t y = 0; y < tableRows; ++y) {
      for (std::int32_t x = 0; x < tableWidth; ++x) {
        int count = 0;
        for (std::int32_t cy = std::max(0, y - 2); cy <= std::min(tableRows - 1, y + 2); ++cy) {
          count += rows[static_cast<std::size_t>(cy * tableWidth + x)];
        }
        // Scales a count of up to 25 to 0..255, rounded. A count of 25 gives 255 and 13 gives 133.
        // A corner pixel has at most 9 neighbours, so it reaches only (9 * 255 + 12) / 25 = 92.
        soft[static_cast<std::size_t>(y * tableWidth + x)] = static_cast<std::uint8_t>((count * 255 + 12) / 25);
      }
    }
  }
}

TableScreen::~TableScreen() = default;

void TableScreen::step() {
  if (ended()) return;
  Flow& engine = table();
  // Sampled before runner_.step(), so the scroll is fed this tick's starting state together with
  // the post-step value read in update. While drainFlag is set, the scroll sees row 525 instead of
  // the table's ball row.
  const TableScroll::Inputs inputs{
      .noGame = engine.D<0x3713>() == 255,
      .ballY = engine.drainFlag() ? std::int16_t{525} : static_cast<std::int16_t>(engine.DW<0x2EE2>()),
      .request = static_cast<std::int16_t>(engine.DW<0x3385>()),
      .tableScroll = static_cast<std::int16_t>(engine.DW<0x2F02>())};
  // When the runner does not step, the ball, buttons and scroll keep their last values.
  if (!runner_.step()) return;
  noteFlipperButtons();
  if (!engine.stopped()) noteBall();
  const int pause = engine.pauseState();
  // Pause state 0 is running, 1 is paused, and any other value is asking.
  const auto run = pause == 0 ? TableScroll::Run::running : pause == 1 ? TableScroll::Run::paused : TableScroll::Run::asking;
  view_.scroll.update(inputs, static_cast<std::int16_t>(engine.DW<0x3383>()), run, mode(), runner_.scrolling());
}

void TableScreen::noteFlipperButtons() {
  const std::uint8_t buttons = flow_->D<0x2F28>() & 3;
  // Logs only when the held buttons change. The two-bit mask keeps the index inside held.
  if (buttons == view_.flipperButtons) return;
  view_.flipperButtons = buttons;
  const char* const held[] = {"none", "right", "left", "left and right"};
  logDebug("table " + std::to_string(flow_->tableNumber()) + " flipper buttons: " + held[buttons]);
}

void TableScreen::noteBall() {
  Flow& engine = table();
  const bool held = engine.D<0x2F2A>() == 255;
  // takeNewBallPosition is the left operand, so it runs, and is taken, on every call. A held
  // ball's row omits the shake offset that a free ball gets.
  if (engine.takeNewBallPosition() || (!held && engine.D<0x3713>() != 255)) {
    view_.ballX = static_cast<std::int16_t>(engine.DW<0x2EE0>());
    view_.ballY = static_cast<std::int16_t>(engine.DW<0x2EE2>() + (held ? 0 : engine.DW<0x2316>()));
    view_.ballRaised = engine.D<0x331A>() != 0;
  }
}

void TableScreen::key(int code, bool down) {
  if (ended()) return;
  if (code == upKey) view_.scroll.setUpKey(down);
  if (code == downKey) view_.scroll.setDownKey(down);
  const ScreenMode before = mode();
  // Only keys the runner uses as options go on. Mode is compared with its value from before the
  // key, so the scroll is re-aimed only when R really changed the mode.
  if (runner_.key(code, down) != TableRunner::KeyUse::option) return;
  if (code == rKey && mode() != before) view_.scroll.reaim(view_.ballY, mode());
  // F7 cycles the palette variant through 0, 1, 2 and back to 0.
  if (code == f7Key) view_.paletteVariant = (view_.paletteVariant + 1) % 3;
}

void TableScreen::carryExtras(Recording& start) const {
  runner_.carryExtras(start);
  // Stores the scroll position that the constructor restores through startAt.
  start.viewRow = view_.scroll.row();
  start.viewFine = static_cast<std::uint16_t>(view_.scroll.fine());
}

bool TableScreen::startsNewGame(int code) {
  Flow& engine = table();
  // Enter, or any code from 14 to 29, counts as a start key. The rest of the test reads engine
  // state.
  const bool startKey = code == enterKey || (code >= 14 && code <= 29);
  return engine.D<0x3713>() == 255 && !ended() && !runner_.questionShown() && startKey && engine.CV<0x3475>() != 0 &&
         engine.D<0x33E3>() != 0 && engine.CV<0x3195>() != 255;
}

void TableScreen::mixAudio(float* frames, std::int32_t count) { runner_.audio().mixAudio(frames, count); }

void TableScreen::advanceMusic(double seconds) { runner_.audio().driver().renderFor(seconds); }

void TableScreen::setMuted(bool muted) { runner_.audio().setMuted(muted); }

void TableScreen::setMusicHeld(bool held) { runner_.audio().setHeld(held); }

void TableScreen::save(Snapshot& snapshot) {
  runner_.save(snapshot.runner);
  // The picture is saved with the runner because flipper redraws alter it; restoring the runner
  // alone would leave stale flippers drawn.
  snapshot.picture = graphics_.picture;
  snapshot.view = view_;
}

void TableScreen::restore(const Snapshot& snapshot) {
  runner_.restore(snapshot.runner);
  graphics_.picture = snapshot.picture;
  view_ = snapshot.view;
}

void TableScreen::takeOver() {
  // Playback is dropped before the key release is sent, so the runner takes that key from the
  // player.
  runner_.setPlayback(nullptr);
  runner_.key(takeOverKey, false);
}

template <class F>
void TableScreen::forEachColourList(F f, std::uint16_t most) const {
  Flow& engine = *flow_;
  // The list count comes from the engine, capped at most. Entries are two-byte words from
  // at<0x12BD>(). Each entry points at a first-colour byte, a component-count byte and the
  // component values from entry + 2. List numbers start at 1, so lamp 0 means no lamp.
  const std::uint16_t lists = std::min(engine.immw<0x5912>(1), most);
  for (std::uint16_t i = 0; i < lists; ++i) {
    const std::uint16_t entry = engine.dataWord(static_cast<std::uint16_t>(engine.at<0x12BD>() + 2 * i));
    f(i + 1, engine.dataByte(entry), engine.dataByte(static_cast<std::uint16_t>(entry + 1)),
      static_cast<std::uint16_t>(entry + 2));
  }
}

void TableScreen::buildLamps() {
  std::array<std::uint8_t, 256> lampOfColour{};
  forEachColourList(
      [&](int list, std::uint8_t first, std::uint8_t components, std::uint16_t) {
        // A list covers (components + 2) / 3 colours. For example, first 40 with 7 components
        // gives colours 40, 41 and 42. A later list overwrites an earlier one where they overlap,
        // and colours stop at 255.
        for (int c = first; c < first + (components + 2) / 3 && c < 256; ++c) {
          lampOfColour[static_cast<std::size_t>(c)] = static_cast<std::uint8_t>(list);
        }
      },
      maxLamps);
  lampMap_ = buildLampMap(graphics_.picture, lampOfColour);
}

void TableScreen::tablePalette(Palette& palette, int variant) const {
  Flow& engine = *flow_;
  // Variant 0 keeps the engine's palette. Variant 1 writes each list's values as stored, and 2
  // writes them at half. Values are masked to 6 bits, and a list's components run on into the
  // following colours.
  std::array<std::uint8_t, 768> vga = engine.palette();
  if (variant != 0) {
    // The components of all lists together lie in the 64 KB data segment; a
    // damaged count (up to 65535 lists of up to 255 components) stops there
    // instead of costing millions of steps every frame.
    std::uint32_t budget = 0x10000;
    forEachColourList(
        [&](int, std::uint8_t first, std::uint8_t components, std::uint16_t values) {
          std::size_t at = 3 * std::size_t{first};
          for (std::uint16_t k = 0; k < components && at < vga.size() && budget > 0; ++k, ++at, --budget) {
            const std::uint8_t value = engine.dataByte(static_cast<std::uint16_t>(values + k)) & 63;
            vga[at] = variant == 1 ? value : static_cast<std::uint8_t>(value / 2);
          }
        },
        0xFFFF);
  }
  widenVgaPalette(vga, palette);
  if (engine.stopped()) {
    const std::int32_t level = std::max(runner_.fade(), 0);
    // While stopped, every byte is scaled by fade/256, with a negative fade treated as 0. A fade
    // of 128 turns 200 into 100.
    for (std::uint8_t& c : palette) c = static_cast<std::uint8_t>(c * level / 256);
  }
}

void TableScreen::render(PaletteFrame& frame, Palette& palette, ArtFrame* art) const {
  tablePalette(palette, view_.paletteVariant);
  Flow& engine = *flow_;
  const std::int32_t viewRows = viewHeight();
  const std::int32_t shake = static_cast<std::int16_t>(engine.DW<0x2316>());
  const bool scrolls = mode() == ScreenMode::normal || mode() == ScreenMode::high;
  // Scrolling modes clamp the scroll row so the view never runs past the picture's end; full and
  // tall start at row 0. The shake is then added, and it can push top below 0.
  const std::int32_t top = shake + (scrolls ? std::min<std::int32_t>(tableRows - viewRows, view_.scroll.row()) : 0);
  frame.fillRect(0, 0, frame.width(), frame.height(), 0);
  const std::int32_t first = std::max(0, -top);
  // Clips to the picture's rows. With top = -2, first is 2 and frame rows 0 and 1 keep the fill
  // colour 0.
  const std::int32_t last = std::min(viewRows, tableRows - top);
  if (last > first) {
    frame.copyRect(std::span(graphics_.picture).subspan(static_cast<std::size_t>((top + first) * tableWidth)),
                   tableWidth, 0, first, tableWidth, last - first);
  }
  // The grey setting turns off picture art. The art frame is still reset whenever one is given.
  const bool pictures = art != nullptr && runner_.settings()[GameSettings::grey] == 0;
  if (art != nullptr) art->reset(tableFrameWidth, frame.height());
  if (pictures) fillPlayfield(*art, top);
  // The plunger's map entries go under the ball's hiding channel.
  drawPlunger(frame, top, pictures ? art : nullptr);
  // With pictures, the ball is drawn as sprites; otherwise into the indexed frame.
  if (pictures) {
    addSprites(*art, top);
  } else {
    drawBall(frame, top);
  }
  drawDisplay(frame);
  // The art frame gets the same fade/256 level that tablePalette applies to the palette.
  if (pictures && engine.stopped()) {
    const float level = static_cast<float>(std::max(runner_.fade(), 0)) / 256.0f;
    art->fade.fill(level);
    art->tint = level;
  }
}

void TableScreen::drawPlunger(PaletteFrame& frame, std::int32_t top, ArtFrame* art) const {
  Flow& engine = *flow_;
  const std::int32_t width = engine.immw<0x65E9>(1);
  const std::int32_t height = engine.immw<0x6660>(1);
  const std::int32_t home = engine.immw<0x662A>(1) - displayBytes;
  if (width <= 0 || home < 0) return;
  // 84 bytes per row and 4 pixels per byte. An offset of 2772 + 170 gives row 2 and x = (170 % 84)
  // * 4 = 8.
  const std::int32_t homeRow = home / 84;
  const std::int32_t x = (home % 84) * 4;
  const std::int32_t pull = engine.D<0x23A5>();
  // Below a pull of 6, the top 3 - pull/2 rows are cut (pull 0 cuts 3, pull 4 cuts 1). From 6 the
  // whole plunger moves down pull/2 - 3 rows, so pull 10 moves it 2.
  const std::int32_t moved = pull >= 6 ? pull / 2 - 3 : 0;
  const std::int32_t cut = pull < 6 ? 3 - pull / 2 : 0;
  const std::uint16_t segment = engine.seg<0x82E2>();
  const std::int32_t viewRows = viewHeight();
  if (art != nullptr) art->use(plungerPicture, static_cast<std::uint16_t>(width), static_cast<std::uint16_t>(std::max(height, 0)));
  // Only the rows and columns that land in the view: a damaged width or
  // height would otherwise cost millions of steps a frame.
  const std::int32_t firstRow = std::max(cut, top - homeRow - moved);
  const std::int32_t endRow = std::min(height, viewRows + top - homeRow - moved);
  const std::int32_t firstColumn = std::max(0, -x);
  const std::int32_t endColumn = std::min(width, tableWidth - x);
  for (std::int32_t r = firstRow; r < endRow; ++r) {
    const std::int32_t y = homeRow + moved + r - top;
    auto row = frame.pixels().subspan(static_cast<std::size_t>(y * frame.width()));
    for (std::int32_t c = firstColumn; c < endColumn; ++c) {
      // Plunger pixels are read row-major from the engine's far segment, width bytes per row.
      row[static_cast<std::size_t>(x + c)] = engine.farByte(segment, static_cast<std::uint16_t>(r * width + c));
      if (art != nullptr) {
        std::uint16_t* entry = art->at(x + c, y);
        // Entries hold 8 times the picture coordinate and the picture's number; entry[3] = 0
        // clears any hiding code.
        entry[0] = static_cast<std::uint16_t>(8 * c);
        entry[1] = static_cast<std::uint16_t>(8 * r);
        entry[2] = plungerPicture;
        entry[3] = 0;
      }
    }
  }
}

void TableScreen::drawBall(PaletteFrame& frame, std::int32_t top) const {
  if (graphics_.ball.empty()) return;
  const int level = view_.ballRaised ? 1 : 0;
  const std::int32_t viewRows = viewHeight();
  for (std::int32_t r = 0; r < graphics_.ballHeight; ++r) {
    for (std::int32_t c = 0; c < graphics_.ballWidth; ++c) {
      const auto i = static_cast<std::size_t>(r * graphics_.ballWidth + c);
      const std::int32_t x = view_.ballX + c, y = view_.ballY + r;
      // Skips transparent ball pixels and pixels outside the table's columns or past row 579.
      if (!graphics_.ballMask[i] || x < 0 || x >= tableWidth || y < 0 || y >= 580) continue;
      // A raised ball is tested against the level 1 mask, so it can pass over what hides a
      // playfield ball.
      if (covered(level, x, y)) continue;
      const std::int32_t frameRow = y - top;
      if (frameRow < 0 || frameRow >= viewRows) continue;
      frame.pixels()[static_cast<std::size_t>(frameRow * frame.width() + x)] = graphics_.ball[i];
    }
  }
}

std::uint8_t TableScreen::coverByte(int level, std::int32_t x, std::int32_t y) const {
  Flow& engine = *flow_;
  // The two masks sit at these offsets in one engine segment, 42 bytes per row with 8 columns per
  // byte.
  const std::uint16_t cover = level != 0 ? 24448 : 256;
  return engine.farByte(engine.seg<0x2F94>(), static_cast<std::uint16_t>(cover + y * coverStride + x / 8));
}

bool TableScreen::covered(int level, std::int32_t x, std::int32_t y) const {
  return ((coverByte(level, x, y) >> (7 - x % 8)) & 1) != 0;
}

std::array<bool, 256> TableScreen::litLamps() const {
  Flow& engine = *flow_;
  std::array<bool, 256> lit{};
  // F7's lamp overrides: every lamp lit, or none.
  if (view_.paletteVariant != 0) {
    // Variant 1 lights every lamp and variant 2 none. Entry 0 stays false either way.
    std::fill(lit.begin() + 1, lit.end(), view_.paletteVariant == 1);
    return lit;
  }
  const auto& vga = engine.palette();
  forEachColourList([&](int list, std::uint8_t first, std::uint8_t components, std::uint16_t values) {
    // Only the first colour of a list with at least 3 components is judged.
    if (components < 3) return;
    // The component that tells lit from unlit best: the largest of the lit
    // colour's, by halves rounded up (the first on a tie).
    int best = -1, bestHalf = 0;
    std::array<int, 3> e{};
    for (int c = 0; c < 3; ++c) {
      e[static_cast<std::size_t>(c)] = engine.dataByte(static_cast<std::uint16_t>(values + c)) & 63;
      const int half = (e[static_cast<std::size_t>(c)] + 1) / 2;
      if (half > bestHalf) {
        best = c;
        bestHalf = half;
      }
    }
    // best stays -1 only when all three values are 0; such a lamp stays unlit.
    if (best < 0) return;
    const int lit6 = e[static_cast<std::size_t>(best)];
    const int now = vga[3 * std::size_t{first} + static_cast<std::size_t>(best)];
    // A lamp is lit when the current value is over three quarters of its lit value. With lit6 = 40
    // the test is now * 2 > 60, so now must be at least 31.
    lit[static_cast<std::size_t>(list)] = now * 2 > lit6 + lit6 / 2;
  }, maxLamps);
  return lit;
}

void TableScreen::fillPlayfield(ArtFrame& art, std::int32_t top) const {
  Flow& engine = *flow_;
  const int t = flow_->tableNumber() - 1;
  const std::int32_t viewRows = viewHeight();
  // Both the lit and the unlit playfield pictures of this table are registered before any entry
  // names them.
  art.use(firstPlayfieldOn + t, tableWidth, tableRows);
  art.use(firstPlayfieldOff + t, tableWidth, tableRows);
  // The playfield: each pixel's light weight is the number of lit pixels
  // among the nine around it.
  const std::array<bool, 256> lit = litLamps();
  std::vector<std::uint8_t> across(static_cast<std::size_t>(tableWidth));
  const auto pixels = static_cast<std::size_t>(tableWidth);
  for (std::int32_t i = 0; i < viewRows; ++i) {
    const std::int32_t d = top + i;
    // View rows above or below the picture keep the entries left by reset.
    if (d < 0 || d >= tableRows) continue;
    // The lit pixels of each column in the rows around this one, then the
    // columns around each pixel.
    std::fill(across.begin(), across.end(), 0);
    for (std::int32_t y = std::max(0, d - 1); y <= std::min(tableRows - 1, d + 1); ++y) {
      const std::uint8_t* lamps = &lampMap_[static_cast<std::size_t>(y) * pixels];
      // lampMap_ holds a lamp number for each pixel; lit[0] is false, so pixels with no lamp add
      // nothing.
      for (std::size_t x = 0; x < pixels; ++x) across[x] = static_cast<std::uint8_t>(across[x] + lit[lamps[x]]);
    }
    std::uint16_t* entry = art.at(0, i);
    for (std::size_t x = 0; x < pixels; ++x, entry += 4) {
      const int g = (x > 0 ? across[x - 1] : 0) + across[x] + (x + 1 < pixels ? across[x + 1] : 0);
      entry[0] = static_cast<std::uint16_t>(8 * x);
      entry[1] = static_cast<std::uint16_t>(8 * d);
      // Packs a light weight g of 0..9, as 7 * g * 1024, onto the unlit picture's number. g = 9
      // adds 64512.
      entry[2] = static_cast<std::uint16_t>(7 * g * 1024 + firstPlayfieldOff + t);
      entry[3] = 0;
    }
  }
  // Flippers drawn from the table's own pictures show the palette picture.
  const auto& shapes = flippers_.shapes();
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    // Flippers with their bit set in fileFlippers come from files and keep their entries.
    if ((art.fileFlippers >> k) & 1) continue;
    const FlipperShape& shape = shapes[k];
    // The engine's frame index is clamped to the last mask the shape has.
    const Bytes& mask = shape.masks[std::min<std::size_t>(engine.flipperFrame(static_cast<int>(k)), shape.masks.size() - 1)];
    for (std::int32_t r = 0; r < shape.height; ++r) {
      const std::int32_t y = shape.y + r - top;
      if (y < 0 || y >= viewRows) continue;
      for (std::int32_t c = 0; c < shape.width && shape.x + c < tableWidth; ++c) {
        if (mask[static_cast<std::size_t>(r * shape.width + c)] != 0) art.at(shape.x + c, y)[2] = 0;
      }
    }
  }
}

void TableScreen::addSprites(ArtFrame& art, std::int32_t top) const {
  Flow& engine = *flow_;
  // No sprites while there is no game or when the table has no ball picture.
  if (engine.D<0x3713>() == 255 || graphics_.ball.empty()) return;
  const auto& shapes = flippers_.shapes();
  const auto clipLast = static_cast<float>(viewHeight());
  for (std::size_t k = 0; k < shapes.size(); ++k) {
    const FlipperShape& shape = shapes[k];
    // The word at record + 28 is the flipper's position, turned into an angle by angleAt.
    const auto position = static_cast<std::int16_t>(engine.dataWord(static_cast<std::uint16_t>(shape.record + 28)));
    art.sprites.push_back({.slot = static_cast<std::uint16_t>(k),
                           .pivotFrameX = static_cast<float>(shape.x + shape.pivotX),
                           .pivotFrameY = static_cast<float>(shape.y - top + shape.pivotY),
                           .pivotSpriteX = static_cast<float>(shape.pivotX / shape.width),
                           .pivotSpriteY = static_cast<float>(shape.pivotY / shape.height),
                           .scaleX = 1.0f / static_cast<float>(shape.width),
                           .scaleY = 1.0f / static_cast<float>(shape.height),
                           .angle = static_cast<float>(FlipperShapes::angleAt(shape, position)),
                           .clipFirst = 0,
                           .clipLast = clipLast,
                           .hidingCode = 0,
                           .opacity = 1});
  }
  const auto ballSprite = [&](double x, double y, float opacity) {
    // Each ball sprite first marks the pixels around it with hiding codes, then is centred 7.5
    // pixels in, at the middle of the 15-pixel ball.
    hideBall(art, x, y, top);
    art.sprites.push_back({.slot = ballSpriteSlot,
                           .pivotFrameX = static_cast<float>(x + 7.5),
                           .pivotFrameY = static_cast<float>(y - top + 7.5),
                           .pivotSpriteX = 0.5f,
                           .pivotSpriteY = 0.5f,
                           .scaleX = 1.0f / 15,
                           .scaleY = 1.0f / 15,
                           .angle = 0,
                           .clipFirst = 0,
                           .clipLast = clipLast,
                           .hidingCode = 1,
                           .opacity = opacity});
  };
  if (art.trail) {
    // Ghosts of the ball's recent places, oldest (and faintest) first.
    const BallTrail& trail = engine.trail();
    // The newest trail entry is left out, since the ball itself is drawn last.
    const std::size_t ghosts = trail.size() > 0 ? trail.size() - 1 : 0;
    const std::int32_t shake = static_cast<std::int16_t>(engine.DW<0x2316>());
    for (std::size_t j = 1; j <= ghosts; ++j) {
      const double x = trail[j - 1].x / 1024.0, y = trail[j - 1].y / 1024.0 + shake;
      const double distance = std::hypot(x - view_.ballX, y - view_.ballY);
      if (distance < 0.4) continue;
      const double share = static_cast<double>(j) / static_cast<double>(ghosts);
      // Opacity grows with distance up to 2.5 pixels and with the square of age rank. With 4
      // ghosts and distance 5, j = 4 gives 0.22 and j = 2 gives 0.055.
      ballSprite(x, y, static_cast<float>(std::min(1.0, distance / 2.5) * 0.22 * share * share));
    }
  }
  // The ball sprite stands where the palette picture draws the ball: a held
  // ball does not take the shake offset (see noteBall).
  ballSprite(view_.ballX, view_.ballY, 1.0f);
}

void TableScreen::hideBall(ArtFrame& art, double x, double y, std::int32_t top) const {
  const auto bx = static_cast<std::int32_t>(std::lround(x)), by = static_cast<std::int32_t>(std::lround(y));
  const int level = view_.ballRaised ? 1 : 0;
  const Bytes& soft = coverage_[static_cast<std::size_t>(level)];
  // Marks rows -3..+17 and columns -1..+19 around the rounded position, clipped to the table and
  // the view.
  for (std::int32_t ty = by - 3; ty <= by + 17; ++ty) {
    const std::int32_t fy = ty - top;
    if (ty < 0 || ty >= tableRows || fy < 0 || fy >= viewHeight()) continue;
    for (std::int32_t tx = std::max(0, bx - 1); tx <= std::min(tableWidth - 1, bx + 19); ++tx) {
      std::uint16_t* entry = art.at(tx, fy);
      // The soft coverage goes in the high byte and overwrites it. The hard cover bit is ORed into
      // the low byte, so overlapping ghosts and the ball keep earlier marks.
      const std::uint16_t low = (entry[3] & 0xFF) | (covered(level, tx, ty) ? 1 : 0);
      entry[3] = static_cast<std::uint16_t>(soft[static_cast<std::size_t>(ty * tableWidth + tx)] << 8 | low);
    }
  }
}

void TableScreen::drawDisplay(PaletteFrame& frame) const {
  const std::int32_t first = viewHeight();
  // The display fills the rows under the view, stopping at the frame's bottom.
  for (std::int32_t r = 0; r < scoreDisplayRows && first + r < frame.height(); ++r) {
    auto row = frame.pixels().subspan(static_cast<std::size_t>((first + r) * frame.width()));
    for (std::int32_t x = 0; x < std::min(frame.width(), tableWidth); ++x) {
      // Pixel x comes from plane x % 4, byte x / 4 of an 84-byte row, so four planes interleave
      // across the row.
      row[static_cast<std::size_t>(x)] =
          flow_->displayPlane(x % 4)[static_cast<std::size_t>(r * 84 + x / 4)];
    }
  }
}

Bytes TableScreen::picture() const {
  // Rendered with no art frame, so the ball is drawn in palette colours. Each index is expanded to
  // three bytes from the palette.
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
