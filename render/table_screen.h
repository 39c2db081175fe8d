#pragma once
// One open table on screen: the table object and its music, run frame by
// frame; the picture of each frame composed from the table picture, the
// plunger, the ball and the score display in the chosen screen mode, with
// the view scrolled along the tall table; the pause menu's options and the
// messages on the score display; the settings and high scores the App saves.
#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "base/files.h"
#include "data/settings.h"
#include "engine/offset_maps.h"
#include "render/art_frame.h"
#include "render/flipper_shapes.h"
#include "render/palette_frame.h"
#include "render/screen_modes.h"
#include "render/table_scroll.h"
#include "replay/recording.h"
#include "replay/table_runner.h"

namespace lumen {

class Flow;

// What the screen draws that the table program holds besides its engine's
// state: the table picture, one colour index a pixel, and the ball picture
// with the mask of which of its pixels are ball.
struct TableGraphics {
  Bytes picture;
  std::int32_t ballWidth = 0;
  std::int32_t ballHeight = 0;
  Bytes ball;
  std::vector<bool> ballMask;

  // Throws DataError naming "TABLE<n>.PRG" when the program cannot be split.
  TableGraphics(std::span<const std::uint8_t> program, int tableIndex);
};

class TableScreen {
 public:
  // The start record gives the table, seed, settings (with the screen mode
  // in byte 3), high scores and view. Throws DataError when the table, its
  // pictures or its music cannot be used.
  // Tables 2 to 4 play with `maps` (see makeTable).
  TableScreen(std::span<const std::uint8_t> program, std::span<const std::uint8_t> music, const Recording& start,
              std::shared_ptr<const OffsetMaps> maps = nullptr);
  ~TableScreen();
  TableScreen(const TableScreen&) = delete;
  TableScreen& operator=(const TableScreen&) = delete;

  // One frame of game time.
  void step();
  // A key code (1 to 55) going down or up.
  void key(int code, bool down);
  bool startsNewGame(int code);
  // Composes the frame (sized to frameWidth x frameHeight) and its palette;
  // with `art`, also what the replacement pictures and sprites show (its
  // file-flipper mask and trail flag are the caller's).
  void render(PaletteFrame& frame, Palette& palette, ArtFrame* art = nullptr) const;
  // A frame of the screen's size with the palette's colours: RGB, top row first.
  Bytes picture() const;

  ScreenMode mode() const { return static_cast<ScreenMode>(runner_.screenMode() & 3); }
  std::int32_t frameHeight() const { return tableFrameHeight(mode()); }
  std::int32_t viewHeight() const { return tableViewRows(mode()); }
  double pixelAspect() const { return tablePixelAspect(mode()); }

  // The screen has ended: the table stopped and faded out, or it failed.
  bool ended() const { return runner_.ended(); }
  const std::string& errorText() const { return runner_.errorText(); }
  // The settings and high scores as the table has them, and whether each
  // changed since last asked (asking clears the flag).
  const GameSettings& settings() const { return runner_.settings(); }
  const TableHighScores& highScores() const { return runner_.highScores(); }
  bool takeSettingsChanged() { return runner_.takeSettingsChanged(); }
  bool takeHighScoresChanged() { return runner_.takeHighScoresChanged(); }

  // The recording of this screen, the one played into it (none: live), and
  // the answer to the question whether to send its game online.
  const Recording& recording() const { return runner_.recording(); }
  bool gameFinished() const { return runner_.gameFinished(); }
  void setPlayback(const Recording* playback) { runner_.setPlayback(playback); }
  bool sendOnline() const { return runner_.sendOnline(); }
  // The question whether to send the game online is on the display.
  bool questionShown() const { return runner_.questionShown(); }
  // The cheat, slow motion, balls and view of the table now, for the start
  // of the next game on it.
  void carryExtras(Recording& start) const;

  // The music: advanced by the audio device's thread, or by hand without one;
  // silent (while it keeps advancing) when the screen is filmed.
  void mixAudio(float* frames, std::int32_t count);
  void advanceMusic(double seconds);
  void setMuted(bool muted);
  // Held music is advanced only by advanceMusic (see TableScreenAudio).
  void setMusicHeld(bool held);

  // The whole screen at one moment: its table, music and recording, and
  // what it draws them with (the table picture with the flippers drawn in,
  // the view and the ball). Restoring it shows and plays on exactly as the
  // screen did from that moment.
  // The view of the table and what of it the screen keeps between steps.
  struct View {
    TableScroll scroll;
    int paletteVariant = 0;
    std::int16_t ballX = 0, ballY = 0;
    bool ballRaised = false;
    std::uint8_t flipperButtons = 0;
  };
  struct Snapshot {
    TableRunner::Snapshot runner;
    Bytes picture;
    View view;
    std::size_t bytes() const { return sizeof(Snapshot) + runner.bytes() + picture.size(); }
  };
  void save(Snapshot& snapshot);
  void restore(const Snapshot& snapshot);
  // Marks the player taking over from the recording played into the screen,
  // in the screen's own recording.
  void takeOver();

  Flow& table() { return *flow_; }
  const TableScroll& scroll() const { return view_.scroll; }
  // The lamp of each table pixel (0 for none), made when the table opens.
  const Bytes& lampMap() const { return lampMap_; }
  // The table's flippers as the screen draws them into its table picture.
  const FlipperShapes& flipperShapes() const { return flippers_; }
  const TableGraphics& graphics() const { return graphics_; }
  // The table's colours now, as the frame is painted with them.
  Palette colours() const {
    Palette palette{};
    tablePalette(palette, view_.paletteVariant);
    return palette;
  }
  // The table's colours with every lamp lit, or with none, as F7's lamp
  // overrides show them.
  Palette lampColours(bool lit) const {
    Palette palette{};
    tablePalette(palette, lit ? 1 : 2);
    return palette;
  }
  std::uint32_t frames() const { return runner_.frames(); }

 private:
  void noteBall();
  // A debug line when the held flipper buttons (D 2F28 bits 0 and 1) change.
  void noteFlipperButtons();
  // f(list number from 1, first colour index, component count, data offset
  // of the components) for each of the table's colour lists, the first
  // `most` of them.
  template <class F>
  void forEachColourList(F f, std::uint16_t most) const;
  void buildLamps();
  // `variant`: 0 the lamps as the table has them, 1 all lit, 2 none lit.
  void tablePalette(Palette& palette, int variant) const;
  void drawPlunger(PaletteFrame& frame, std::int32_t top, ArtFrame* art) const;
  // The playfield's map entries and the flippers that the palette picture
  // shows; then the flipper and ball sprites with the ball's hiding channel.
  void fillPlayfield(ArtFrame& art, std::int32_t top) const;
  void addSprites(ArtFrame& art, std::int32_t top) const;
  // Whether each lamp (1 to 255) shows more than three quarters of its lit
  // colour in the table's palette now; entry 0 is never lit.
  std::array<bool, 256> litLamps() const;
  void hideBall(ArtFrame& art, double x, double y, std::int32_t top) const;
  // Whether the table hides the ball at table pixel (x, y), on the raised
  // level (1) or the floor (0).
  bool covered(int level, std::int32_t x, std::int32_t y) const;
  // The byte of that cover mask that holds pixel (x, y).
  std::uint8_t coverByte(int level, std::int32_t x, std::int32_t y) const;
  void drawBall(PaletteFrame& frame, std::int32_t top) const;
  void drawDisplay(PaletteFrame& frame) const;

  TableRunner runner_;
  Flow* flow_;  // the runner's table
  TableGraphics graphics_;
  FlipperShapes flippers_;
  Bytes lampMap_;
  // Per level, how much of the 5 x 5 pixels around each table pixel the
  // table covers the ball with (0 to 255).
  std::array<Bytes, 2> coverage_;
  View view_;
};

}  // namespace lumen
