// The menu's sequence: the intro's slides, the table chooser, its pages and
// its options, written as coroutines that wait for steps, music positions and
// keys.
#include <algorithm>

#include "menu/intro_screen.h"

namespace lumen {

namespace {

// The menu's plain palettes: 768 bytes each in the data segment.
constexpr std::size_t black = IntroImage::dataSegment + 21117;
// Like black, a 768-byte palette in the data segment; fade treats both as plain palettes, and
// naming white on either side sets fadeToWhite_.
constexpr std::size_t white = IntroImage::dataSegment + 21885;
// Data-segment offset of the leave palette: chooser writes 96 bytes here (48 from the lower
// table's colours, then 48 from the upper's), and leave blends 192 bytes from here towards black.
constexpr std::uint16_t leavePalette = 0x58BA;
// The data-segment word here holds the text drawn as the high-score page (firstList or
// secondList); the words after it, indexed by pageIndex_ from 2, are the page list, ended by a
// zero word.
constexpr std::uint16_t highScoreList = 0x4C01;
// Data-segment byte whose bit 1 (value 2) selects the second pair of tables; the chooser flips it
// with `^= 2`.
constexpr std::uint16_t pairSwitch = 0x588E;
// Row bytes read by lanes: each group of rows ends with 255, and a second 255 right after a
// group's end ends the list.
constexpr std::uint16_t laneRows = 0x597A;
constexpr std::uint16_t optionsText = 0x4E40;
constexpr std::uint16_t cursorText = 0x4E3E;
constexpr std::uint16_t firstList = 0x4EFC, secondList = 0x501C;
// Values for boxText_; chooserText equals the default of boxText_ and boxShown_.
constexpr std::uint16_t chooserText = 10382, optionsBoxText = 10502;

// The pictures the menu loads when it starts, and where their colour maps'
// offsets are kept (image offsets; 0 for not kept).
struct StartPicture {
  std::uint16_t paragraph;
  int firstRow;
  int count;
  std::size_t keptAt;
};
// Where keptAt is non-zero, the colour map's offset is saved as an image word: loadStartPictures
// reads 23153 and 23155 right after loading, and introSlides reads 23161 for its third slide.
constexpr StartPicture startPictures[] = {{15169, 0, 12096, 23153}, {17029, 139, 12096, 0},
                                          {19818, 240, 16000, 23155}, {18003, 365, 12096, 0},
                                          {4546, 492, 16000, 23161},  {6066, 602, 12096, 0}};

}  // namespace

// Loads every start picture, then copies two 768-byte colour maps into the data segment: the first
// picture's to bytes 0 to 767 and the third picture's to bytes 768 to 1535. The copy needs the
// offsets kept by the first loop.
void IntroScreen::loadStartPictures() {
  for (const StartPicture& picture : startPictures) {
    const std::uint32_t map = loadChunky(picture.paragraph, picture.firstRow, picture.count);
    if (picture.keptAt != 0) image_.putWord(picture.keptAt, static_cast<std::uint16_t>(map));
  }
  for (std::uint16_t i = 0; i < 768; ++i) {
    image_.ds(i) = image_.at(std::size_t{15169} * 16 + image_.word(23153) + i);
    image_.ds(static_cast<std::uint16_t>(768 + i)) = image_.at(std::size_t{19818} * 16 + image_.word(23155) + i);
  }
}

// Runs for the whole menu: start pictures, then the intro only when start_ is negative, then the
// chooser, which returns only through leave.
MenuTask IntroScreen::sequence() {
  loadStartPictures();
  if (start_ < 0) co_await introSlides();
  // Tables 3 and 4 selected: their pair is revealed first. Any other start
  // (the intro's too) begins with tables 1 and 2.
  if (start_ == 2 || start_ == 3) {
    // pageIndex_ 4 and secondList are the state the chooser's own pair switch reaches from the
    // defaults (2 plus 2, list not wrapped), so a start on tables 3 or 4 matches having switched
    // once.
    pageIndex_ = 4;
    image_.ds(pairSwitch) = 2;
    image_.putDsWord(highScoreList, secondList);
  } else {
    image_.ds(pairSwitch) = 0;
  }
  // A start of -1 puts the cursor on table 0.
  cursor_ = std::max(start_, 0);
  co_await chooser();
}

// Blends two palettes from image offsets over n steps: at step s (n down to 1) each byte is
// (first·(n−s) + second·s)/n, so it starts at `second` and ends one step short of `first`; with n
// = 20 the last palette is 19/20 first. Each blend reaches palette_ only after the step's wait,
// and only its first `bytes` bytes change. For example, fade(1, black, black, 768) shows one step
// of black.
MenuTask IntroScreen::fade(int n, std::size_t second, std::size_t first, int bytes) {
  std::vector<std::uint8_t> next(static_cast<std::size_t>(bytes));
  const auto plain = [](std::size_t palette) { return palette == black || palette == white; };
  fadeToWhite_ = first == white || second == white;
  for (int s = n; s >= 1; --s) {
    // The art fade follows the non-plain palette: falling from 1 to 1/n when fading to a plain
    // palette, rising from 0 when fading from one; 0 when both are plain.
    artFade_ = plain(first) && plain(second) ? 0.0f
               : plain(first)                ? static_cast<float>(s) / static_cast<float>(n)
                                             : static_cast<float>(n - s) / static_cast<float>(n);
    for (std::size_t i = 0; i < next.size(); ++i) {
      next[i] = static_cast<std::uint8_t>((image_.at(first + i) * (n - s) + image_.at(second + i) * s) / n);
    }
    co_await steps(1);
    std::copy(next.begin(), next.end(), palette_.begin());
  }
}

// Passes levels n−1 down to 0 to setTextColours, one a step; textFadeUp passes them rising.
MenuTask IntroScreen::textFadeDown(int n) {
  for (int level = n - 1; level >= 0; --level) {
    setTextColours(level, n);
    co_await steps(1);
  }
}

MenuTask IntroScreen::textFadeUp(int n) {
  for (int level = 0; level < n; ++level) {
    setTextColours(level, n);
    co_await steps(1);
  }
}

// Plays the five slides, each placed by displayStart_ and slide_, with waits on music positions
// between fades. The do-while(false) lets every skip_ check jump past the remaining slides to the
// common ending.
MenuTask IntroScreen::introSlides() {
  // The first two slides' palettes are found through data-segment words, the later ones through
  // map offsets kept by loadChunky and loadPlanar.
  const std::size_t firstSlide = IntroImage::dataSegment + image_.dsWord(0x060B);
  const std::size_t secondSlide = IntroImage::dataSegment + image_.dsWord(0x060D);
  videoMode_ = 0;
  displayStart_ = 0;
  slide_ = 1;
  artFade_ = 0.0f;
  co_await musicTick(1);
  co_await musicTick(302);
  co_await fade(20, firstSlide, black, 192);
  // Space during a wait skips the rest of the slides from the next one on.
  do {
    if (skip_) break;
    displayStart_ = 19760;
    slide_ = 2;
    co_await fade(10, white, secondSlide, 768);
    co_await musicTick(620);
    co_await fade(20, secondSlide, black, 768);
    if (skip_) break;
    co_await fade(1, black, black, 768);
    displayStart_ = 39360;
    slide_ = 3;
    const std::size_t thirdSlide = std::size_t{4546} * 16 + image_.word(23161);
    co_await fade(10, white, thirdSlide, 768);
    co_await musicTick(891);
    co_await fade(20, thirdSlide, black, 768);
    if (skip_) break;
    displayStart_ = 0;
    for (Bytes& plane : planes_) std::fill_n(plane.begin(), 19200, std::uint8_t{0});
    palette_.fill(0);
    slide_ = 4;
    // The fourth slide is loaded only now, after the planes are cleared, and its map offset is
    // kept at image word 23163 before being read.
    image_.putWord(23163, static_cast<std::uint16_t>(loadChunky(4262, 0, 12096)));
    const std::size_t fourthSlide = std::size_t{4262} * 16 + image_.word(23163);
    co_await fade(8, black, fourthSlide, 192);
    co_await musicTick(0);
    co_await fade(20, fourthSlide, black, 192);
    if (skip_) break;
    clearPlanes();
    // The fifth slide is planar, loaded after clearPlanes with videoMode_ 1 and banksOn_ off.
    videoMode_ = 1;
    displayStart_ = 0;
    banksOn_ = false;
    co_await fade(1, black, black, 192);
    slide_ = 5;
    image_.putWord(23157, static_cast<std::uint16_t>(loadPlanar(2565, 150, false, 0)));
    const std::size_t fifthSlide = std::size_t{2565} * 16 + image_.word(23157);
    co_await fade(20, black, fifthSlide, 192);
    co_await musicTick(1500);
    co_await fade(20, fifthSlide, black, 192);
  } while (false);
  // After a skip the palette is held black for two steps before the chooser.
  if (skip_) {
    co_await fade(1, black, black, 192);
    co_await fade(1, black, black, 192);
  }
  slide_ = 0;
  videoMode_ = 2;
  palette_.fill(0);
}

// Builds the chooser's pictures in the planes, then loops forever showing a pair of tables and
// reading keys. Every way out goes through leave, which sets result_.
MenuTask IntroScreen::chooser() {
  clearPlanes();
  videoMode_ = 2;
  co_await fade(3, black, black, 192);
  co_await steps(1);

  banksOn_ = true;
  loadPlanar(13057, 0, false, 0);
  copyTitle(2527);
  loadPlanar(13465, 0, false, 0);
  copyTitle(10527);
  reveal_ = 130;
  co_await steps(1);

  constexpr int identifiers[7] = {6, 0, 0, 7, 8, 9, 10};
  // The seven pictures' paragraphs and first rows come from two word tables in the data segment;
  // each map offset is kept in a third table at 0x58AC.
  for (std::uint16_t i = 0; i < 7; ++i) {
    const std::uint32_t map = loadPlanar(image_.dsWord(static_cast<std::uint16_t>(0x589E + 2 * i)),
                                         image_.dsWord(static_cast<std::uint16_t>(0x5890 + 2 * i)), false, identifiers[i]);
    image_.putDsWord(static_cast<std::uint16_t>(0x58AC + 2 * i), static_cast<std::uint16_t>(map));
  }
  // The table pictures packed 55 bytes a row, page 0 copied to page 1, and
  // the panel behind the text box kept.
  for (std::uint32_t j = 0; j < 379; ++j) copyWithArt(55, 23760 + 80 * j, 23735 + 55 * j);
  copyWithArt(19200, 0, page1);
  for (std::uint32_t j = 0; j < 90; ++j) copyWithArt(14, 7602 + 80 * j, 64276 + 14 * j);
  displayStart_ = 16;
  co_await fade(3, black, black, 192);

  // The leave palette: the lower lane's colours, then the upper lane's.
  const auto leaveColours = [&](int upper, int lower) {
    for (std::uint16_t i = 0; i < 48; ++i) {
      image_.ds(static_cast<std::uint16_t>(leavePalette + i)) = image_.at(chooserColours(lower) + i);
      image_.ds(static_cast<std::uint16_t>(leavePalette + 48 + i)) = image_.at(chooserColours(upper) + i);
    }
  };
  // Bank 16 takes the upper table's colours and bank 0 the lower's, with the leave palette kept in
  // step.
  const auto pairColours = [&](int upper, int lower) {
    setColours(16, chooserColours(upper), 16);
    setColours(0, chooserColours(lower), 16);
    leaveColours(upper, lower);
  };
  // Until the first pair shows, both banks have the third table's colours.
  setColours(0, chooserColours(2), 16);
  setColours(16, chooserColours(2), 16);
  leaveColours(0, 1);
  split_ = true;
  reveal_ = 130;
  co_await steps(4);

  countdown_ = 16;
  co_await steps(20);
  reveal_ = 320;
  boxOn_ = true;
  co_await lanes(false, 0);
  pageTimer_ = 540;

  for (;;) {
    co_await steps(20, true);
    const bool secondPair = image_.ds(pairSwitch) & 2;
    // Pair bit clear shows tables 0 and 1, set shows 2 and 3.
    pairColours(secondPair ? 2 : 0, secondPair ? 3 : 1);
    split_ = true;
    // 10450 is 190 packed rows of 55 bytes, so the second pair's lanes read rows 190 further on.
    co_await lanes(true, secondPair ? 10450 : 0);
    if (secondPair) pageTimer_ = 540;

    // The cursor stays on its lane when the other pair comes by itself.
    cursor_ = (secondPair ? 2 : 0) + (cursor_ & 1);
    // Key codes: 1 leaves the program, 59 to 62 play tables 0 to 3 (61 plays table 2), 63 opens
    // the options, 28 and the arrows work the cursor or switch pairs, and 57 or the timer shows a
    // text page.
    for (;;) {
      const int key = takeKey();
      // listing_ is true only across this loop's one-step wait, so cursor() gives -1 while any
      // sub-task runs.
      listing_ = false;
      if (key == 1) {
        co_await leave(-1);
        co_return;
      }
      if (key >= 59 && key <= 62) {
        co_await leave(key - 59);
        co_return;
      }
      if (key == 63) {
        co_await optionsPage();
        break;
      }
      // With the cursor shown Enter plays its table; an arrow taking the
      // cursor off the pair shown brings the other pair, as Enter does
      // without it.
      if (key == 28 && cursorShown_) {
        co_await leave(cursor_);
        co_return;
      }
      if (key == 28 || moveCursor(key)) {
        image_.ds(pairSwitch) ^= 2;
        pageIndex_ = static_cast<std::uint16_t>(pageIndex_ + 2);
        // A zero word at the new index ends the list: the index goes back to 2 and the first list
        // is used.
        const bool wrapped = image_.dsWord(static_cast<std::uint16_t>(highScoreList + pageIndex_)) == 0;
        if (wrapped) pageIndex_ = 2;
        image_.putDsWord(highScoreList, wrapped ? firstList : secondList);
        co_await lanes(false, 0);
        pageTimer_ = 540;
        break;
      }
      // With code 57 the timer is not counted. Otherwise 540 passes of one step each, 9 seconds at
      // 60 steps a second, bring the next text page.
      if (key == 57 || --pageTimer_ == 0) {
        image_.ds(pairSwitch) ^= 2;
        image_.putDsWord(highScoreList, (image_.ds(pairSwitch) & 2) ? firstList : secondList);
        pageTimer_ = 540;
        boxOn_ = true;
        co_await showTextPage();
        if (chosenTable_ >= 0) {
          co_await leave(chosenTable_);
          co_return;
        }
        if (optionsAsked_) {
          optionsAsked_ = false;
          co_await optionsPage();
        }
        break;
      }
      listing_ = true;
      co_await steps(1);
    }
  }
}

// Returns false for other keys and for the first arrow, which only shows the cursor. Up and down
// step modulo 4, left and right flip bit 1. For example 1 up gives 0 (same pair, false), 1 down
// gives 2 (true), and 3 down gives 0 (true).
bool IntroScreen::moveCursor(int key) {
  if (key != 72 && key != 80 && key != 75 && key != 77) return false;
  // The first arrow shows the cursor where it is.
  if (!std::exchange(cursorShown_, true)) return false;
  // Up and down go through the four tables, left and right to the other pair.
  const int moved = key == 72 ? (cursor_ + 3) % 4 : key == 80 ? (cursor_ + 1) % 4 : cursor_ ^ 2;
  const bool otherPair = ((moved ^ cursor_) & 2) != 0;
  cursor_ = moved;
  return otherPair;
}

// Reveals or hides the two lanes one row-list group a step. Row b of the upper lane pairs with row
// c = 94−b of the lower. Revealing draws packed rows b−1 and 94+c (plus base); hiding blanks upper
// row c and lower row b, so the lanes close from the ends opposite to where they open. upperLane_
// and lowerLane_ record which rows show.
MenuTask IntroScreen::lanes(bool reveal, std::uint16_t base) {
  std::uint16_t at = laneRows;
  // A list without its end is read once round the data segment at most.
  int budget = 65536;
  for (;;) {
    for (;;) {
      // budget counts every byte read, so a list with no 255 stops after 65536 bytes.
      if (--budget < 0) co_return;
      const int b = image_.ds(at++);
      if (b == 255) break;
      const int c = 94 - b;
      if (reveal) {
        copyWithArt(55, static_cast<std::uint32_t>(23680 + base + 55 * b), static_cast<std::uint32_t>(80 * b + 820));
        copyWithArt(55, static_cast<std::uint32_t>(28905 + base + 55 * c), static_cast<std::uint32_t>(80 * c + 10820));
      } else {
        blank(55, static_cast<std::uint32_t>(80 * c + 820));
        blank(55, static_cast<std::uint32_t>(80 * b + 10820));
      }
      if (b <= 94) {
        (reveal ? upperLane_ : lowerLane_)[static_cast<std::size_t>(b)] = reveal;
        (reveal ? lowerLane_ : upperLane_)[static_cast<std::size_t>(c)] = reveal;
      }
    }
    if (image_.ds(at) == 255) co_return;
    co_await steps(1);
  }
}

// 44600 is page1 plus 20, so the same region is blanked on both pages.
void IntroScreen::backToTables() {
  // The right parts of both pages blank, the table list's banks back.
  blankRows(240, 55, 20);
  blankRows(240, 55, 44600);
  showPage(0);
  split_ = true;
  pageState_ = 0;
}

// Hides the lanes, takes the next page entry, and draws it on page 1 while page 0 shows, then on
// page 0 while page 1 shows, so neither draw is seen half done. The page stays up to 420 steps (7
// seconds) unless a key ends it.
MenuTask IntroScreen::showTextPage() {
  co_await lanes(false, 0);
  setColours(0, chooserColours(0), 16);
  split_ = false;

  // The next entry of the page list; the list starts again after its end.
  const auto nextEntry = [&] {
    // The first round may hit the list's end and restart at index 2; a second zero means the list
    // is empty.
    for (int round = 0; round < 2; ++round) {
      const std::uint16_t entry = image_.dsWord(static_cast<std::uint16_t>(highScoreList + pageIndex_));
      pageIndex_ = static_cast<std::uint16_t>(pageIndex_ + 2);
      if (entry != 0) return entry;
      pageIndex_ = 2;
    }
    return std::uint16_t{0xFFFF};  // an empty list shows the high scores
  };
  std::uint16_t entry = nextEntry();
  // In screen modes 2 and 3, two high-score pages never come one after the other.
  if ((modeByte() == 2 || modeByte() == 3) && entry == 0xFFFF && lastPageHigh_) entry = nextEntry();
  const bool high = entry == 0xFFFF;
  lastPageHigh_ = high;
  pageState_ = high ? 2 : 1;
  const std::uint16_t text = high ? image_.dsWord(highScoreList) : entry;
  const auto drawOn = [&](std::uint32_t page, std::uint32_t set, std::uint16_t title, std::uint32_t titleAt) {
    drawPage_ = page;
    glyphSet_ = set;
    if (high) highScoreTitle(title, titleAt);
    pageText(text, high ? 24 : 14);
  };

  // Titles land 23 bytes into each page: 44603 is page1 plus 23.
  drawOn(page1, 2240, 2527, 44603);
  co_await textFadeDown(5);
  showPage(1);
  co_await steps(1);
  drawOn(0, 0, 10527, 23);
  co_await textFadeUp(20);
  showPage(0);

  chosenTable_ = -1;
  optionsAsked_ = false;
  for (int counted = 0; counted < 420;) {
    co_await steps(1);
    const int key = takeKey();
    if (key == 1 || key == 28 || key == 57) break;
    if (key >= 59 && key <= 62) {
      chosenTable_ = key - 59;
      break;
    }
    if (key == 63) {
      optionsAsked_ = true;
      boxText_ = optionsBoxText;
      break;
    }
    ++counted;
  }

  showPage(1);
  co_await textFadeDown(20);
  backToTables();
}

// Shows the options on both pages, runs optionsList, then fades back to the tables. The settings
// are compared with those at opening, and only a change sets the storeSettings result.
MenuTask IntroScreen::optionsPage() {
  const GameSettings opened = settings();
  boxText_ = optionsBoxText;
  co_await lanes(false, 0);
  pageState_ = 1;
  setColours(0, chooserColours(0), 16);
  split_ = false;
  drawPage_ = page1;
  glyphSet_ = 2240;
  pageText(optionsText, 14);
  co_await textFadeDown(5);
  showPage(1);
  co_await steps(1);
  drawPage_ = 0;
  glyphSet_ = 0;
  pageText(optionsText, 14);
  co_await steps(1);
  co_await textFadeUp(40);
  showPage(0);
  co_await steps(1);
  blankRows(240, 55, 44600);
  drawPage_ = page1;
  pageText(optionsText, 14);
  co_await optionsList();

  boxText_ = chooserText;
  co_await steps(1);
  showPage(0);
  co_await steps(1);
  blankRows(240, 55, 44600);
  drawPage_ = page1;
  glyphSet_ = 2240;
  pageText(optionsText, 14);
  showPage(1);
  co_await textFadeDown(40);
  backToTables();
  if (settings() != opened) result_ = {storeSettings, 0};
}

// Selection runs from 0 to last and wraps both ways. Entry last ends the list on code 28 or 57,
// and code 1 ends it from anywhere. On any other entry those codes step its byte: option 1 goes
// 0→2→1→0, option 2 goes 0→1→2→0, option 4 goes 0 to 3, and the rest toggle.
MenuTask IntroScreen::optionsList() {
  constexpr int last = optionCount;  // the entry after the options
  int selection = 0;
  bool moved = true;
  for (;;) {
    if (moved) {
      moved = false;
      // 48601 is 4021 plus page1: the cursor column is cleared on both pages.
      blankRows(140, 3, 4021);
      blankRows(140, 3, 48601);
      // Rows are 18 apart from row 50; the entry after the options is drawn on the row of entry 7.
      co_await twoPageText(50 + 18 * (selection == last ? 7 : selection), 175, image_.dsText(cursorText));
    }
    const int key = takeKey();
    if (key == 72) {
      selection = selection == 0 ? last : selection - 1;
      moved = true;
    } else if (key == 80) {
      selection = selection == last ? 0 : selection + 1;
      moved = true;
    } else if (key == 1 || ((key == 28 || key == 57) && selection == last)) {
      co_return;
    } else if (key == 28 || key == 57) {
      std::uint8_t& value = image_.ds(static_cast<std::uint16_t>(optionBytes + selection));
      switch (selection) {
        case 1: value = value == 0 ? 2 : value == 2 ? 1 : 0; break;
        case 2: value = value >= 2 ? 0 : value + 1; break;
        case 4: value = value >= 3 ? 0 : value + 1; break;
        default: value = value ? 0 : 1; break;
      }
      writeOptionLine(image_, selection);
      const std::string label = optionLabel(image_, selection);
      // 1440 bytes is 18 rows of 80, one option line. An 8-character label clears 18·8/8+2 = 20
      // bytes.
      const auto at = static_cast<std::uint32_t>(1440 * selection + 4056);
      const int bytes = 18 * static_cast<int>(label.size()) / 8 + 2;
      blankRows(14, bytes, at);
      blankRows(14, bytes, at + page1);
      co_await twoPageText(50 + 18 * selection, 452, label);
    }
    co_await steps(1);
  }
}

// Draws the line on whichever page is hidden, first page 1 and then page 0, with a step between
// each change.
MenuTask IntroScreen::twoPageText(int row, int x, std::string text) {
  co_await steps(1);
  showPage(0);
  co_await steps(1);
  drawPage_ = page1;
  glyphSet_ = 0;
  drawLine(text, row, x);
  co_await steps(1);
  showPage(1);
  co_await steps(1);
  drawPage_ = 0;
  drawLine(text, row, x);
}

// Blends the leave palette to black over 80 steps, c·leave + (80−c)·black over 80, and lowers the
// volume with it. The volume c·256/80 is 256 at c = 80 and 128 at c = 40; setVolume is called only
// when it crosses into a new multiple of 16. A negative value means leaving the program.
MenuTask IntroScreen::leave(int value) {
  int level = -1;
  for (int c = 80; c >= 1; --c) {
    for (std::uint16_t i = 0; i < 192; ++i) {
      const auto mixed = static_cast<std::uint16_t>(c * image_.ds(static_cast<std::uint16_t>(leavePalette + i)) -
                                                    image_.at(black + i) * (c - 80));
      palette_[i] = static_cast<std::uint8_t>(mixed / 80);
    }
    artFade_ = static_cast<float>(c) / 80.0f;
    const int volume = c * 256 / 80;
    if (volume / 16 * 16 != level) {
      level = volume / 16 * 16;
      music_->setVolume(static_cast<std::uint16_t>(volume));
    }
    co_await steps(1);
  }
  clearPlanes();
  result_ = value < 0 ? Result{leaveProgram, 0} : Result{playTable, value};
}

}  // namespace lumen
