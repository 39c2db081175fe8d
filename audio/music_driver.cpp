#include "audio/music_driver.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "base/bytes.h"

namespace lumen {

namespace {

// ProTracker's period table: 16 finetune rows of 36 notes (C-1 to B-3), rows
// 0–7 for finetunes 0 to +7, rows 8–15 for −8 to −1. A note index runs on
// into the next row when it passes a row's end.
constexpr std::array<std::uint16_t, 576> periodTable = {
    // finetune 0
    856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339, 320,
    302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120, 113,
    // finetune +1
    850, 802, 757, 715, 674, 637, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337, 318,
    300, 284, 268, 253, 239, 225, 213, 201, 189, 179, 169, 159, 150, 142, 134, 126, 119, 113,
    // finetune +2
    844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335, 316,
    298, 282, 266, 251, 237, 224, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118, 112,
    // finetune +3
    838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332, 314,
    296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118, 111,
    // finetune +4
    832, 785, 741, 699, 660, 623, 588, 555, 524, 495, 467, 441, 416, 392, 370, 350, 330, 312,
    294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 124, 117, 110,
    // finetune +5
    826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328, 309,
    292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116, 109,
    // finetune +6
    820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325, 307,
    290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115, 109,
    // finetune +7
    814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323, 305,
    288, 272, 256, 242, 228, 216, 204, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114, 108,
    // finetune -8
    907, 856, 808, 762, 720, 678, 640, 604, 570, 538, 508, 480, 453, 428, 404, 381, 360, 339,
    320, 302, 285, 269, 254, 240, 226, 214, 202, 190, 180, 170, 160, 151, 143, 135, 127, 120,
    // finetune -7
    900, 850, 802, 757, 715, 675, 636, 601, 567, 535, 505, 477, 450, 425, 401, 379, 357, 337,
    318, 300, 284, 268, 253, 238, 225, 212, 200, 189, 179, 169, 159, 150, 142, 134, 126, 119,
    // finetune -6
    894, 844, 796, 752, 709, 670, 632, 597, 563, 532, 502, 474, 447, 422, 398, 376, 355, 335,
    316, 298, 282, 266, 251, 237, 223, 211, 199, 188, 177, 167, 158, 149, 141, 133, 125, 118,
    // finetune -5
    887, 838, 791, 746, 704, 665, 628, 592, 559, 528, 498, 470, 444, 419, 395, 373, 352, 332,
    314, 296, 280, 264, 249, 235, 222, 209, 198, 187, 176, 166, 157, 148, 140, 132, 125, 118,
    // finetune -4
    881, 832, 785, 741, 699, 660, 623, 588, 555, 524, 494, 467, 441, 416, 392, 370, 350, 330,
    312, 294, 278, 262, 247, 233, 220, 208, 196, 185, 175, 165, 156, 147, 139, 131, 123, 117,
    // finetune -3
    875, 826, 779, 736, 694, 655, 619, 584, 551, 520, 491, 463, 437, 413, 390, 368, 347, 328,
    309, 292, 276, 260, 245, 232, 219, 206, 195, 184, 174, 164, 155, 146, 138, 130, 123, 116,
    // finetune -2
    868, 820, 774, 730, 689, 651, 614, 580, 547, 516, 487, 460, 434, 410, 387, 365, 345, 325,
    307, 290, 274, 258, 244, 230, 217, 205, 193, 183, 172, 163, 154, 145, 137, 129, 122, 115,
    // finetune -1
    862, 814, 768, 725, 684, 646, 610, 575, 543, 513, 484, 457, 431, 407, 384, 363, 342, 323,
    305, 288, 272, 256, 242, 228, 216, 203, 192, 181, 171, 161, 152, 144, 136, 128, 121, 114,
};

std::uint16_t periodAt(std::uint32_t index) { return index < periodTable.size() ? periodTable[index] : 113; }

// One quarter of a sine wave and back, for vibrato.
constexpr std::array<std::uint8_t, 32> vibratoTable = {0,   24,  49,  74,  97,  120, 141, 161, 180, 197, 212,
                                                       224, 235, 244, 250, 253, 255, 253, 250, 244, 235, 224,
                                                       212, 197, 180, 161, 141, 120, 97,  74,  49,  24};

// The Amiga's PAL clock: a period p plays 3546895 ÷ p sample bytes a second.
constexpr std::uint64_t amigaClock = 3546895;

constexpr int ticksPerSecond = 50;
constexpr std::size_t patternBytes = 768;  // 64 rows × 4 cells × 3 bytes
constexpr std::size_t rowBytes = 12;
constexpr std::size_t filePatternBytes = 1024;  // 64 rows × 4 channels × 4 bytes
constexpr std::size_t tagOffset = 1080;

// The note (1–36) whose row-0 period is exactly `period`, or 0 for none.
int noteOfPeriod(unsigned period) {
  for (int i = 0; i < 36; ++i) {
    if (periodTable[static_cast<std::size_t>(i)] == period) return i + 1;
  }
  return 0;
}

}  // namespace

std::uint16_t periodOfNote(int note) {
  return note >= 1 && note <= 36 ? periodTable[static_cast<std::size_t>(note - 1)] : 0;
}

MusicDriver::MusicDriver(std::int32_t rate) : sampleRate(rate) {
  if (rate < 1) throw std::invalid_argument("the music's sample rate must be positive");
}

std::uint32_t MusicDriver::rateStep(int period) const {
  if (period <= 0) return 0;
  const std::uint64_t bytesPerSecond = amigaClock / static_cast<std::uint64_t>(period);
  return static_cast<std::uint32_t>(bytesPerSecond * 65536 / static_cast<std::uint64_t>(sampleRate));
}

void MusicDriver::clearVoices() { voices.fill(Voice{}); }

bool MusicDriver::load(const std::uint8_t* bytes, std::size_t size) {
  std::lock_guard guard(lock);
  loaded = false;
  clearVoices();
  // Even a 15-instrument module is refused below the size of the 31-instrument header.
  if (bytes == nullptr || size < 1084) return false;

  // The tag M.K. (or FLT4) marks 31 instruments; it is recognised by the sum
  // of its two little-endian words, whatever the four letters spell.
  const auto tagSum = static_cast<std::uint16_t>(le16(bytes + tagOffset) + le16(bytes + tagOffset + 2));
  const std::size_t count = (tagSum == 23704 || tagSum == 32922) ? 31 : 15;
  const std::size_t header = count == 31 ? 1084 : 600;
  const std::size_t songAt = 20 + 30 * count;

  const std::uint16_t newLength = bytes[songAt];
  auto newRestart = static_cast<std::uint16_t>(bytes[songAt + 1] & 0x7F);
  if (newRestart >= newLength) newRestart = 0;
  std::array<std::uint8_t, 128> newOrder{};
  std::copy_n(bytes + songAt + 2, newOrder.size(), newOrder.begin());
  const std::size_t patternCount = *std::max_element(newOrder.begin(), newOrder.end()) + std::size_t{1};
  if (size < header + patternCount * filePatternBytes) return false;

  // Cells are kept in 3 bytes: note index and the instrument's low two bits;
  // the instrument's high three bits and the effect; the parameter. A period
  // that is not a note of the table drops the whole cell.
  std::vector<std::uint8_t> newPatterns(patternCount * patternBytes, 0);
  for (std::size_t cell = 0; cell < patternCount * 256; ++cell) {
    const std::uint8_t* in = bytes + header + cell * 4;
    std::uint8_t* out = newPatterns.data() + cell * 3;
    const unsigned period = ((in[0] & 0x0Fu) << 8) | in[1];
    const int note = period == 0 ? 0 : noteOfPeriod(period);
    if (period != 0 && note == 0) continue;
    const unsigned instrument = (in[0] & 0x10u) | (in[2] >> 4);
    out[0] = static_cast<std::uint8_t>(static_cast<unsigned>(note) | ((instrument & 3u) << 6));
    out[1] = static_cast<std::uint8_t>(((instrument >> 2) & 7u) | ((in[2] & 0x0Fu) << 3));
    out[2] = in[3];
  }

  instruments.fill(Instrument{});
  for (auto& data : samples) data.clear();
  std::size_t offset = header + patternCount * filePatternBytes;
  for (std::size_t i = 0; i < count; ++i) {
    const std::uint8_t* record = bytes + 20 + 30 * i;
    // Lengths are word counts. A voice's position has 16 bits, so a sample
    // over 64 KB is cut to 65535 bytes; the samples after it are still read
    // from where the whole sample ends.
    const std::size_t fileLength = std::size_t{be16(record + 22)} * 2;
    const auto length = static_cast<std::uint16_t>(std::min<std::size_t>(fileLength, 0xFFFF));
    if (length < 3) continue;
    Instrument& instrument = instruments[i];
    instrument.finetune = static_cast<std::uint16_t>((record[24] & 0x0F) * 36);
    // Volumes above 64 are not a tracker's; they would push the mix past full scale.
    instrument.volume = std::min<std::uint8_t>(record[25], 64);
    auto loopStart = be16(record + 26);
    auto loopLength = be16(record + 28);
    if (count == 31) {
      loopStart = static_cast<std::uint16_t>(loopStart * 2);
      loopLength = static_cast<std::uint16_t>(loopLength * 2);
    }
    if (loopLength == 0) loopLength = 1;
    auto loopEnd = static_cast<std::uint16_t>(loopStart + loopLength);
    // A loop that ends past the sample (or wraps past 64 KB) is cut at the
    // sample's end, so the mixer never reads outside the sample's bytes.
    loopEnd = std::min(loopEnd, length);
    loopStart = std::min(loopStart, loopEnd);

    std::vector<std::int8_t>& data = samples[i];
    data.assign(std::size_t{length} + 1, 0);
    if (offset < size) {
      const std::size_t available = std::min<std::size_t>(length, size - offset);
      std::copy_n(reinterpret_cast<const std::int8_t*>(bytes + offset), available, data.begin());
    }
    data[length] = loopStart < length ? data[loopStart] : data[0];
    offset += fileLength;

    instrument.data = data.data();
    instrument.length = length;
    instrument.loopStart = loopStart;
    instrument.loopEnd = loopEnd;
  }

  patterns = std::move(newPatterns);
  order = newOrder;
  songLength = newLength;
  restart = newRestart;
  position = 0;
  rowOffset = std::uint64_t{order[0]} * patternBytes;
  breakRow = 0;
  speed = 6;
  tickCountdown = 1;
  jumpPending = false;
  clearVoices();
  loaded = true;
  return true;
}

void MusicDriver::render(float* out, std::int32_t frames) {
  std::lock_guard guard(lock);
  renderLocked(out, frames);
}

void MusicDriver::renderFor(double seconds) {
  std::lock_guard guard(lock);
  const double x = static_cast<double>(sampleRate) * seconds + renderCarry;
  const double whole = std::trunc(x);
  renderCarry = x - whole;
  // The voices move on as they would have played; nothing is mixed.
  renderLocked(nullptr, static_cast<std::int32_t>(std::clamp(whole, 0.0, 1e9)));
}

void MusicDriver::renderLocked(float* out, std::int32_t frames) {
  frames = std::max(frames, 0);
  if (out != nullptr) std::fill_n(out, std::size_t(frames) * 2, 0.0f);
  if (!loaded || !playing || paused) return;
  while (frames > 0) {
    if (samplesToTick < 1) {
      if (conductor != nullptr) {
        const int jump = conductor->takeJump();
        if (jump >= 0) {
          position = static_cast<std::uint16_t>(jump);
          if (songLength != 0 && position >= songLength) position = restart;
          rowOffset = std::uint64_t{order[position & 0x7F]} * patternBytes;
          breakRow = 0;
          jumpPending = false;
          tickCountdown = 1;
        }
      }
      tick();
      samplesToTick += static_cast<double>(sampleRate) / ticksPerSecond;
    }
    const auto run = static_cast<std::int32_t>(std::min<double>(std::floor(samplesToTick), frames));
    mix(out, run);
    if (out != nullptr) out += std::size_t(run) * 2;
    frames -= run;
    samplesToTick -= run;
  }
}

void MusicDriver::tick() {
  ticks.fetch_add(1, std::memory_order_relaxed);
  --tickCountdown;
  if (tickCountdown == 0) {
    tickCountdown = speed;
    playRow();
  } else {
    for (Voice& voice : voices) runTickEffect(voice);
  }
}

void MusicDriver::playRow() {
  for (std::size_t channel = 0; channel < voices.size(); ++channel) {
    const std::uint8_t* cell = patterns.data() + (rowOffset + 3 * channel) % patterns.size();
    cellInstrument = static_cast<std::uint8_t>((cell[0] >> 6) | ((cell[1] & 7) << 2));
    playCell(voices[channel], cellInstrument, cell[0] & 0x3F, cell[1] >> 3, cell[2]);
  }
  if (breakRow == 0) {
    rowOffset += rowBytes;
    if (rowOffset % patternBytes != 0) return;
  }
  ++position;
  if (position >= songLength) position = restart;
  if (conductor != nullptr && !jumpPending) {
    position = static_cast<std::uint8_t>(conductor->nextPosition(position));
  }
  jumpPending = false;
  rowOffset = std::uint64_t{order[position & 0x7F]} * patternBytes;
  if (breakRow != 0) rowOffset += ((breakRow - 1u) & 0x3Fu) * rowBytes;
  breakRow = 0;
}

void MusicDriver::playCell(Voice& voice, std::uint8_t instrument, std::uint8_t note, std::uint8_t effect,
                           std::uint8_t parameter) {
  const bool hasInstrument = instrument >= 1 && instrument <= 31;
  // Tone portamento (3) and effect 5 glide to or keep the note: they never strike it.
  if (effect != 3 && effect != 5) {
    if (hasInstrument) {
      const Instrument& source = instruments[instrument - 1u];
      voice.data = source.data;
      voice.volume = static_cast<std::uint16_t>(source.volume * 256);
      voice.finetune = source.finetune;
      voice.loopStart = source.loopStart;
      if (source.loopEnd - source.loopStart > 2) {
        voice.end = source.loopEnd;
        voice.loopMark = source.loopEnd;
      } else {
        voice.end = source.length;
        voice.loopMark = 1;
      }
      voice.sampleOffset = 0;
    }
    if (note != 0) {
      voice.noteIndex = static_cast<std::uint16_t>(note - 1 + voice.finetune);
      voice.period = static_cast<std::int16_t>(periodAt(voice.noteIndex));
      voice.step = rateStep(voice.period);
      voice.position = voice.sampleOffset;
      voice.vibratoPosition = 0;
    }
  }
  if (voice.vibratoActive) {
    voice.step = rateStep(voice.period);
    voice.vibratoActive = false;
  }
  voice.tickEffect = TickEffect::none;

  const std::uint8_t high = parameter >> 4;
  const std::uint8_t low = parameter & 0x0F;
  switch (effect) {
    case 0x0:  // arpeggio
      if (parameter != 0) {
        voice.arpeggioStep1 = rateStep(periodAt(voice.noteIndex + high));
        voice.arpeggioStep2 = rateStep(periodAt(voice.noteIndex + low));
        voice.tickEffect = TickEffect::arpeggio;
      }
      break;
    case 0x1:  // portamento up, as far as the table's highest note
      voice.portamentoTarget = 113;
      voice.portamentoSpeed = static_cast<std::int16_t>(-parameter);
      voice.tickEffect = TickEffect::portamento;
      break;
    case 0x2:  // portamento down, as far as the table's lowest note
      voice.portamentoTarget = 856;
      voice.portamentoSpeed = static_cast<std::int16_t>(parameter);
      voice.tickEffect = TickEffect::portamento;
      break;
    case 0x3: {  // tone portamento towards the cell's note
      int size = std::abs(voice.portamentoSpeed);
      if (parameter != 0) size = parameter;
      if (note != 0) {
        voice.noteIndex = static_cast<std::uint16_t>(note - 1 + voice.finetune);
        voice.portamentoTarget = periodAt(voice.noteIndex);
        if (hasInstrument) voice.volume = static_cast<std::uint16_t>(instruments[instrument - 1u].volume * 256);
      }
      voice.portamentoSpeed = static_cast<std::int16_t>(voice.period >= voice.portamentoTarget ? -size : size);
      voice.tickEffect = TickEffect::portamento;
      break;
    }
    case 0x4:  // vibrato
      voice.vibratoActive = true;
      if (high != 0) voice.vibratoSpeed = static_cast<std::uint8_t>((parameter >> 2) & 0x3C);
      if (low != 0) voice.vibratoDepth = low;
      voice.tickEffect = TickEffect::vibrato;
      break;
    case 0x6:  // vibrato goes on, with a volume slide
      voice.tickEffect = TickEffect::vibratoSlide;
      voice.volumeSlide = static_cast<std::int16_t>(high != 0 ? high * 256 : -low * 256);
      break;
    case 0x9:  // sample offset
      voice.sampleOffset = static_cast<std::uint16_t>(parameter * 256);
      if (cellInstrument != 0) voice.position = voice.sampleOffset;
      break;
    case 0xA:  // volume slide
      voice.tickEffect = TickEffect::volumeSlide;
      voice.volumeSlide = static_cast<std::int16_t>(high != 0 ? high * 256 : -low * 256);
      break;
    case 0xB:  // position jump; a break already set in this row wins
      if (breakRow == 0) {
        const int target = conductor != nullptr ? conductor->positionJump(parameter) : parameter;
        position = static_cast<std::uint16_t>(((position & 0xFF00u) | (static_cast<unsigned>(target) & 0xFFu)) - 1u);
        breakRow = 1;
        jumpPending = true;
      }
      break;
    case 0xC:  // set volume
      voice.volume = static_cast<std::uint16_t>(std::min<std::uint8_t>(parameter, 64) * 256);
      break;
    case 0xD:  // pattern break to row (parameter & 63), read as a plain number
      breakRow = static_cast<std::uint8_t>(parameter + 1);
      break;
    case 0xE:  // only E9x, retrigger, of the extended commands
      if (high == 9) {
        voice.tickEffect = TickEffect::retrigger;
        voice.retriggerInterval = low;
        voice.retriggerCountdown = low;
      }
      break;
    case 0xF:  // ticks per row; F00 means 256
      speed = parameter;
      tickCountdown = parameter;
      break;
    default:  // 5, 7 and 8 do nothing
      break;
  }
}

void MusicDriver::runTickEffect(Voice& voice) {
  switch (voice.tickEffect) {
    case TickEffect::none:
      break;
    case TickEffect::arpeggio: {
      // base, low-nibble note, high-nibble note, and round again
      const std::uint32_t base = voice.step;
      voice.step = voice.arpeggioStep2;
      voice.arpeggioStep2 = voice.arpeggioStep1;
      voice.arpeggioStep1 = base;
      break;
    }
    case TickEffect::portamento:
      if (voice.portamentoTarget != 0) {
        int period = voice.period + voice.portamentoSpeed;
        if (voice.portamentoSpeed < 0) {
          period = std::max<int>(period, voice.portamentoTarget);
        } else {
          period = std::min<int>(period, voice.portamentoTarget);
        }
        voice.period = static_cast<std::int16_t>(period);
        voice.step = rateStep(period);
        voice.arpeggioStep1 = voice.step;
        voice.arpeggioStep2 = voice.step;
      }
      break;
    case TickEffect::vibrato:
    case TickEffect::vibratoSlide: {
      voice.vibratoPosition = static_cast<std::uint8_t>(voice.vibratoPosition + voice.vibratoSpeed);
      int delta = vibratoTable[(voice.vibratoPosition >> 2) & 31] * voice.vibratoDepth >> 7;
      if ((voice.vibratoPosition & 0x80) != 0) delta = -delta;
      voice.step = rateStep(voice.period + delta);
      if (voice.tickEffect == TickEffect::vibrato) break;
      [[fallthrough]];
    }
    case TickEffect::volumeSlide:
      voice.volume = static_cast<std::uint16_t>(std::clamp(voice.volume + voice.volumeSlide, 0, 64 * 256));
      break;
    case TickEffect::retrigger:
      --voice.retriggerCountdown;
      if (voice.retriggerCountdown == 0) {
        voice.retriggerCountdown = voice.retriggerInterval;
        voice.position = 0;
      }
      break;
  }
}

// Where a looping voice stands after `frames` passed over in silence, in one
// sum: the frame by frame way wraps by the loop's length each time the voice
// reaches the end with frames still to go. Only where no wrap can overshoot
// the loop or pass position FFFF (the frame by frame way handles those):
// a voice before its end, stepping less than its loop a frame.
std::optional<std::uint64_t> MusicDriver::passedInOneSum(const Voice& voice, std::uint64_t at, std::int32_t frames) {
  const std::uint64_t endAt = std::uint64_t{voice.end} << 16;
  if (voice.loopMark < 3 || voice.step == 0 || voice.loopStart >= voice.end || at >= endAt) return std::nullopt;
  const std::uint64_t loopLength = static_cast<std::uint64_t>(voice.end - voice.loopStart) << 16;
  if (voice.step > loopLength || endAt + voice.step > std::uint64_t{1} << 32) return std::nullopt;
  // The m-th wrap comes once the unwrapped position reaches end + (m - 1)
  // loops, when that happens before the last frame is taken.
  const std::uint64_t beforeLast = at + std::uint64_t{voice.step} * static_cast<std::uint64_t>(frames - 1);
  const std::uint64_t wraps = beforeLast < endAt ? 0 : (beforeLast - endAt) / loopLength + 1;
  return beforeLast + voice.step - wraps * loopLength;
}

void MusicDriver::mix(float* out, std::int32_t frames) {
  for (std::size_t channel = 0; channel < voices.size(); ++channel) {
    Voice& voice = voices[channel];
    if (voice.data == nullptr) continue;
    const float gain =
        static_cast<float>((voice.volume >> 8) / 64.0 / 128.0 * 0.25 * masterVolume / 255.0);
    // Channels 1 and 2 play on the left, 3 and 4 on the right.
    float* side = out == nullptr ? nullptr : out + (channel < 2 ? 0 : 1);
    const std::int8_t* data = voice.data;
    const std::uint64_t step = voice.step;
    // Position and fraction as one 16.16 number.
    std::uint64_t at = (std::uint64_t{voice.position} << 16) | voice.fraction;
    std::int32_t done = 0;
    if (side == nullptr && frames > 0) {
      if (const auto passed = passedInOneSum(voice, at, frames)) {
        at = *passed;
        done = frames;
      }
    }
    while (done < frames) {
      if ((at >> 16) >= voice.end) {
        if (voice.loopMark < 3) break;  // a sample that does not loop has ended
        auto wrapped = static_cast<std::uint16_t>((at >> 16) + voice.loopStart - voice.end);
        if (wrapped >= voice.end) wrapped = voice.loopStart;
        at = (std::uint64_t{wrapped} << 16) | (at & 0xFFFF);
      }
      // Every frame of this run reads a byte before the end.
      const std::uint64_t left = (std::uint64_t{voice.end} << 16) - at;
      std::int64_t run = frames - done;
      if (step != 0) run = std::min<std::int64_t>(run, static_cast<std::int64_t>((left + step - 1) / step));
      if (side == nullptr) {
        at += step * static_cast<std::uint64_t>(run);
      } else {
        float* target = side + std::size_t(done) * 2;
        for (std::int64_t i = 0; i < run; ++i) {
          target[i * 2] += static_cast<float>(data[at >> 16]) * gain;
          at += step;
        }
      }
      done += static_cast<std::int32_t>(run);
      if ((at >> 16) > 0xFFFF) at = (std::uint64_t{0xFFFF} << 16) | (at & 0xFFFF);
    }
    voice.position = static_cast<std::uint16_t>(at >> 16);
    voice.fraction = static_cast<std::uint16_t>(at);
  }
}

void MusicDriver::setConductor(Conductor* newConductor) {
  std::lock_guard guard(lock);
  conductor = newConductor;
}

void MusicDriver::setPauseOnStop(bool pause) {
  std::lock_guard guard(lock);
  pauseOnStop = pause;
}

MusicDriver::PlayPoint MusicDriver::playPoint() {
  std::lock_guard guard(lock);
  return {position, static_cast<std::uint8_t>((rowOffset % patternBytes) / rowBytes), tickCountdown};
}

std::array<std::int16_t, 4> MusicDriver::voicePeriods() {
  std::lock_guard guard(lock);
  return {voices[0].period, voices[1].period, voices[2].period, voices[3].period};
}

void MusicDriver::playNote(std::uint8_t instrument, std::uint8_t note, std::uint8_t volume, std::uint8_t channel) {
  std::lock_guard guard(lock);
  if (!loaded || channel < 1 || channel > 4) return;
  cellInstrument = instrument;
  playCell(voices[channel - 1u], instrument, note, volume != 0 ? 0x0C : 0, volume);
}

std::uint8_t MusicDriver::setPosition(std::uint16_t newPosition) {
  std::lock_guard guard(lock);
  const auto was = static_cast<std::uint8_t>(position);
  // The row that was due still plays once, then the song goes on at row 0
  // of the new position without asking the conductor.
  position = static_cast<std::uint16_t>(newPosition - 1);
  breakRow = 1;
  jumpPending = true;
  tickCountdown = 1;
  return was;
}

void MusicDriver::setVolume(std::uint16_t level) {
  std::lock_guard guard(lock);
  // 256 and 255 both mean full level.
  masterVolume = std::min<std::uint16_t>(static_cast<std::uint16_t>(level - level / 256), 255);
}

void MusicDriver::stop() {
  std::lock_guard guard(lock);
  playing = false;
  if (pauseOnStop) {
    paused = true;
    return;
  }
  for (Voice& voice : voices) {
    voice.end = 0;
    voice.loopStart = 0;
    voice.loopMark = 0;
    voice.volume = 0;
    voice.position = 0;
  }
}

bool MusicDriver::start() {
  std::lock_guard guard(lock);
  playing = loaded;
  if (!paused) tickCountdown = 1;
  paused = false;
  return false;
}

int MusicDriver::capabilities() { return 7; }

MusicDriver::State MusicDriver::state() {
  const std::lock_guard<std::mutex> guard(lock);
  return State{.position = position,
               .rowOffset = rowOffset,
               .breakRow = breakRow,
               .speed = speed,
               .tickCountdown = tickCountdown,
               .cellInstrument = cellInstrument,
               .ticks = ticks.load(std::memory_order_relaxed),
               .masterVolume = masterVolume,
               .paused = paused,
               .playing = playing,
               .jumpPending = jumpPending,
               .voices = voices,
               .samplesToTick = samplesToTick,
               .renderCarry = renderCarry};
}

void MusicDriver::restore(const State& saved) {
  const std::lock_guard<std::mutex> guard(lock);
  position = saved.position;
  rowOffset = saved.rowOffset;
  breakRow = saved.breakRow;
  speed = saved.speed;
  tickCountdown = saved.tickCountdown;
  cellInstrument = saved.cellInstrument;
  ticks.store(saved.ticks, std::memory_order_relaxed);
  masterVolume = saved.masterVolume;
  paused = saved.paused;
  playing = saved.playing;
  jumpPending = saved.jumpPending;
  voices = saved.voices;
  samplesToTick = saved.samplesToTick;
  renderCarry = saved.renderCarry;
}

}  // namespace lumen
