// The sequence steps, the lamp colour queue, the blink table, the timed
// lamps, the attract flasher and the ball placement: the small pieces of the
// game flow that the kernel and the score display use too.
#include "engine/engine.h"

namespace lumen {

void Engine::runSequence(std::uint16_t sequence) {
  flasherOff();
  D<0x33F9>() = 0;
  setDW<0x36F6>(0);
  D<0x33E1>() = 255;
  resetLargeDigits();
  scriptPointer = sequence;
  call(dataWord(sequence));
}

void Engine::sequenceNext() {
  scriptPointer = static_cast<std::uint16_t>(scriptPointer + 2);
  const std::uint16_t routine = dataWord(scriptPointer);
  if (routine != 0) {
    setDW<0x33E5>(scriptPointer);
    call(routine);
  } else {
    setDW<0x33E5>(0);
  }
}

void Engine::sequenceSkip(std::uint16_t n) {
  scriptPointer = static_cast<std::uint16_t>(scriptPointer + n);
  if (dataWord(scriptPointer) == 0) scriptPointer = 0;
  setDW<0x33E5>(scriptPointer);
}

void Engine::sequenceJump(std::uint16_t sequence) {
  scriptPointer = sequence;
  setDW<0x33E5>(sequence);
  call(dataWord(sequence));
}

void Engine::waitFrames(std::uint16_t frames) {
  setDW<0x33E9>(frames);
  setDW<0x33E7>(R<0x5285>());
}

// A colour record is {first colour, byte count, bytes}; an unlit lamp shows
// each byte halved. The queue lies from D 2F2C up to its end pointer DW 3314.
void Engine::queueColours(std::uint16_t record, bool lit) {
  const std::uint8_t count = dataByte(static_cast<std::uint16_t>(record + 1));
  const std::uint16_t queueStart = at<0x2F2C>();
  const std::uint16_t capacity = static_cast<std::uint16_t>(at<0x3314>() - queueStart);
  if (static_cast<std::uint16_t>(DW<0x3314>() - queueStart) + 2u + count > capacity) {
    // A full queue would run over its own end pointer; the colours queued so
    // far go to the palette now (they would at the frame's end anyway).
    flushLampQueue();
    if (static_cast<std::uint16_t>(DW<0x3314>() - queueStart) + 2u + count > capacity) return;
  }
  std::uint16_t out = DW<0x3314>();
  dataByte(out++) = dataByte(record);
  dataByte(out++) = count;
  for (std::uint16_t j = 0; j < count; ++j) {
    const std::uint8_t value = dataByte(static_cast<std::uint16_t>(record + 2 + j));
    dataByte(out++) = lit ? value : static_cast<std::uint8_t>(value >> 1);
  }
  setDW<0x3314>(out);
}

void Engine::showLamp(std::uint16_t lamp, bool lit) {
  queueColours(dataWord(static_cast<std::uint16_t>(at<0x12BD>() + 2 * (lamp - 1))), lit);
}

void Engine::lampOn(std::uint16_t lamp) {
  dataByte(static_cast<std::uint16_t>(at<0x3591>() + lamp)) = 255;
  showLamp(lamp, true);
}

void Engine::lampOff(std::uint16_t lamp) {
  dataByte(static_cast<std::uint16_t>(at<0x3591>() + lamp)) = 0;
  showLamp(lamp, false);
}

void Engine::flushLampQueue() {
  if (CV<0x4F23>() == 255) return;
  const std::uint16_t start = at<0x2F2C>();
  const std::uint16_t end = DW<0x3314>();
  const std::uint16_t length = static_cast<std::uint16_t>(end - start);
  std::uint16_t done = 0;
  while (done + 2u <= length) {
    const auto entry = static_cast<std::uint16_t>(start + done);
    const std::uint8_t first = dataByte(entry);
    const std::uint8_t count = dataByte(static_cast<std::uint16_t>(entry + 1));
    for (std::uint16_t j = 0; j < count; ++j) {
      palette_[(first * 3u + j) % palette_.size()] = dataByte(static_cast<std::uint16_t>(entry + 2 + j)) & 63;
    }
    done = static_cast<std::uint16_t>(done + 2 + count);
    if (done < 2 + count) break;  // wrapped: a damaged end pointer
  }
  setDW<0x3314>(start);
}

void Engine::flasherOff() {
  D<0x3396>() = 0;
  queueColours(at<0x12B7>());
}

void Engine::flasherStep() {
  if (D<0x3396>() != 255) return;
  setDW<0x3392>(static_cast<std::uint16_t>(DW<0x3392>() - 1));
  if (DW<0x3392>() != 0) return;
  setDW<0x3392>(DW<0x3390>());
  setDW<0x3394>(DW<0x3394>() ^ 0x00FF);
  queueColours(DW<0x3394>() != 0 ? at<0x12B7>() : at<0x132D>());
}

// The blink table: 4-byte entries {lamp (0 free), counter, on-time, period}
// from D 3555 up to the lamp states at D 3591.
void Engine::blinkLamp(std::uint16_t lamp, std::uint8_t counter, std::uint8_t halfPeriod) {
  const std::uint16_t first = at<0x3555>();
  const std::uint16_t entries = static_cast<std::uint16_t>(at<0x3591>() - first) / 4;
  for (std::uint16_t e = 0; e < entries; ++e) {
    const auto entry = static_cast<std::uint16_t>(first + 4 * e);
    if (dataByte(entry) != 0) continue;
    dataByte(entry) = static_cast<std::uint8_t>(lamp);
    dataByte(static_cast<std::uint16_t>(entry + 1)) = counter;
    dataByte(static_cast<std::uint16_t>(entry + 2)) = halfPeriod;
    dataByte(static_cast<std::uint16_t>(entry + 3)) = static_cast<std::uint8_t>(2 * halfPeriod);
    return;
  }
}

void Engine::stopBlinking(std::uint16_t lamp) {
  const std::uint16_t first = at<0x3555>();
  const std::uint16_t entries = static_cast<std::uint16_t>(at<0x3591>() - first) / 4;
  for (std::uint16_t e = 0; e < entries; ++e) {
    const auto entry = static_cast<std::uint16_t>(first + 4 * e);
    if (dataByte(entry) == static_cast<std::uint8_t>(lamp)) {
      dataByte(entry) = 0;
      return;
    }
  }
}

void Engine::clearBlinkTable() {
  const std::uint16_t first = at<0x3555>();
  const std::uint16_t bytes = immw<0x57E1>(1);
  for (std::uint16_t i = 0; i < bytes; ++i) dataByte(static_cast<std::uint16_t>(first + i)) = 0;
}

void Engine::blinkStep() {
  const std::uint16_t first = at<0x3555>();
  const std::uint16_t entries = static_cast<std::uint16_t>(at<0x3591>() - first) / 4;
  for (std::uint16_t e = 0; e < entries; ++e) {
    const auto entry = static_cast<std::uint16_t>(first + 4 * e);
    const std::uint8_t lamp = dataByte(entry);
    if (lamp == 0) continue;
    std::uint8_t& counter = dataByte(static_cast<std::uint16_t>(entry + 1));
    if (counter == 0) showLamp(lamp, true);
    if (counter == dataByte(static_cast<std::uint16_t>(entry + 2))) showLamp(lamp, false);
    if (counter == dataByte(static_cast<std::uint16_t>(entry + 3))) {
      counter = 0;
      showLamp(lamp, true);
    }
    ++counter;
  }
}

// Timed lamps at D 0F41: {counter, restart value, off-time, on-time, lamp},
// ended by a counter of 0xFFFF.
void Engine::timedLampStep() {
  std::uint32_t steps = 0;
  const std::uint16_t list = at<0x0F41>();
  for (auto entry = list; dataWord(entry) != 0xFFFF; entry = static_cast<std::uint16_t>(entry + 10)) {
    checkWalk(steps, list);
    const auto counter = static_cast<std::uint16_t>(dataWord(entry) + 1);
    setDataWord(entry, counter);
    const std::uint8_t lamp = dataByte(static_cast<std::uint16_t>(entry + 8));
    if (counter == dataWord(static_cast<std::uint16_t>(entry + 4))) showLamp(lamp, false);
    if (counter == dataWord(static_cast<std::uint16_t>(entry + 6))) {
      showLamp(lamp, true);
      setDataWord(entry, dataWord(static_cast<std::uint16_t>(entry + 2)));
    }
  }
}

void Engine::putBall(std::uint16_t x, std::uint16_t y) {
  setDW<0x2EE0>(x);
  setDW<0x2EE2>(y);
  // The 32-bit positions in 1/1024 pixel.
  const auto x32 = static_cast<std::uint32_t>(static_cast<std::int16_t>(x)) * 1024u;
  const auto y32 = static_cast<std::uint32_t>(static_cast<std::int16_t>(y)) * 1024u;
  setDW<0x2EE4>(static_cast<std::uint16_t>(x32));
  setDataWord(static_cast<std::uint16_t>(at<0x2EE4>() + 2), static_cast<std::uint16_t>(x32 >> 16));
  setDW<0x2EE8>(static_cast<std::uint16_t>(y32));
  setDataWord(static_cast<std::uint16_t>(at<0x2EE8>() + 2), static_cast<std::uint16_t>(y32 >> 16));
  D<0x331A>() = 0;
  setDW<0x2EEC>(0);
  setDW<0x2EEE>(0);
  teleport_ = true;
}

}  // namespace lumen
