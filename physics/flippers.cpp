/*
 * Keeps each flipper record of the list at D 6950 in step with the buttons and the wall mask.
 * start() scales the first three records' acceleration words, sets their picture paragraphs and
 * offsets their sprite words. It then ORs every frame of every record into the level-0 wall mask,
 * and afterwards overwrites each rectangle with the frame currently shown. Each sub-step, move()
 * advances speed and position and looks up the frame in the table that fillFrameTable() must fill
 * first, and redraw() copies a changed frame into the mask. push() reports the velocity of the
 * flipper whose box holds a contact point.
 */
#include "physics/flippers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "base/data_error.h"
#include "engine/engine.h"
#include "physics/masks.h"

namespace lumen {

namespace {
// Each record is 60 bytes; byte 0 is its type (1 or 2, and push treats 1 as right) and also the
// bit mask that move() tests against the pressed buttons.
constexpr std::uint16_t recordBytes = 60;
// Record fields (byte offsets).
constexpr std::uint16_t drawnFrame = 1, rectX = 2, rectY = 4, rectWords = 6, rectRows = 8, boxX0 = 10, boxX1 = 12,
                        boxY0 = 14, boxY1 = 16, referenceX = 18, referenceY = 20, leverMode = 22, frameBytes = 24,
                        speedField = 26, positionField = 28, shownFrame = 30, lastFrameField = 32,
                        lastPositionField = 34, heldAcceleration = 36, releasedAcceleration = 38, heldLimit = 40,
                        spriteWords = 48, pictureParagraph = 58;
// The drawn-frame byte holds 255 for "none", so frames are below 255.
constexpr std::int16_t frameLimit = 254;
// The bytes one flipper picture may cover: the whole mask.
constexpr std::uint64_t pictureLimit = 23040;
// The bytes the start may draw for the whole list, every frame of every
// record: a DOS program's pictures come nowhere near a mebibyte.
constexpr std::uint64_t listDrawLimit = 1 << 20;

// Wraps an int to a signed 16-bit word as the game's word arithmetic does, e.g. 40000 gives -25536
// and -70000 gives -4464.
std::int16_t s16(int v) { return static_cast<std::int16_t>(static_cast<std::uint16_t>(v)); }
}  // namespace

template <class F>
void Flippers::forEachRecord(F f) {
  // Walks from the list's start in 60-byte steps; the first type byte that is neither 1 nor 2 ends
  // the walk, so an empty list never calls f.
  const std::uint16_t list = engine_.at<0x6950>();
  // The list wraps around the segment after this many records.
  constexpr std::uint32_t maxRecords = 65536 / recordBytes;
  // 65536 / 60 is 1092, so f runs at most 1092 times, and a list with no end byte throws rather
  // than coming back around to its own start.
  std::uint16_t record = list;
  for (std::uint32_t n = 0;; ++n, record = static_cast<std::uint16_t>(record + recordBytes)) {
    const std::uint8_t type = engine_.dataByte(record);
    if (type != 1 && type != 2) return;
    if (n == maxRecords) fault("list does not end");
    f(record);
  }
}

void Flippers::fillFrameTable() {
  // Position k shows frame k / 55, so the 1320 words hold frames 0 to 23; e.g. position 109 shows
  // frame 1 and 110 shows frame 2.
  const std::uint16_t table = engine_.at<0x248A>();
  for (std::uint16_t k = 0; k < 1320; ++k) engine_.setDataWord(static_cast<std::uint16_t>(table + 2 * k), k / 55);
}

void Flippers::start() {
  Engine& e = engine_;
  const auto word = [&e](std::uint16_t record, std::uint16_t field) {
    return e.dataWord(static_cast<std::uint16_t>(record + field));
  };
  const auto setWord = [&e](std::uint16_t record, std::uint16_t field, std::uint16_t value) {
    e.setDataWord(static_cast<std::uint16_t>(record + field), value);
  };
  const std::uint16_t list = e.at<0x6950>();
  // These three records are written whether or not the list's end byte comes earlier.
  const std::uint16_t paragraphs[3] = {e.seg<0x4C54>(), e.seg<0x4FC2>(), e.seg<0x4EB6>()};
  for (std::uint16_t n = 0; n < 3; ++n) {
    const auto record = static_cast<std::uint16_t>(list + recordBytes * n);
    setWord(record, pictureParagraph, paragraphs[n]);
    // The four words at offsets 36 to 42 are scaled by 5/6 in signed arithmetic, truncating toward
    // zero: 100 becomes 83 and -100 becomes -83.
    for (std::uint16_t field = heldAcceleration; field <= heldLimit + 2; field = static_cast<std::uint16_t>(field + 2)) {
      setWord(record, field, static_cast<std::uint16_t>(static_cast<std::int16_t>(word(record, field)) * 5 / 6));
    }
    // The second record's four sprite words grow by 8 and the third's by 16; the first keeps its
    // own.
    for (std::uint16_t i = 0; i < 4 && n > 0; ++i) {
      const auto field = static_cast<std::uint16_t>(spriteWords + 2 * i);
      setWord(record, field, static_cast<std::uint16_t>(word(record, field) + 8 * n));
    }
  }
  std::uint64_t drawn = 0;
  forEachRecord([&](std::uint16_t record) {
    // A negative last frame draws nothing but still counts one picture in the total through
    // max(last, 0) + 1; a last frame of 3 counts four.
    const auto last = static_cast<std::int16_t>(word(record, lastFrameField));
    if (last > frameLimit) fault("has too many frames");
    if (pictureBytes(record) > pictureLimit) fault("picture is larger than the table");
    drawn += pictureBytes(record) * static_cast<std::uint64_t>(std::max<std::int16_t>(last, 0) + 1);
    if (drawn > listDrawLimit) fault("list has more pictures than a table program holds");
    // 255 means no frame is drawn yet; the second pass below stores the shown frame here, and
    // redraw() compares against it.
    e.dataByte(static_cast<std::uint16_t>(record + drawnFrame)) = 255;
    // Halving is not enough here: the stored step is divided by 3 on each call, so a second
    // start() would shrink it again.
    setWord(record, frameBytes, word(record, frameBytes) / 3);
    // OR-ing every frame leaves the mask holding the union of all positions the flipper can take.
    for (std::int16_t frame = 0; frame <= last; ++frame) draw(record, static_cast<std::uint16_t>(frame), true);
  });
  // Each flipper's current frame, drawn as the game did with the ball at
  // the corner of the flipper's contact box.
  forEachRecord([&](std::uint16_t record) {
    const std::uint16_t x = e.DW<0x2EE0>();
    const std::uint16_t y = e.DW<0x2EE2>();
    e.setDW<0x2EE0>(word(record, boxX0));
    e.setDW<0x2EE2>(word(record, boxY0));
    // Without combine the rectangle's bytes are replaced by the shown frame, clearing what the
    // pass above OR-ed into that rectangle.
    const std::uint16_t frame = word(record, shownFrame);
    e.dataByte(static_cast<std::uint16_t>(record + drawnFrame)) = static_cast<std::uint8_t>(frame);
    draw(record, frame, false);
    e.setDW<0x2EE0>(x);
    e.setDW<0x2EE2>(y);
  });
}

std::uint64_t Flippers::pictureBytes(std::uint16_t record) const {
  const auto word = [this, record](std::uint16_t field) {
    return std::uint64_t{engine_.dataWord(static_cast<std::uint16_t>(record + field))};
  };
  // Rows are rectWords 16-bit words, so 6 words by 40 rows is 2 x 6 x 40 = 480 bytes; 64 bits keep
  // 2 x 65535 x 65535 from wrapping before the limit check.
  return 2 * word(rectWords) * word(rectRows);
}

void Flippers::fault(const char* what) const {
  char message[80];
  // snprintf cuts the text to 79 characters.
  std::snprintf(message, sizeof message, "table %d: a flipper %s", engine_.tableNumber(), what);
  throw DataError(message);
}

void Flippers::draw(std::uint16_t record, std::uint16_t frame, bool combine) {
  Engine& e = engine_;
  const auto word = [&e, record](std::uint16_t field) { return e.dataWord(static_cast<std::uint16_t>(record + field)); };
  const std::uint32_t rowBytes = 2u * word(rectWords);
  const std::uint32_t rows = word(rectRows);
  if (pictureBytes(record) > pictureLimit) fault("picture is larger than the table");
  const std::uint16_t picture = word(pictureParagraph);
  // A frame starts at frame x frameBytes in the picture's segment, and the offset wraps at 16
  // bits.
  const auto source = static_cast<std::uint16_t>(frame * word(frameBytes));
  // The mask has 40 bytes a row and rectX's low three bits are dropped, so rectX 100 and rectY 500
  // start at byte 20012.
  const auto destination = static_cast<std::uint16_t>(word(rectY) * 40 + word(rectX) / 8);
  // Only level 0's bit-1 mask, the one the probes test, receives flipper pictures.
  const std::uint16_t mask = masks_.level(0).bit1;
  for (std::uint32_t row = 0; row < rows; ++row) {
    for (std::uint32_t i = 0; i < rowBytes; ++i) {
      const std::uint8_t value = e.farByte(picture, static_cast<std::uint16_t>(source + row * rowBytes + i));
      const auto offset = static_cast<std::uint16_t>(destination + row * 40 + i);
      std::uint8_t& byte = e.farByte(mask, offset);
      byte = combine ? static_cast<std::uint8_t>(byte | value) : value;
      e.onImageWrite(mask, offset, byte);
    }
  }
}

void Flippers::move() {
  Engine& e = engine_;
  // The buttons and the nonzero working byte are read once, so every record in this sub-step sees
  // the same input.
  const std::uint8_t buttons = e.D<0x2F28>();
  const bool working = e.D<0x33CF>() != 0;
  const std::uint16_t table = e.at<0x248A>();
  forEachRecord([&](std::uint16_t record) {
    const auto field = [record](std::uint16_t f) { return static_cast<std::uint16_t>(record + f); };
    const auto get = [&](std::uint16_t f) { return static_cast<std::int16_t>(e.dataWord(field(f))); };
    const bool held = working && (buttons & e.dataByte(record)) != 0;
    // Speed grows by the held or released acceleration and is capped only while held; e.g. speed
    // 10, held acceleration 5 and limit 12 give 12, and position 300 then falls to 288, which
    // shows frame 5.
    auto speed = s16(get(speedField) + (held ? get(heldAcceleration) : get(releasedAcceleration)));
    if (held && speed > get(heldLimit)) speed = get(heldLimit);
    auto position = s16(get(positionField) - speed);
    // The frame table is read wherever the position points, as the game did.
    auto frame = static_cast<std::int16_t>(e.dataWord(static_cast<std::uint16_t>(table + 2 * position)));
    // Positions 0 to 54 all show frame 0, so reaching any of them puts the flipper at rest with
    // speed and position zeroed.
    if (frame == 0) {
      speed = 0;
      position = 0;
    }
    // At or past the last frame the flipper stops at its stored end position; when the last frame
    // is 0 or less, this clamp overrides the rest case above.
    if (frame >= get(lastFrameField)) {
      speed = 0;
      position = get(lastPositionField);
      frame = get(lastFrameField);
    }
    e.setDataWord(field(speedField), static_cast<std::uint16_t>(speed));
    e.setDataWord(field(positionField), static_cast<std::uint16_t>(position));
    e.setDataWord(field(shownFrame), static_cast<std::uint16_t>(frame));
  });
}

void Flippers::redraw() {
  Engine& e = engine_;
  forEachRecord([&](std::uint16_t record) {
    const std::uint16_t frame = e.dataWord(static_cast<std::uint16_t>(record + shownFrame));
    std::uint8_t& drawn = e.dataByte(static_cast<std::uint16_t>(record + drawnFrame));
    // Only a frame that differs from the one drawn is copied again; frames stay below 255 through
    // start()'s check, so the byte holds them whole.
    if (frame == drawn) return;
    drawn = static_cast<std::uint8_t>(frame);
    draw(record, frame, false);
  });
}

void Flippers::push(std::uint16_t x, std::uint16_t y) {
  Engine& e = engine_;
  std::uint16_t found = 0;
  bool any = false;
  forEachRecord([&](std::uint16_t record) {
    const auto word = [&](std::uint16_t f) { return e.dataWord(static_cast<std::uint16_t>(record + f)); };
    // The first record whose inclusive contact box holds (x, y) is taken, and later matches are
    // skipped.
    if (any || x < word(boxX0) || x > word(boxX1) || y < word(boxY0) || y > word(boxY1)) return;
    any = true;
    found = record;
  });
  if (!any) return;
  const auto word = [&](std::uint16_t f) { return e.dataWord(static_cast<std::uint16_t>(found + f)); };
  const bool right = e.dataByte(found) == 1;
  const auto p = s16(x - word(referenceX));
  // p is x measured from the reference point; a type-1 flipper pushes only when p < 0 and the
  // other type only when p >= 0.
  if (right ? p >= 0 : p < 0) return;
  const auto r0 = s16(y - word(referenceY));
  std::int16_t b, q, r;
  // With leverMode the lever is b = |p >> 1| plus the y offset; otherwise r and q are the offsets
  // (negated for type 1) and b = |r| / 4. E.g. leverMode 0, type 2, p = 20, r0 = -8, speed 30: b =
  // 2, pushY = -(22 x 30) = -660, pushX = -240.
  if (word(leverMode) != 0) {
    b = s16(std::abs(p >> 1));
    q = r0;
    r = p;
  } else {
    r = right ? s16(-r0) : r0;
    q = right ? s16(-p) : p;
    b = s16(std::abs(r) >> 2);
  }
  const auto speed = static_cast<std::int16_t>(word(speedField));
  auto pushY = s16(-(s16(b + q) * speed));
  auto pushX = s16(r * speed);
  // At angle 2 both components grow by 5/4 and truncate toward zero, as the plunger's speed does;
  // -660 becomes -825.
  if (e.angle() == 2) {
    pushY = s16(pushY * 5 / 4);
    pushX = s16(pushX * 5 / 4);
  }
  e.setDW<0x6894>(static_cast<std::uint16_t>(pushX));
  e.setDW<0x6896>(static_cast<std::uint16_t>(pushY));
}

}  // namespace lumen
