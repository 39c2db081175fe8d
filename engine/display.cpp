// The dot-matrix score display below the table: its drawing primitives, the
// display tick and the display routines of the table program.
//
// Display positions are byte offsets into planes 0 and 2: a dot row is 168
// bytes (two pixel rows, only the first drawn), byte column c of a row holds
// a dot in plane 0 (pixel 4c) and one in plane 2 (pixel 4c + 2).
#include <algorithm>
#include <string>

#include "base/data_error.h"
#include "engine/engine.h"

namespace lumen {

namespace {

struct Font {
  std::uint16_t height;
  // Example for font 0: 13 x 168 = 2184, and -2184 + 4 = -2180.
  std::int16_t advance;  // -(height x 168) + 4: back up the glyph, one cell right
};
constexpr std::array<Font, 4> fonts{{{13, -2180}, {11, -1844}, {8, -1340}, {5, -836}}};

[[noreturn]] void badPicture() { throw DataError("a picture of the display's is not as expected"); }

}  // namespace

void Engine::selectFont(int font) {
  // font & 3 keeps any value within the four fonts. The height, the advance and the glyph base are
  // stored in data words for drawGlyph and drawNumber to read.
  const Font& f = fonts[static_cast<std::size_t>(font & 3)];
  setDW<0x447F>(f.height);
  setDW<0x4481>(static_cast<std::uint16_t>(f.advance));
  switch (font & 3) {
    case 0: setDW<0x4483>(at<0x6200>()); break;
    case 1: setDW<0x4483>(at<0x6410>()); break;
    case 2: setDW<0x4483>(at<0x65D0>()); break;
    default: setDW<0x4483>(at<0x6710>()); break;
  }
}

void Engine::clearRectangle(std::uint16_t position, std::uint16_t width, std::uint16_t rows) {
  // The unlit colour is the byte operand of the instruction at 0x4B01 in the table's code.
  const std::uint8_t unlit = immb<0x4B01>(1);
  for (std::uint32_t r = 0; r < rows; ++r) {
    for (std::uint32_t c = 0; c < width; ++c) {
      // position is a byte offset; each row adds 168 and each column one byte. The sum wraps at 16
      // bits, within the 64 KiB planes.
      const auto i = static_cast<std::uint16_t>(position + 168 * r + c);
      displayPlanes_[0][i] = unlit;
      displayPlanes_[2][i] = unlit;
    }
  }
}

// A glyph row is one byte, eight dots in four byte columns, most significant
// bit leftmost; unlit dots are drawn too. Returns the position after the
// last row drawn.
std::uint16_t Engine::drawGlyph(std::uint8_t code, std::uint16_t position) {
  // A space draws nothing and returns position unchanged.
  if (code == ' ') return position;
  const std::uint16_t height = DW<0x447F>();
  // '*' has a glyph of its own; any other code takes glyph code - 55 of the current font.
  // showMessage turns '0' (48) into 55, so digits are glyphs 0 to 9, and 'A' (65) is glyph 10.
  const std::uint16_t glyph = code == '*' ? at<0x371C>() : static_cast<std::uint16_t>(DW<0x4483>() + height * (code - 55));
  const std::uint8_t lit = immb<0x4AFA>(1);
  const std::uint8_t unlit = immb<0x4B01>(1);
  // DW 447B trims rows from the glyph's end and DW 447D skips rows at its start; slideStep uses
  // both to clip a sliding text. A trim larger than the height makes rows negative, and nothing is
  // drawn.
  const auto rows = static_cast<std::int16_t>(height - DW<0x447B>());
  // The game's fonts are at most 13 rows high; a glyph of hundreds of rows
  // comes from damaged data and would only wrap around the planes.
  if (rows > 255) throw DataError("table " + std::to_string(tableNumber()) + ": a glyph of the display's is not as expected");
  const std::uint16_t firstRow = DW<0x447D>();
  // i points two bytes in, so the offsets -2 to 1 below cover the four byte columns of the cell.
  auto i = static_cast<std::uint16_t>(position + 2);
  auto& plane0 = displayPlanes_[0];
  auto& plane2 = displayPlanes_[2];
  for (std::int16_t r = 0; r < rows; ++r) {
    const std::uint8_t o = dataByte(static_cast<std::uint16_t>(glyph + firstRow + r));
    const auto dot = [&](std::vector<std::uint8_t>& plane, int at, int bit) {
      plane[static_cast<std::uint16_t>(i + at)] = (o >> bit) & 1 ? lit : unlit;
    };
    // Bits 7 to 0 alternate between plane 0 and plane 2 across the four byte columns, so the row's
    // dots run left to right in bit order.
    dot(plane0, -2, 7);
    dot(plane2, -2, 6);
    dot(plane0, -1, 5);
    dot(plane2, -1, 4);
    dot(plane0, 0, 3);
    dot(plane2, 0, 2);
    dot(plane0, 1, 1);
    dot(plane2, 1, 0);
    i = static_cast<std::uint16_t>(i + 168);
  }
  // position plus rows x 168. Adding the font's advance to that gives the next cell to the right
  // on the first row.
  return static_cast<std::uint16_t>(i - 2);
}

void Engine::drawText(std::uint16_t text, std::uint16_t position) {
  // The text ends at a zero byte; the 65536 bound stops the loop after one full pass of the data
  // segment.
  for (std::uint32_t k = 0; k < 65536; ++k) {
    const std::uint8_t code = dataByte(static_cast<std::uint16_t>(text + k));
    if (code == 0) return;
    // Cells are four byte columns apart, one glyph width.
    drawGlyph(code, static_cast<std::uint16_t>(position + 4 * k));
  }
}

void Engine::showMessage(std::string_view text) {
  // Clears 80 byte columns of the 16 dot rows from row 1, the area the message is drawn in.
  clearRectangle(168, 80, 16);
  selectFont(0);
  setDW<0x447B>(0);
  setDW<0x447D>(0);
  // 20 cells of 4 byte columns fill the 80 columns cleared above.
  text = text.substr(0, 20);
  // Centres the text on byte column 208, 40 columns into the area. Five characters start at 366
  // and end at 386, 20 columns around that centre.
  auto cell = static_cast<std::uint16_t>(376 - 2 * text.size());
  for (const char c : text) {
    const auto code = static_cast<std::uint8_t>(c >= '0' && c <= '9' ? c + 7 : c);
    drawGlyph(code, cell);
    cell = static_cast<std::uint16_t>(cell + 4);
  }
}

void Engine::showText(std::uint16_t text, std::uint16_t position) {
  clearRectangle(168, 80, 16);
  selectFont(0);
  drawText(text, position);
}

void Engine::resetLastDigits() {
  // Fills the digits last drawn with 204, which no digit value equals, so the next drawNumber
  // redraws every cell. Clearing DW 44A2 makes it redraw the commas as well.
  for (std::uint16_t i = 0; i < 12; ++i) dataByte(static_cast<std::uint16_t>(at<0x4495>() + i)) = 204;
  D<0x44A1>() = 0;
  setDW<0x44A2>(0);
}

void Engine::resetLargeDigits() {
  // The same for the large digits, whose last-drawn cache is compared in drawLargeNumber.
  for (std::uint16_t i = 0; i < 12; ++i) dataByte(static_cast<std::uint16_t>(at<0x45DA>() + i)) = 18;
  setDW<0x45E6>(0);
}

// Commas between the groups of three digits: 3 when the first group holds a
// digit, 2 from the second, 1 from the third, 0 for a smaller number.
std::uint16_t Engine::separatorCount(std::uint16_t digits) const {
  // Only the first nine digits decide. Example: the digits 000 012 345 678 have their first
  // non-zero digit in group 1, so there are 2 commas.
  for (std::uint16_t group = 0; group < 3; ++group) {
    for (std::uint16_t i = 0; i < 3; ++i) {
      if (dataByte(static_cast<std::uint16_t>(digits + 3 * group + i)) != 0) return static_cast<std::uint16_t>(3 - group);
    }
  }
  return 0;
}

void Engine::drawSeparators(std::uint16_t count, std::uint16_t start) {
  const std::uint8_t lit = immb<0x4AFA>(1);
  // The first comma sits 14 dot rows and 36 byte columns after start; each further one is 12 byte
  // columns (three cells) to the left.
  auto q = static_cast<std::uint16_t>(start + 2388);
  for (std::uint16_t s = 0; s < count; ++s) {
    // Each comma lights two dots in each plane, one on each of two consecutive dot rows.
    displayPlanes_[2][static_cast<std::uint16_t>(q - 1)] = lit;
    displayPlanes_[2][static_cast<std::uint16_t>(q + 167)] = lit;
    displayPlanes_[0][q] = lit;
    displayPlanes_[0][static_cast<std::uint16_t>(q + 167)] = lit;
    q = static_cast<std::uint16_t>(q - 12);
  }
}

// A 12-digit number in the current font. Cells whose digit has not changed
// since it was last drawn, and leading zeros, are left as they are.
void Engine::drawNumber(std::uint16_t digits, std::uint16_t position) {
  const auto digit = [&](std::uint16_t i) { return dataByte(static_cast<std::uint16_t>(digits + i)); };
  // A one-shot request from numberInstruction, cleared here. Position moves left two byte columns
  // for each digit up to and including the first non-zero one.
  if (D<0x44A4>() == 255) {
    D<0x44A4>() = 0;
    std::uint16_t n = 12;
    for (std::uint16_t i = 0; i < 12; ++i) {
      if (digit(i) != 0) {
        n = static_cast<std::uint16_t>(i + 1);
        break;
      }
    }
    position = static_cast<std::uint16_t>(position - 2 * n);
  }
  const std::uint16_t toDraw = at<0x4489>();
  const std::uint16_t lastDrawn = at<0x4495>();
  for (std::uint16_t i = 0; i < 12; ++i) {
    std::uint8_t d = digit(i);
    // DW 44A1 becomes 255 at the first non-zero digit. Leading zeros before it get 255 in the draw
    // list, so they are skipped and their last-drawn entries stay as they were.
    if (d == 0 && D<0x44A1>() != 255) {
      d = 255;
    } else {
      D<0x44A1>() = 255;
      std::uint8_t& last = dataByte(static_cast<std::uint16_t>(lastDrawn + i));
      // A digit equal to the one last drawn in its cell is skipped as well.
      const bool same = last == d;
      last = d;
      if (same) d = 255;
    }
    dataByte(static_cast<std::uint16_t>(toDraw + i)) = d;
  }
  D<0x44A1>() = 0;
  const std::uint16_t commas = separatorCount(digits);
  // Commas are drawn only when their count rises above 0 or changes. The start works back from the
  // number's position through the font's advance and height.
  if (commas != 0 && commas != DW<0x44A2>()) {
    setDW<0x44A2>(commas);
    drawSeparators(commas, static_cast<std::uint16_t>(position - DW<0x4481>() - 2348));
  }
  for (std::uint16_t i = 0; i < 12; ++i) {
    const std::uint8_t d = dataByte(static_cast<std::uint16_t>(toDraw + i));
    if (d == 255) {
      // A skipped cell still moves four byte columns to the right.
      position = static_cast<std::uint16_t>(position + 4);
    } else {
      // drawGlyph returns the row below the glyph; the negative advance brings it back to the top
      // row, one cell on.
      position = static_cast<std::uint16_t>(drawGlyph(static_cast<std::uint8_t>(d + 55), position) + DW<0x4481>());
    }
  }
}

// A display picture is a run of x86 byte stores (88 /r): form byte 07 (no
// displacement), 47 (signed 8-bit) or 87 (16-bit), bit 5 of it choosing the
// second colour; C3 ends the picture.
template <class Fetch>
void Engine::drawStores(Fetch fetch, std::uint32_t size, std::uint32_t offset, std::uint16_t position, int plane,
                        std::uint8_t first, std::uint8_t second) {
  // Every store goes into this one plane at position plus the displacement, wrapping at 16 bits.
  auto& target = displayPlanes_[static_cast<std::size_t>(plane)];
  const auto byteAt = [&](std::uint32_t at) {
    // Any read past size throws instead of running on.
    if (at >= size) badPicture();
    return fetch(at);
  };
  for (;;) {
    const std::uint8_t op = byteAt(offset);
    if (op == 0xC3) return;
    if (op != 0x88) badPicture();
    const std::uint8_t form = byteAt(offset + 1);
    std::uint16_t displacement = 0;
    // Bit 5 is masked off before the switch, so forms 27, 67 and A7 select the same displacement
    // sizes as 07, 47 and 87.
    switch (form & ~0x20) {
      case 0x07: offset += 2; break;
      case 0x47:
        // Example: 88 47 FE stores the first colour at position - 2 and moves three bytes on; 88
        // 67 05 stores the second colour at position + 5.
        displacement = static_cast<std::uint16_t>(static_cast<std::int8_t>(byteAt(offset + 2)));
        offset += 3;
        break;
      case 0x87:
        // The 16-bit displacement is little-endian.
        displacement = static_cast<std::uint16_t>(byteAt(offset + 2) | byteAt(offset + 3) << 8);
        offset += 4;
        break;
      default: badPicture();
    }
    // Bit 5 of the form picks the second colour.
    target[static_cast<std::uint16_t>(position + displacement)] = (form & 0x20) != 0 ? second : first;
  }
}

void Engine::drawPicture(std::span<const std::uint8_t> data, std::uint16_t offset, std::uint16_t position, int plane,
                         std::uint8_t firstColour, std::uint8_t secondColour) {
  // The span's size bounds every read of the picture.
  drawStores([&](std::uint32_t at) { return data[at]; }, static_cast<std::uint32_t>(data.size()), offset, position,
             plane, firstColour, secondColour);
}

// Pictures in a segment of the image end with the segment.
void Engine::drawFarPicture(std::uint16_t segmentValue, std::uint16_t offset, std::uint16_t position, int plane,
                            std::uint8_t first, std::uint8_t second) {
  // farByte is read at 16-bit offsets, so 65536 bytes bound the picture at the end of the segment.
  drawStores([&](std::uint32_t at) { return farByte(segmentValue, static_cast<std::uint16_t>(at)); }, 65536, offset,
             position, plane, first, second);
}

// Writes the word little-endian, passing each byte to onImageWrite as well.
void Engine::setFarWord(std::uint16_t segmentValue, std::uint16_t offset, std::uint16_t value) {
  for (std::uint16_t k = 0; k < 2; ++k) {
    const auto at = static_cast<std::uint16_t>(offset + k);
    const auto byte = static_cast<std::uint8_t>(value >> (8 * k));
    farByte(segmentValue, at) = byte;
    onImageWrite(segmentValue, at, byte);
  }
}

// Large digits: pictures in the image segment named by the word just before
// routine 531C. The block's header says where the digit count, first
// position and first digit index are kept, the two colours and, per plane,
// the table of picture offsets and their base.
void Engine::drawLargeNumber(std::uint16_t digits, std::uint16_t position) {
  // The segment value of the large-digit block is the code word two bytes before routine 531C.
  const std::uint16_t block = codeWord(static_cast<std::uint16_t>(R<0x531C>() - 2));
  const auto header = [&](std::uint16_t at) { return farWord(block, at); };
  const std::uint8_t first = farByte(block, 140);
  const std::uint8_t second = farByte(block, 141);
  std::uint16_t shown = 0;
  while (shown < 11 && dataByte(static_cast<std::uint16_t>(digits + shown)) == 0) ++shown;
  // Publishes the digit count, the first drawn cell's position and the first digit's index at the
  // data addresses the header gives.
  dataByte(header(129)) = static_cast<std::uint8_t>(12 - shown);
  setDataWord(header(133), static_cast<std::uint16_t>(position + 4 * shown));
  dataByte(header(137)) = static_cast<std::uint8_t>(shown);
  for (std::uint16_t i = shown; i < 12; ++i) {
    const std::uint8_t d = dataByte(static_cast<std::uint16_t>(digits + i));
    std::uint8_t& last = dataByte(static_cast<std::uint16_t>(at<0x45DA>() + i));
    // Unchanged digits are skipped; resetLargeDigits fills the cache with 18 to force every cell
    // to be redrawn.
    if (d == last) continue;
    last = d;
    // Pictures are indexed by the ASCII code of the digit, '0' to '9'.
    const auto code = static_cast<std::uint8_t>(d + 48);
    const auto cell = static_cast<std::uint16_t>(position + 4 * i);
    const auto picture = [&](std::uint16_t table, std::uint16_t base) {
      // Word table entry 2 x code plus the header's base gives the picture's offset in the block.
      return static_cast<std::uint16_t>(dataWord(static_cast<std::uint16_t>(header(table) + 2 * code)) + header(base));
    };
    // Plane 0 takes the table at header word 200 and the base at word 212; plane 2 takes words 281
    // and 293.
    drawFarPicture(block, picture(200, 212), cell, 0, first, second);
    drawFarPicture(block, picture(281, 293), cell, 2, first, second);
  }
  const std::uint16_t commas = separatorCount(digits);
  // Commas are drawn again whenever their count changes.
  if (commas != DW<0x45E6>()) {
    setDW<0x45E6>(commas);
    drawSeparators(commas, position);
  }
}

bool Engine::beatsTopScore() {
  // The score's 12 digits are at 0x45B6; the best score's address is the word operand of the
  // instruction at 0x5425.
  const std::uint16_t score = at<0x45B6>();
  const std::uint16_t best = immw<0x5425>(1);
  for (std::uint16_t i = 0; i < 12; ++i) {
    const std::uint8_t a = dataByte(static_cast<std::uint16_t>(score + i));
    const std::uint8_t b = dataByte(static_cast<std::uint16_t>(best + i));
    // Compares the digits most significant first, so the first differing digit decides; an equal
    // score does not count as beating the top score.
    if (a != b) return a > b;
  }
  return false;
}

void Engine::displayTick() {
  // Cleared every tick; instructions that replace a handler whose countdown was still running set
  // it to 255.
  D<0x3397>() = 0;
  // The frame handler at DW 33E7 works on countdown, and its result is kept in DW 33E9 for the
  // next tick.
  countdown = static_cast<std::int16_t>(DW<0x33E9>());
  call(DW<0x33E7>());
  setDW<0x33E9>(static_cast<std::uint16_t>(countdown));
  // A countdown of 0 ends the handler. The idle handler takes over, and the sequence carries on at
  // DW 33E5 if one is waiting.
  if (countdown == 0) {
    setDW<0x33E7>(R<0x535B>());
    if (DW<0x33E5>() != 0) {
      resetLargeDigits();
      scriptPointer = DW<0x33E5>();
      // Runs the instruction whose routine word is at the script pointer.
      call(dataWord(scriptPointer));
    } else {
      flasherOff();
    }
    D<0x33F9>() = 255;
  }
  // The text handler at DW 36FA runs once, with the arguments in DW 36FC and DW 36FE, and is then
  // replaced by routine 69FC.
  textArg1 = static_cast<std::int16_t>(DW<0x36FC>());
  textArg2 = static_cast<std::int16_t>(DW<0x36FE>());
  call(DW<0x36FA>());
  setDW<0x36FA>(R<0x69FC>());
}

void Engine::idleHandler() {
  // Does nothing while CV 3475 is 0.
  if (CV<0x3475>() == 0) return;
  // DW 36F6 counts idle ticks; the checks below form one chain, so at most one of these sequences
  // starts per tick.
  if (DW<0x36F6>() == 720) {
    if (D<0x338A>() != 255) {
      setDW<0x36F8>(255);
      D<0x2249>() = D<0x2288>();
      D<0x2253>() = D<0x228F>();
      runSequence(at<0x18EA>());
    }
  } else if (D<0x372C>() == 255) {
    // This branch returns at once, skipping the top-score check, the tick count and the redraw of
    // the score.
    D<0x372C>() = 0;
    runSequence(at<0x19D4>());
    return;
  } else if (D<0x3713>() == 255) {
    runSequence(at<0x17C4>());
  } else if (D<0x33E0>() != 255 && D<0x33E1>() == 255) {
    D<0x33E1>() = 0;
    sequenceJump(at<0x1ACC>());
  }
  // Set D 33F1 so the new-top-score sequence starts only once.
  if (D<0x33E0>() != 255 && D<0x33E2>() != 255 && D<0x33F1>() != 255 && beatsTopScore()) {
    D<0x33F1>() = 255;
    runSequence(at<0x13F7>());
    D<0x33E1>() = 255;
  }
  setDW<0x36F6>(static_cast<std::uint16_t>(DW<0x36F6>() + 1));
  // The score is redrawn every idle tick; drawLargeNumber skips unchanged digits.
  drawLargeNumber(at<0x45B6>(), 200);
}

void Engine::numberInstruction(std::uint16_t handler, bool centre) {
  // The instruction's two arguments are the digits' address and the position; the 6 skipped bytes
  // cover the routine word and both arguments.
  waitFrames(1);
  if (centre) D<0x44A4>() = 255;
  setDW<0x447D>(0);
  setDW<0x4485>(scriptArg(2));
  setDW<0x4487>(scriptArg(4));
  // Installed as the text handler, so the number is drawn on the next display tick.
  setDW<0x36FA>(handler);
  sequenceSkip(6);
}

void Engine::numberHandler(int font) {
  // The last-drawn digits are reset first, so every cell of the number is drawn again.
  resetLastDigits();
  selectFont(font);
  drawNumber(DW<0x4485>(), DW<0x4487>());
}

void Engine::textInstruction(int font) {
  waitFrames(1);
  selectFont(font);
  setDW<0x447B>(0);
  setDW<0x447D>(0);
  setDW<0x36FC>(scriptArg(2));
  setDW<0x36FE>(scriptArg(4));
  // drawText runs on the next tick with the text address and position from the script.
  setDW<0x36FA>(R<0x6CA5>());
  sequenceSkip(6);
}

void Engine::countdownInstruction(bool setCharacters) {
  D<0x33E4>() = 0;
  // Installs the countdown handler with a countdown of 1 and a period count of 1, so the first
  // tick already steps. The number to show is the third argument, and the instruction takes 8
  // bytes.
  setDW<0x33E9>(1);
  setDW<0x33E7>(R<0x47DB>());
  resetLastDigits();
  setDW<0x36F0>(scriptArg(6));
  setDW<0x36EE>(1);
  if (setCharacters) {
    // The tens get glyph code argument + 55. The units get one more, because the first step
    // decrements them before they are drawn, so argument 4 is what shows first.
    D<0x36F3>() = static_cast<std::uint8_t>(scriptArg(2) + 55);
    D<0x36F4>() = static_cast<std::uint8_t>(scriptArg(4) + 56);
  } else {
    // D 33F7 at 255 freezes the countdown; 0 lets it tick.
    D<0x33F7>() = 0;
  }
  sequenceSkip(8);
}

// A countdown of two characters (tens, units) that ticks once a period, the
// number DW 36F0 shown meanwhile.
void Engine::countdownHandler() {
  // Set to 1 so the handler stays installed; it is set to 0 only when the count reaches zero.
  countdown = 1;
  if (D<0x33F7>() != 255) setDW<0x36EE>(static_cast<std::uint16_t>(DW<0x36EE>() - 1));
  // While frozen, or between steps, only the number in DW 36F0 is drawn, through routine 45AF at
  // position 344.
  if (D<0x33F7>() == 255 || DW<0x36EE>() != 0) {
    setDW<0x447D>(0);
    setDW<0x4485>(DW<0x36F0>());
    setDW<0x4487>(344);
    setDW<0x36FA>(R<0x45AF>());
    return;
  }
  setDW<0x36EE>(DW<0x36EC>());
  std::uint8_t& tens = D<0x36F3>();
  std::uint8_t& units = D<0x36F4>();
  // Ends at units '0' (glyph 55) with the tens showing '*'.
  if (units == 55 && tens == '*') {
    countdown = 0;
    return;
  }
  // Units below '0' wrap to glyph 64, '9', and take one from the tens. A tens digit that reaches
  // '0' becomes '*'. Example: tens 56 and units 55 ('10') become '*' and 64 ('*9').
  if (units-- == 55) {
    units = 64;
    --tens;
  }
  if (tens == 55) tens = '*';
  // countdown is saved around routine 2DDC so that routine cannot end this handler.
  const std::int16_t kept = countdown;
  call(R<0x2DDC>());
  countdown = kept;
  selectFont(1);
  setDW<0x447B>(0);
  setDW<0x447D>(0);
  // The two characters are drawn as a text at D 36F3, in font 1, at position 576.
  setDW<0x36FC>(at<0x36F3>());
  setDW<0x36FE>(576);
  setDW<0x36FA>(R<0x6CA5>());
}

void Engine::slideStep() {
  const auto d = static_cast<std::int16_t>(DW<0x370A>());
  std::uint16_t position;
  // DW 370A is the slide's dot-row offset. Above the area (negative), the text is drawn at row 1
  // with its first -d rows cut off. Below, it is drawn at row d + 1 with its last d - 3 rows cut
  // off once d is 4 or more.
  if (d < 0) {
    setDW<0x447B>(static_cast<std::uint16_t>(-d));
    setDW<0x447D>(static_cast<std::uint16_t>(-d));
    position = 168;
  } else {
    setDW<0x447B>(d >= 4 ? static_cast<std::uint16_t>(d - 3) : 0);
    setDW<0x447D>(0);
    position = static_cast<std::uint16_t>(d * 168 + 168);
  }
  // With 13 or more rows cut, nothing of font 0's 13-row glyphs remains, so drawing is skipped.
  // Example: d = 16 gives a cut of 13.
  if (DW<0x447B>() < 13) drawText(DW<0x3708>(), position);
  // The slide ends when the offset reaches the target in DW 370C; the clipping is then reset for
  // later texts.
  if (d == static_cast<std::int16_t>(DW<0x370C>())) {
    countdown = 0;
    setDW<0x447B>(0);
    setDW<0x447D>(0);
  } else {
    countdown = 1;
  }
}

// The marquee: a text of picture codes (ended by 255) scrolled through the
// face in two interleaved layers, one dot at a time.
bool Engine::marqueePass() {
  // countdown holds the address of the first of the 21 codes shown.
  const auto current = static_cast<std::uint16_t>(countdown);
  // The marquee ends when the 21st visible code is 255: DW 44A8 is moved one past the current code
  // and the handler is ended.
  if (dataByte(static_cast<std::uint16_t>(current + 20)) == 255) {
    setDW<0x44A8>(static_cast<std::uint16_t>(DW<0x44A8>() + 1));
    countdown = 0;
    return false;
  }
  const std::uint8_t first = immb<0x6EAE>(1);
  const std::uint8_t second = immb<0x6EAE>(2);
  struct Layer {
    std::uint8_t selector;
    std::uint16_t position;
    std::uint16_t table;
    std::uint16_t base;
  };
  // Each layer has a selector, a position, a word table of picture offsets and a base; selector 1
  // draws into plane 0 and any other value into plane 2.
  const Layer layers[2] = {{CV<0x6FB0>(), CW<0x6FB3>(), at<0x6000>(), R<0x70A0>()},
                           {CV<0x6FAF>(), CW<0x6FB1>(), at<0x5E00>(), R<0x7C10>()}};
  for (const Layer& layer : layers) {
    for (std::uint16_t j = 0; j < 21; ++j) {
      const std::uint8_t code = dataByte(static_cast<std::uint16_t>(current + j));
      const auto picture =
          static_cast<std::uint16_t>(dataWord(static_cast<std::uint16_t>(layer.table + 2 * code)) + layer.base);
      // Marquee pictures are read from the table program's code, bounded by the 64 KiB segment.
      drawStores([&](std::uint32_t a) { return codeByte(static_cast<std::uint16_t>(a)); }, 65536, picture,
                 static_cast<std::uint16_t>(layer.position + 4 * j), layer.selector == 1 ? 0 : 2, first, second);
    }
  }
  // XOR 5 flips both selectors each pass, so the layers swap planes, and the position of only one
  // layer moves back by one byte column.
  CV<0x6FB0>() ^= 5;
  CV<0x6FAF>() ^= 5;
  if (CV<0x6FB0>() == 1) {
    setCW<0x6FB1>(static_cast<std::uint16_t>(CW<0x6FB1>() - 1));
  } else {
    setCW<0x6FB3>(static_cast<std::uint16_t>(CW<0x6FB3>() - 1));
  }
  std::uint8_t& step = CV<0x6F97>();
  // After every 8 passes the text moves on one code and both positions go back to 168.
  if (step-- == 1) {
    step = 8;
    countdown = static_cast<std::int16_t>(current + 1);
    setCW<0x6FB1>(168);
    setCW<0x6FB3>(168);
  }
  return true;
}

// Two passes a frame; DW 44A8 follows the current character (and, once the
// marquee is over, points one past it).
void Engine::marqueeHandler() {
  // A pass that ends the marquee returns false, so DW 44A8 keeps the value marqueePass gave it.
  for (int pass = 0; pass < 2 && marqueePass(); ++pass) setDW<0x44A8>(static_cast<std::uint16_t>(countdown));
}

// Delta animations live in the image segment of segment word 2056; a frame
// is two lists of change bytes, for plane 0 and plane 2.
void Engine::deltaStart() {
  // The far-word slots used below are named by immediate word operands in the table's code.
  const std::uint16_t segmentValue = seg<0x2056>();
  const std::uint16_t a = scriptArg(2);
  // Sets the interrupted flag when another frame handler was still running.
  if (DW<0x33E9>() != 0) D<0x3397>() = 255;
  // The frame position starts at 0 and the frames left at 1, so the first handler tick shows the
  // first frame. The loop count comes from the word four bytes before the animation.
  setFarWord(segmentValue, immw<0x44F5>(2), 0);
  setFarWord(segmentValue, immw<0x44FB>(2), 1);
  setFarWord(segmentValue, immw<0x4504>(2), farWord(segmentValue, static_cast<std::uint16_t>(a - 4)));
  setDW<0x33E7>(R<0x6FB5>());
  // countdown carries the animation's address into deltaHandler.
  setDW<0x33E9>(a);
  sequenceSkip(4);
}

void Engine::deltaHandler() {
  const std::uint16_t segmentValue = seg<0x2056>();
  const auto a = static_cast<std::uint16_t>(countdown);
  const std::uint16_t framePosition = immw<0x44F5>(2);
  const std::uint16_t framesLeft = immw<0x44FB>(2);
  const std::uint16_t loopsLeft = immw<0x4504>(2);
  setFarWord(segmentValue, immw<0x6FC3>(2), a);
  setFarWord(segmentValue, framesLeft, static_cast<std::uint16_t>(farWord(segmentValue, framesLeft) - 1));
  // A frame stays on screen until its tick count runs out.
  if (farWord(segmentValue, framesLeft) != 0) return;
  std::uint16_t u = farWord(segmentValue, framePosition);
  // A frame position equal to the word at a - 2 ends one loop. When no loops are left the
  // animation ends; otherwise it restarts at the word at a - 6.
  if (u == farWord(segmentValue, static_cast<std::uint16_t>(a - 2))) {
    const auto loops = static_cast<std::uint16_t>(farWord(segmentValue, loopsLeft) - 1);
    setFarWord(segmentValue, loopsLeft, loops);
    if (loops == 0) {
      countdown = 0;
      setFarWord(segmentValue, framePosition, 0);
      setFarWord(segmentValue, framesLeft, 0);
      return;
    }
    u = farWord(segmentValue, static_cast<std::uint16_t>(a - 6));
  }
  // Each frame entry is 4 bytes: the frame's offset, then its duration in ticks.
  setFarWord(segmentValue, framePosition, static_cast<std::uint16_t>(u + 4));
  setFarWord(segmentValue, framesLeft, farWord(segmentValue, static_cast<std::uint16_t>(a + u + 2)));
  drawDelta(segmentValue, farWord(segmentValue, static_cast<std::uint16_t>(a + u)));
}

void Engine::drawDelta(std::uint16_t segmentValue, std::uint16_t frame) {
  const std::uint8_t odd = immb<0x7001>(1);
  const std::uint8_t even = immb<0x7001>(2);
  auto p = frame;
  for (int plane : {0, 2}) {
    const std::uint16_t count = farWord(segmentValue, p);
    p = static_cast<std::uint16_t>(p + 2);
    // 167 is one before the first byte of dot row 1, so a first change byte of 2 lands on 168.
    std::uint16_t position = 167;
    for (std::uint16_t k = 0; k < count; ++k, p = static_cast<std::uint16_t>(p + 1)) {
      const std::uint8_t b = farByte(segmentValue, p);
      // Each byte moves position forward by b / 2, and its low bit picks the colour. Example:
      // bytes 02 05 colour 168 with the even colour and 170 with the odd one.
      position = static_cast<std::uint16_t>(position + b / 2);
      // Bytes 254 and 255 only move 127 columns without drawing.
      if (b >= 254) continue;
      displayPlanes_[static_cast<std::size_t>(plane)][position] = (b & 1) != 0 ? odd : even;
    }
  }
}

void Engine::wipeInstruction(std::uint16_t handler, std::uint16_t start) {
  // The wipe's handler runs with a countdown of 1 from the start offset in DW 33EB. The
  // instruction has no arguments, so 2 bytes are skipped.
  setDW<0x33E9>(1);
  setDW<0x33E7>(handler);
  setDW<0x33EB>(start);
  sequenceSkip(2);
}

bool Engine::wipeStep(std::uint16_t step, std::uint16_t end) {
  setDW<0x33EB>(static_cast<std::uint16_t>(DW<0x33EB>() + step));
  // The wipe ends only when the offset equals end exactly; on that step nothing is cleared.
  countdown = DW<0x33EB>() == end ? 0 : 1;
  return countdown != 0;
}

void Engine::bindDisplay() {
  // Frame handlers.
  bind<0x5285>([this] { --countdown; });
  // Keeps the countdown at 1, so this handler never ends by itself.
  bind<0x4D92>([this] { countdown = 1; });
  bind<0x531C>([this] {
    // countdown holds the address of the digits.
    drawLargeNumber(static_cast<std::uint16_t>(countdown), 160);
    resetLargeDigits();
    countdown = 0;
  });
  bind<0x535B>([this] { idleHandler(); });
  bind<0x5287>([this] {
    // The yes/no question: "Y" ends the table.
    countdown = 1;
    // 255 means no key is waiting. A key is read once, mapped through the table at 3654, and
    // ignored when it maps to 0.
    if (D<0x36E9>() == 255) return;
    const std::uint8_t key = D<0x36E9>();
    D<0x36E9>() = 255;
    const std::uint8_t c = dataByte(static_cast<std::uint16_t>(at<0x3654>() + key));
    if (c == 0) return;
    if (c == 'Y') CV<0x3732>() = 255;
    CV<0x3195>() = 0;
    CV<0x3475>() = 255;
    countdown = 0;
  });
  const auto songEnd = [this] {
    // Keeps running (255) until D 338E is 255.
    countdown = 255;
    if (D<0x338E>() == 255) countdown = 0;
  };
  bind<0x52CD>(songEnd);
  bind<0x52E3>(songEnd);

  // Sequence instructions.
  bind<0x5456>([this] {
    // Jumps to the script at 13CD once, the first time the score beats the top score; otherwise it
    // steps over its 2-byte argument.
    if (D<0x33F1>() != 255 && beatsTopScore()) {
      D<0x33F1>() = 255;
      scriptPointer = at<0x13CD>();
    } else {
      scriptPointer = static_cast<std::uint16_t>(scriptPointer + 2);
    }
    call(dataWord(scriptPointer));
  });
  bind<0x5273>([this] {
    setDW<0x33E7>(R<0x52CD>());
    sequenceSkip(4);
  });
  bind<0x527C>([this] {
    setDW<0x33E7>(R<0x52E3>());
    sequenceSkip(4);
  });
  bind<0x4736>([this] {
    waitFrames(1);
    D<0x3389>() = 0;
    // A positive D 230D is lowered to 1 before the song starts.
    if (static_cast<std::int8_t>(D<0x230D>()) > 0) D<0x230D>() = 1;
    playSong(scriptArg(2));
    sequenceSkip(4);
  });
  bind<0x2CF1>([this] { sequenceJump(scriptArg(2)); });
  bind<0x453A>([this] {
    setDW<0x33E9>(scriptArg(2));
    setDW<0x33E7>(R<0x531C>());
    sequenceSkip(4);
  });
  bind<0x454A>([this] {
    waitFrames(1);
    setDW<0x3390>(scriptArg(2));
    setDW<0x3392>(scriptArg(2));
    setDW<0x3394>(255);
    // The two words set with the argument are unexplained here; D 3396 at 255 turns the attract
    // flasher on.
    D<0x3396>() = 255;  // the attract flasher on
    sequenceSkip(4);
  });
  bind<0x45F1>([this] { numberInstruction(R<0x458E>(), false); });
  bind<0x461A>([this] { numberInstruction(R<0x45AF>(), false); });
  bind<0x4643>([this] { numberInstruction(R<0x456D>(), false); });
  bind<0x466C>([this] { numberInstruction(R<0x456D>(), true); });
  bind<0x469B>([this] { numberInstruction(R<0x45AF>(), true); });
  bind<0x46CA>([this] { numberInstruction(R<0x45D0>(), false); });
  bind<0x456D>([this] { numberHandler(2); });
  bind<0x458E>([this] { numberHandler(1); });
  bind<0x45AF>([this] { numberHandler(0); });
  bind<0x45D0>([this] { numberHandler(3); });
  bind<0x46F3>([this] {
    waitFrames(1);
    const std::uint16_t cue = scriptArg(2);
    // The cue's bytes 0, 1 and 3 and the second argument give the note; byte 3 is passed plus one.
    soundDriver_->playNote(dataByte(cue), dataByte(static_cast<std::uint16_t>(cue + 1)),
                           static_cast<std::uint8_t>(scriptArg(4)),
                           static_cast<std::uint8_t>(dataByte(static_cast<std::uint16_t>(cue + 3)) + 1));
    sequenceSkip(6);
  });
  bind<0x471E>([this] {
    waitFrames(1);
    D<0x230A>() = static_cast<std::uint8_t>(scriptArg(2));
    sequenceSkip(4);
  });
  bind<0x4B53>([this] { textInstruction(0); });
  bind<0x4B94>([this] { textInstruction(1); });
  bind<0x4BD5>([this] { textInstruction(2); });
  bind<0x4C16>([this] { textInstruction(3); });
  bind<0x6CA5>([this] { drawText(static_cast<std::uint16_t>(textArg1), static_cast<std::uint16_t>(textArg2)); });
  bind<0x4CEB>([this] {
    waitFrames(1);
    flasherOff();
    sequenceSkip(4);
  });
  bind<0x4CFD>([this] {
    waitFrames(1);
    // A non-zero argument queues the colour list at 12B7, zero the one at 132D.
    queueColours(scriptArg(2) != 0 ? at<0x12B7>() : at<0x132D>());
    sequenceSkip(4);
  });
  bind<0x4D1E>([this] {
    waitFrames(1);
    setDW<0x3551>(scriptArg(2));
    sequenceSkip(4);
  });
  bind<0x4D52>([this] {
    waitFrames(scriptArg(2));
    sequenceSkip(4);
  });
  bind<0x4D62>([this] {
    // One player waits only two frames, except on Graveyard.
    waitFrames(D<0x3716>() == 1 && tableIndex() != 3 ? 2 : scriptArg(2));
    sequenceSkip(4);
  });
  bind<0x4D82>([this] {
    setDW<0x33E9>(scriptArg(2));
    setDW<0x33E7>(R<0x4D92>());
    sequenceSkip(4);
  });
  bind<0x4D96>([this] {
    setDW<0x33E9>(scriptArg(2));
    setDW<0x33E7>(R<0x5287>());
    sequenceSkip(4);
  });
  bind<0x4519>([this] {
    if (DW<0x33E9>() != 0) D<0x3397>() = 255;
    setDW<0x33E7>(R<0x6E9C>());
    setDW<0x33E9>(scriptArg(2));
    sequenceSkip(4);
  });
  bind<0x6E9C>([this] { marqueeHandler(); });
  bind<0x44DD>([this] { deltaStart(); });
  bind<0x6FB5>([this] { deltaHandler(); });
  bind<0x4780>([this] { countdownInstruction(true); });
  bind<0x4757>([this] { countdownInstruction(false); });
  bind<0x47BC>([this] {
    // While D 33E4 is 255 this acts as the 4780 instruction. Otherwise it restarts the countdown
    // handler with the same characters, number and freeze flag, still skipping 8 bytes.
    if (D<0x33E4>() == 255) {
      countdownInstruction(true);
      return;
    }
    setDW<0x33E9>(1);
    setDW<0x33E7>(R<0x47DB>());
    resetLastDigits();
    setDW<0x36EE>(1);
    sequenceSkip(8);
  });
  bind<0x47DB>([this] { countdownHandler(); });

  // Sliding texts.
  bind<0x4892>([this] {
    setDW<0x33E7>(R<0x48CC>());
    setDW<0x3708>(scriptArg(2));
    setDW<0x370C>(scriptArg(4));
    // Starts 16 rows down and moves up one row a tick through 48CC; the text rises into place.
    setDW<0x370A>(16);
    sequenceSkip(6);
  });
  bind<0x48AF>([this] {
    setDW<0x33E7>(R<0x4922>());
    setDW<0x3708>(scriptArg(2));
    setDW<0x370C>(scriptArg(4));
    // Starts 13 rows above and moves down one row a tick through 4922; the text descends into
    // place.
    setDW<0x370A>(static_cast<std::uint16_t>(-13));
    sequenceSkip(6);
  });
  bind<0x48CC>([this] {
    setDW<0x370A>(static_cast<std::uint16_t>(DW<0x370A>() - 1));
    const auto d = static_cast<std::int16_t>(DW<0x370A>());
    // Clears the dot row left behind below the 13-row text as it rises; it starts when d reaches 2
    // and the text's foot reaches row 16.
    if (d <= 2) clearRectangle(static_cast<std::uint16_t>((d + 14) * 168), 80, 1);
    selectFont(0);
    slideStep();
  });
  bind<0x4922>([this] {
    setDW<0x370A>(static_cast<std::uint16_t>(DW<0x370A>() + 1));
    const auto d = static_cast<std::int16_t>(DW<0x370A>());
    // Clears the row left behind above the text as it descends.
    if (d > 0) clearRectangle(static_cast<std::uint16_t>(d * 168), 80, 1);
    selectFont(0);
    slideStep();
  });

  // Wipes.
  bind<0x4DBD>([this] { wipeInstruction(R<0x4DD1>(), 0); });
  bind<0x4DD1>([this] {
    // Clears the 16 rows one row below the previous start in a single tick.
    setDW<0x33EB>(static_cast<std::uint16_t>(DW<0x33EB>() + 168));
    setDW<0x3700>(DW<0x33EB>());
    setDW<0x3702>(80);
    setDW<0x3704>(16);
    clearRectangle(DW<0x33EB>(), 80, 16);
    countdown = 0;
  });
  bind<0x4DF0>([this] { wipeInstruction(R<0x4E04>(), 0); });
  bind<0x4E04>([this] {
    // Downward, one dot row a frame.
    if (wipeStep(168, 2856)) clearRectangle(DW<0x33EB>(), 80, 1);
  });
  bind<0x4E2D>([this] { wipeInstruction(R<0x4E42>(), 167); });
  bind<0x4E42>([this] {
    // Rightward, one byte column a frame.
    if (wipeStep(1, 248)) clearRectangle(DW<0x33EB>(), 1, 16);
  });
  bind<0x4E6D>([this] { wipeInstruction(R<0x4E82>(), 0); });
  bind<0x4E82>([this] {
    // Blinds: four bands at once.
    if (!wipeStep(168, 840)) return;
    // The bands start 0, 4, 8 and 12 rows apart. Each clears rows 1 to 4 of its own band before
    // 840 = 5 x 168 ends the wipe, so all 16 rows end up cleared.
    for (std::uint16_t band : {0, 672, 1344, 2016}) clearRectangle(static_cast<std::uint16_t>(DW<0x33EB>() + band), 80, 1);
  });
}

}  // namespace lumen
