#include "tools/builders/demo_music.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <string_view>

#include "audio/music_driver.h"
#include "tools/builders/module_builder.h"

namespace lumen::test {

namespace {

constexpr double pi = 3.14159265358979323846;

enum Instrument : std::uint8_t { lead = 1, bass = 2, kick = 3, snare = 4, hat = 5, pad = 6 };
enum Channel { melodyChannel = 1, drumChannel = 2, bassChannel = 3, chordChannel = 4 };

constexpr int rowsPerChord = 16;
constexpr int rest = 100;  // a melody step that silences the lead

enum class Wave { square, saw, triangle, pulse };

struct Step {
  int row;     // 0-31: a motif spans two chords
  int degree;  // scale steps above the chord's root, or `rest`
};

using Motif = std::vector<Step>;

// Chord-relative motifs: strong rows land on the chord's own notes (0, 2, 4, 7).
const Motif rising{{0, 0}, {4, 2}, {6, 3}, {8, 4}, {12, 2}, {16, 4}, {20, 2}, {22, 1}, {24, 0}, {28, rest}};
const Motif falling{{0, 7}, {2, 6}, {4, 4}, {8, 2}, {10, 4}, {12, 7}, {16, 4}, {18, 3}, {20, 2}, {24, 0}, {26, 1}, {28, 2}};
const Motif leaping{{0, 0}, {3, 2}, {6, 4}, {8, 7}, {11, 6}, {14, 4}, {16, 2}, {19, 4}, {22, 2}, {24, 0}, {30, rest}};
const Motif calling{{0, 4}, {2, 4}, {4, 2}, {8, 4}, {10, 5}, {12, 4}, {16, 2}, {18, 2}, {20, 0}, {24, 2}, {28, rest}};

struct Tune {
  std::string_view name;
  int root;  // semitones above C
  bool minor;
  int speed;  // ticks a row
  std::array<int, 4> verse, chorus;  // chords as scale degrees
  const Motif* verseMotif;
  const Motif* chorusMotif;
  Wave leadWave;
  double bassBrightness;  // 0 a plain triangle, 1 a saw
  // One character a row of a chord: k kick, s snare, h hi-hat.
  std::string_view drums;
  // One character a row of a chord: the bass note's scale steps above the root.
  std::string_view bassLine;
};

constexpr std::string_view fill = "k.h.s.s.kss.ssss";

const std::array<Tune, 6> tunes{{
    {"lumen intro", 0, false, 6, {0, 5, 3, 4}, {3, 4, 2, 5}, &rising, &falling, Wave::saw, 0.3,
     "k.h.s.h.k.h.s.h.", "0.....0.4...4.7."},
    {"lumen menu", 7, false, 7, {0, 3, 0, 4}, {5, 3, 1, 4}, &calling, &rising, Wave::triangle, 0.1,
     "k...h...s...h...", "0.......4......."},
    {"lumen carnival", 5, false, 5, {0, 3, 4, 0}, {3, 0, 4, 4}, &leaping, &calling, Wave::square, 0.5,
     "k.h.s.h.k.h.s.hh", "0...4...0...4..."},
    {"lumen turbo jam", 9, true, 4, {0, 5, 6, 0}, {3, 4, 0, 0}, &falling, &leaping, Wave::saw, 0.9,
     "k.hks.h.k.hks.hh", "0.0.0.0.0.0.4.7."},
    {"lumen quiz night", 2, false, 6, {0, 4, 5, 3}, {1, 4, 0, 0}, &calling, &leaping, Wave::pulse, 0.4,
     "k..h.sh.k..h.s.h", "0..0..4.0..7..4."},
    {"lumen graveyard", 4, true, 8, {0, 5, 3, 4}, {0, 3, 5, 4}, &falling, &rising, Wave::triangle, 0.2,
     "k.....h.s.....h.", "0...........4..."},
}};

constexpr std::array<int, 7> majorScale{0, 2, 4, 5, 7, 9, 11};
constexpr std::array<int, 7> minorScale{0, 2, 3, 5, 7, 8, 10};

// Semitones of a scale step above the key's root (steps may pass the octave).
int semitones(const Tune& tune, int step) {
  const auto& scale = tune.minor ? minorScale : majorScale;
  const int octave = step >= 0 ? step / 7 : -((6 - step) / 7);
  return 12 * octave + scale[static_cast<std::size_t>(step - 7 * octave)];
}

// Note numbers 1-36 are C-1 to B-3; a note is kept at or below `highest`.
int noteAt(const Tune& tune, int firstNote, int step, int highest) {
  int note = firstNote + tune.root + semitones(tune, step);
  while (note > highest) note -= 12;
  return note;
}

std::int8_t clampSample(double value) { return static_cast<std::int8_t>(std::lround(std::clamp(value, -127.0, 127.0))); }

// One cycle of a waveform at phase 0-1, -1 to 1.
double wave(Wave shape, double phase) {
  switch (shape) {
    case Wave::square: return phase < 0.5 ? 1.0 : -1.0;
    case Wave::pulse: return phase < 0.25 ? 1.0 : -0.6;
    case Wave::saw: return 1.0 - 2.0 * phase;
    case Wave::triangle: return phase < 0.5 ? 4.0 * phase - 1.0 : 3.0 - 4.0 * phase;
  }
  return 0;
}

// A plucked lead: 32 cycles of 32 bytes fading from full to half, the last
// cycle looped as the sustain.
ModuleSample leadSample(Wave shape) {
  ModuleSample s;
  constexpr int cycle = 32, cycles = 32;
  for (int i = 0; i < cycle * cycles; ++i) {
    const double fade = 0.5 + 0.5 * std::exp(-3.0 * i / (cycle * cycles));
    s.data.push_back(clampSample(110.0 * fade * wave(shape, (i % cycle) / double(cycle))));
  }
  s.volume = 40;
  s.loopStart = (cycle * (cycles - 1)) / 2;
  s.loopLength = cycle / 2;
  return s;
}

// A 64-byte bass cycle between a triangle and a saw, looped whole.
ModuleSample bassSample(double brightness) {
  ModuleSample s;
  for (int i = 0; i < 64; ++i) {
    const double phase = i / 64.0;
    s.data.push_back(clampSample(
        110.0 * ((1 - brightness) * wave(Wave::triangle, phase) + brightness * wave(Wave::saw, phase))));
  }
  s.volume = 52;
  s.loopStart = 0;
  s.loopLength = 32;
  return s;
}

// A soft square cycle for the chords.
ModuleSample padSample() {
  ModuleSample s;
  for (int i = 0; i < 32; ++i) s.data.push_back(clampSample(70.0 * wave(Wave::square, i / 32.0)));
  s.volume = 16;
  s.loopStart = 0;
  s.loopLength = 16;
  return s;
}

// Drums are played at C-2, where a sample byte lasts 1/8287 s.
constexpr double drumRate = 3546895.0 / 428.0;

// A sine falling from 160 Hz to 45 Hz, dying away.
ModuleSample kickSample() {
  ModuleSample s;
  double phase = 0;
  for (int i = 0; i < 2400; ++i) {
    const double t = i / drumRate;
    phase += 2 * pi * (45.0 + 115.0 * std::exp(-t * 30.0)) / drumRate;
    s.data.push_back(clampSample(125.0 * std::exp(-t * 9.0) * std::sin(phase)));
  }
  s.volume = 64;
  return s;
}

// Noise from a fixed seed, so that the samples are the same every time.
class Noise {
 public:
  double next() {
    state ^= state << 13;
    state ^= state >> 17;
    state ^= state << 5;
    return (state & 0xFFFF) / 32767.5 - 1.0;
  }

 private:
  std::uint32_t state = 0x2545F491;
};

// Noise over a short 180 Hz knock.
ModuleSample snareSample() {
  ModuleSample s;
  Noise noise;
  for (int i = 0; i < 2000; ++i) {
    const double t = i / drumRate;
    const double body = std::sin(2 * pi * 180.0 * t) * std::exp(-t * 40.0);
    s.data.push_back(clampSample(110.0 * (0.7 * noise.next() * std::exp(-t * 14.0) + 0.5 * body)));
  }
  s.volume = 44;
  return s;
}

// Bright noise (each value minus the last), very short.
ModuleSample hatSample() {
  ModuleSample s;
  Noise noise;
  double last = 0;
  for (int i = 0; i < 600; ++i) {
    const double value = noise.next();
    s.data.push_back(clampSample(60.0 * (value - last) * std::exp(-i / 120.0)));
    last = value;
  }
  s.volume = 22;
  return s;
}

constexpr int drumNote = 13;  // C-2
constexpr int hatNote = 25;   // C-3

void writeChord(ModuleBuilder& module, const Tune& tune, int pattern, int chord, int degree, bool lastFill) {
  const int first = chord * rowsPerChord;
  // The chord: its root struck once, then arpeggiated through third and fifth.
  const int third = semitones(tune, degree + 2) - semitones(tune, degree);
  const int fifth = semitones(tune, degree + 4) - semitones(tune, degree);
  const auto arpeggio = static_cast<std::uint8_t>((fifth << 4) | third);
  module.cell(pattern, first, chordChannel, periodOfNote(noteAt(tune, 13, degree, 29)), pad, 0, arpeggio);
  for (int row = first + 1; row < first + rowsPerChord; ++row) module.cell(pattern, row, chordChannel, 0, 0, 0, arpeggio);

  for (int k = 0; k < rowsPerChord; ++k) {
    const char bassStep = tune.bassLine[static_cast<std::size_t>(k)];
    if (bassStep != '.') {
      module.cell(pattern, first + k, bassChannel, periodOfNote(noteAt(tune, 1, degree + (bassStep - '0'), 24)), bass);
    }
    const char drum = (lastFill ? fill : tune.drums)[static_cast<std::size_t>(k)];
    // The first row of a pattern also sets the speed.
    const bool speedRow = first + k == 0;
    const std::uint8_t effect = speedRow ? 0x0F : 0;
    const auto parameter = static_cast<std::uint8_t>(speedRow ? tune.speed : 0);
    if (drum == 'k') module.cell(pattern, first + k, drumChannel, periodOfNote(drumNote), kick, effect, parameter);
    if (drum == 's') module.cell(pattern, first + k, drumChannel, periodOfNote(drumNote), snare, effect, parameter);
    if (drum == 'h') module.cell(pattern, first + k, drumChannel, periodOfNote(hatNote), hat, effect, parameter);
  }
}

void writeMelody(ModuleBuilder& module, const Tune& tune, int pattern, const std::array<int, 4>& chords,
                 const Motif& motif) {
  for (int half = 0; half < 2; ++half) {
    for (const Step& step : motif) {
      const int row = 32 * half + step.row;
      const int chordDegree = chords[static_cast<std::size_t>(row / rowsPerChord)];
      if (step.degree == rest) {
        module.cell(pattern, row, melodyChannel, 0, 0, 0x0C, 0);
      } else {
        module.cell(pattern, row, melodyChannel, periodOfNote(noteAt(tune, 13, chordDegree + step.degree, 36)), lead);
      }
    }
  }
}

// Pattern 0 the verse, 1 the chorus, 2 the verse again with the chorus's
// melody and a drum fill; played verse, chorus, verse, variation.
void writePattern(ModuleBuilder& module, const Tune& tune, int pattern) {
  const auto& chords = pattern == 1 ? tune.chorus : tune.verse;
  for (int chord = 0; chord < 4; ++chord) {
    writeChord(module, tune, pattern, chord, chords[static_cast<std::size_t>(chord)], pattern == 2 && chord == 3);
  }
  writeMelody(module, tune, pattern, chords, pattern == 0 ? *tune.verseMotif : *tune.chorusMotif);
}

}  // namespace

std::vector<std::uint8_t> demoModule(DemoTune which) {
  const Tune& tune = tunes[static_cast<std::size_t>(which)];
  ModuleBuilder module;
  module.name(tune.name)
      .sample(lead, leadSample(tune.leadWave))
      .sample(bass, bassSample(tune.bassBrightness))
      .sample(kick, kickSample())
      .sample(snare, snareSample())
      .sample(hat, hatSample())
      .sample(pad, padSample())
      .order({0, 1, 0, 2}, 0);
  for (int pattern = 0; pattern < 3; ++pattern) writePattern(module, tune, pattern);
  return module.build();
}

}  // namespace lumen::test
