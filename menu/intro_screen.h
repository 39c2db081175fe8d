#pragma once
// The game's menu: the intro's five slides timed to the intro music, then the
// table chooser with its pages of text, high scores, options and the text box
// on its left panel, played from INTRO.PRG's own pictures, palettes, fonts
// and texts. The menu's sequence is a set of coroutines that advance once per
// step (1/60 s); it draws into four 64 KB video planes as the game drew into
// VGA memory, and `paint` turns them into a palette frame.
#include <array>
#include <coroutine>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "audio/music_driver.h"
#include "base/files.h"
#include "data/settings.h"
#include "menu/intro_program.h"
#include "menu/menu_task.h"
#include "render/art_frame.h"
#include "render/palette_frame.h"

namespace lumen {

class IntroScreen {
 public:
  enum Action { none = 0, playTable = 1, storeSettings = 2, leaveProgram = 3 };
  struct Result {
    int action = none;
    int table = 0;
  };

  // `start` -1 plays the intro first; 0 to 3 opens the chooser with that
  // table selected. Raises DataError when the program or music is unusable.
  IntroScreen(std::span<const std::uint8_t> program, std::span<const std::uint8_t> music,
              const GameSettings& settings, const HighScores& scores, int start);
  IntroScreen(const IntroScreen&) = delete;
  IntroScreen& operator=(const IntroScreen&) = delete;

  // One step of the menu; an error of the menu's data comes out of here.
  Result step();
  void key(int code, bool down);
  // Paints a 640 x 480 frame, or 640 x 960 for the tall screen modes; with
  // `art`, also where the replacement pictures of the slides, the panels and
  // the high-score title show.
  void paint(PaletteFrame& frame, Palette& palette, ArtFrame* art = nullptr) const;
  // The size of the picture that repeats down the middle of the tall
  // chooser's left panel (0 by 0 when there is none).
  void setLeftRepeat(int width, int height) {
    leftRepeatWidth_ = width;
    leftRepeatHeight_ = height;
  }
  // The screen mode of the settings: 2 and 3 want a 640 x 960 frame.
  int modeByte() const;
  GameSettings settings() const { return settingsFromOptions(image_); }
  MusicDriver& music() { return *music_; }

  // Menu pictures stored in the program at a paragraph (16 bytes) of its
  // image; each returns where the picture's colour map begins, counted from
  // the paragraph.
  std::uint32_t loadChunky(std::uint16_t paragraph, int firstRow, int count);
  std::uint32_t loadPlanar(std::uint16_t paragraph, int firstRow, bool setPalette, int identifier);
  // The position of the chunk's size field, counted from the paragraph.
  std::uint32_t findChunk(std::uint16_t paragraph, const char* tag) const;

  // What the menu shows, for the tools and the tests.
  const IntroImage& image() const { return image_; }
  std::uint8_t plane(int p, std::uint16_t offset) const { return planes_[static_cast<std::size_t>(p)][offset]; }
  // The replacement picture and source pixel of a pixel of the 640-wide
  // screen: bits 0-9 the source row, 10-19 the column, 20 on the picture.
  std::uint32_t artEntry(std::uint16_t offset, int pixel) const { return art_[(std::size_t{offset} << 3) | (pixel & 7)]; }
  const std::array<std::uint8_t, 768>& palette() const { return palette_; }
  int slide() const { return slide_; }
  int pageState() const { return pageState_; }
  std::uint16_t displayStart() const { return displayStart_; }
  // The text box: its countdown and whether a typed text is on show.
  int textBoxCountdown() const { return boxCountdown_; }
  bool textBoxShowing() const { return boxShowing_; }
  bool finished() const { return finished_; }
  // The table under the chooser's cursor (0 to 3) while the cursor shows
  // on the table list, else -1.
  int cursor() const { return cursorShown_ && listing_ ? cursor_ : -1; }

 private:
  struct Wait {
    IntroScreen& screen;
    bool await_ready() const noexcept { return false; }
    void await_suspend(std::coroutine_handle<> task) noexcept { screen.resume_ = task; }
    void await_resume() const noexcept {}
  };
  Wait steps(int n, bool spaceEnds = false);
  Wait musicTick(std::uint32_t tick);
  bool waitOver();
  int takeKey();

  // Planes and the art map.
  // Every plane is 64 KB, so the masked offset needs no further check.
  std::uint8_t& planeByte(int p, std::uint32_t offset) { return planes_[static_cast<std::size_t>(p)].data()[offset & 0xFFFF]; }
  void clearPlanes();
  void blank(int count, std::uint32_t at);
  void blankRows(int rows, int count, std::uint32_t at);
  void copyWithArt(int count, std::uint32_t from, std::uint32_t to);
  void clearArt(std::uint32_t offset, std::uint8_t bits);
  void glyph(std::uint8_t character, int row, int x);
  void drawLine(const std::string& text, int row, int x);
  void pageText(std::uint16_t text, int row);
  void highScoreTitle(std::uint16_t from, std::uint32_t to);
  void copyTitle(std::uint16_t to);
  std::uint32_t colourMap(std::uint16_t paragraph, std::uint32_t sizeField, bool halveFirst);
  void unpackRuns(std::size_t& in, std::size_t& budget, const auto& put, const auto& fill, const auto& done);

  // Palettes: image offsets of 6-bit colours.
  std::size_t chooserColours(int table) const;
  void setColours(int first, std::size_t from, int count);
  void setTextColours(int a, int b);
  void showPage(int page) { displayStart_ = page ? page1 : 0; }

  void textBoxStep();
  // An arrow key on the table list: true when it took the cursor off the
  // pair shown.
  bool moveCursor(int key);
  void backToTables();
  void loadStartPictures();

  MenuTask sequence();
  MenuTask introSlides();
  MenuTask chooser();
  MenuTask fade(int n, std::size_t second, std::size_t first, int bytes);
  MenuTask textFadeDown(int n);
  MenuTask textFadeUp(int n);
  MenuTask lanes(bool reveal, std::uint16_t base);
  MenuTask showTextPage();
  MenuTask optionsPage();
  MenuTask optionsList();
  MenuTask twoPageText(int row, int x, std::string text);
  MenuTask leave(int value);

  void resetArt(ArtFrame& art) const;
  void paintPlanar(PaletteFrame& frame, int top, ArtFrame* art) const;
  // The chooser spread over a 640 x 960 frame in the tall screen modes.
  void paintTall(PaletteFrame& frame, ArtFrame* art) const;
  int planeColour(std::uint32_t at, int bit) const;
  // The colours of the eight pixels of plane byte `at`, the leftmost first.
  std::array<std::uint8_t, 8> planeColours(std::uint32_t at) const;
  std::uint32_t artAt(std::uint32_t at, int x) const { return art_[((at & 0xFFFF) << 3) | static_cast<std::uint32_t>(x & 7)]; }
  void tallLanes(std::uint8_t* line, int p, int y, ArtFrame* art) const;
  void tallHighScores(PaletteFrame& frame, ArtFrame* art) const;
  // The cursor's white frame round its table's lane.
  void paintCursor(PaletteFrame& frame, Palette& palette, ArtFrame* art, bool tall) const;

  static constexpr std::uint16_t page1 = 44580;

  IntroImage image_;
  std::array<Bytes, 4> planes_;
  // Eight entries a plane byte, one a pixel.
  std::unique_ptr<std::uint32_t[]> art_;
  std::unique_ptr<MusicDriver> music_;
  int start_;
  std::array<std::uint8_t, 768> palette_{};

  int videoMode_ = 0;
  std::uint16_t displayStart_ = 0;
  int countdown_ = -1;  // the display start's countdown; -1 when not running
  int visibleWidth_ = 640;
  int reveal_ = 0;
  bool banksOn_ = false;
  bool split_ = false;
  int slide_ = 0;
  // How far the fades have brought the pictures' colours (1 unfaded), the
  // text colours' own fade, and whether the pictures fade to white.
  float artFade_ = 1.0f;
  float menuFade_ = 1.0f;
  bool fadeToWhite_ = false;
  int leftRepeatWidth_ = 0;
  int leftRepeatHeight_ = 0;
  int pendingKey_ = 0;
  bool skip_ = false;
  Result result_;
  bool finished_ = false;

  // The chooser.
  std::uint32_t drawPage_ = 0;
  std::uint32_t glyphSet_ = 0;
  int pageState_ = 0;
  std::uint16_t pageIndex_ = 2;
  bool lastPageHigh_ = false;
  int pageTimer_ = 540;
  int chosenTable_ = -1;
  bool optionsAsked_ = false;
  std::array<bool, 95> upperLane_{};
  std::array<bool, 95> lowerLane_{};
  bool boxOn_ = false;
  int boxCountdown_ = 480;
  std::uint16_t boxText_ = 10382;
  std::uint16_t boxShown_ = 10382;
  bool boxShowing_ = false;
  // The chooser's cursor: the table under it, whether an arrow has shown
  // it, and whether the chooser waits for keys on its table list.
  int cursor_ = 0;
  bool cursorShown_ = false;
  bool listing_ = false;

  // The sequence and what it waits for.
  MenuTask main_;
  std::coroutine_handle<> resume_;
  std::uint64_t stepNumber_ = 0;
  std::uint64_t wakeStep_ = 0;
  std::int64_t wakeTick_ = -1;
  bool spaceEnds_ = false;
};

}  // namespace lumen
