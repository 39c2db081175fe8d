// The module player on modules written byte by byte: loading, the clock and
// the song's timeline, each effect as heard, and the sound-effect calls.
#include "audio/music_driver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tools/builders/module_builder.h"

namespace lumen {
namespace {

using test::ModuleBuilder;
using test::ModuleSample;

constexpr int rate = 48000;
constexpr int tickFrames = rate / 50;
// A voice at volume 64 and full master level adds sample ÷ 512 to its side.
constexpr float fullGain = 1.0f / 512.0f;

std::unique_ptr<MusicDriver> playing(const std::vector<std::uint8_t>& module, int sampleRate = rate) {
  auto driver = std::make_unique<MusicDriver>(sampleRate);
  EXPECT_TRUE(driver->load(module.data(), module.size()));
  driver->start();
  return driver;
}

std::vector<float> renderFrames(MusicDriver& driver, int frames) {
  std::vector<float> out(static_cast<std::size_t>(frames) * 2, 1.0f);
  driver.render(out.data(), frames);
  return out;
}

// One side (0 left, 1 right) of stereo frames, scaled to sample units.
std::vector<int> sideSamples(const std::vector<float>& frames, int side) {
  std::vector<int> values;
  for (std::size_t i = static_cast<std::size_t>(side); i < frames.size(); i += 2) {
    values.push_back(static_cast<int>(std::lround(frames[i] / fullGain)));
  }
  return values;
}

// The period heard in each tick, from the ramp sample's position: the bytes
// it advanced in the tick's 960 frames, at 3546895 ÷ period bytes a second.
std::vector<double> periodsPerTick(const std::vector<float>& frames) {
  const std::vector<int> left = sideSamples(frames, 0);
  std::vector<double> periods;
  for (std::size_t start = 0; start + tickFrames < left.size(); start += tickFrames) {
    int advance = 0;
    for (std::size_t i = start; i < start + tickFrames; ++i) advance += (left[i + 1] - left[i] + 256) % 256;
    periods.push_back(advance == 0 ? 0.0 : 3546895.0 / (advance * 50.0));
  }
  return periods;
}

void expectPeriods(const std::vector<double>& heard, const std::vector<double>& expected) {
  ASSERT_GE(heard.size(), expected.size());
  for (std::size_t i = 0; i < expected.size(); ++i) {
    // One byte of the tick's advance is the measure's resolution (under 1%).
    EXPECT_NEAR(heard[i], expected[i], expected[i] * 0.012) << "tick " << i;
  }
}

// The row due next after each of `ticks` ticks.
std::vector<MusicDriver::PlayPoint> pointsPerTick(MusicDriver& driver, int ticks) {
  std::vector<MusicDriver::PlayPoint> points;
  for (int i = 0; i < ticks; ++i) {
    renderFrames(driver, tickFrames);
    points.push_back(driver.playPoint());
  }
  return points;
}

ModuleSample constantSample(std::int8_t value, std::size_t bytes = 512) {
  ModuleSample s;
  s.data.assign(bytes, value);
  s.loopStart = 0;
  s.loopLength = static_cast<std::uint16_t>(bytes / 2);
  return s;
}

// --- loading ---

TEST(MusicDriverLoad, RefusesShortModulesAndMissingPatterns) {
  const auto module = ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, test::periodC2, 1).build();
  const std::size_t header = 1084 + 1024;
  struct Case {
    std::size_t size;
    bool loads;
  } cases[] = {{0, false}, {1083, false}, {header - 1, false}, {header, true}, {header + 100, true}};
  for (const auto& c : cases) {
    MusicDriver driver(rate);
    std::vector<std::uint8_t> bytes(module.begin(), module.begin() + static_cast<std::ptrdiff_t>(c.size));
    EXPECT_EQ(driver.load(bytes.data(), bytes.size()), c.loads) << c.size << " bytes";
  }
}

TEST(MusicDriverLoad, InstrumentCountFollowsTheSumOfTheTagWords) {
  // K.M. has the same two words as M.K. in the other order, so the same sum.
  struct Case {
    const char* tag;
    bool sounds;
  } cases[] = {{"M.K.", true}, {"FLT4", true}, {"K.M.", true}, {"M!K!", false}};
  for (const auto& c : cases) {
    char tag[5] = {};
    std::copy_n(c.tag, 4, tag);
    const auto module = ModuleBuilder().sample(1, constantSample(64)).cell(0, 0, 1, test::periodC2, 1).tag(tag).build();
    // Read as a 15-instrument module, the header's instrument records become
    // the order and patterns: it is refused or finds no note of instrument 1.
    MusicDriver driver(rate);
    const bool loaded = driver.load(module.data(), module.size());
    driver.start();
    const auto left = sideSamples(renderFrames(driver, 100), 0);
    EXPECT_EQ(loaded && left[50] == 64, c.sounds) << c.tag;
  }
}

TEST(MusicDriverLoad, LoopsAreBytesWith15InstrumentsAndWordsWith31) {
  // Bytes 0–199 are 10, 200–299 are 50, 300–399 are 90; the loop is bytes 200 to 300.
  ModuleSample s;
  s.data.assign(400, 90);
  std::fill_n(s.data.begin(), 200, 10);
  std::fill_n(s.data.begin() + 200, 100, 50);
  for (int count : {15, 31}) {
    s.loopStart = count == 15 ? 200 : 100;
    s.loopLength = count == 15 ? 100 : 50;
    const auto module = ModuleBuilder(count).sample(1, s).cell(0, 0, 1, test::periodC3, 1).build();
    if (count == 15) {
      EXPECT_EQ(module.size(), 600u + 1024 + 400);
    }
    auto driver = playing(module);
    const auto left = sideSamples(renderFrames(*driver, rate / 10), 0);
    EXPECT_EQ(left.front(), 10) << count;
    EXPECT_EQ(std::count(left.begin(), left.end(), 90), 0) << count;
    EXPECT_EQ(left.back(), 50) << count;
  }
}

TEST(MusicDriverLoad, MissingSampleBytesAreSilenceAndWildLoopsStayInsideTheSample) {
  ModuleSample wild = constantSample(40, 64);
  wild.loopStart = 20;       // bytes 40…
  wild.loopLength = 0xFFF0;  // …wrapping past 64 KB
  ModuleSample cut = constantSample(70, 1000);
  const auto module = ModuleBuilder()
                          .sample(1, wild)
                          .sample(2, cut)
                          .cell(0, 0, 1, test::periodC3, 1)
                          .cell(0, 0, 3, test::periodC3, 2)
                          .build();
  // Keep only half of the second sample's bytes.
  const std::vector<std::uint8_t> bytes(module.begin(), module.end() - 500);
  MusicDriver driver(rate);
  ASSERT_TRUE(driver.load(bytes.data(), bytes.size()));
  driver.start();
  const auto frames = renderFrames(driver, rate / 5);
  const auto left = sideSamples(frames, 0);
  const auto right = sideSamples(frames, 1);
  EXPECT_TRUE(std::all_of(left.begin(), left.end(), [](int v) { return v == 40 || v == 0; }));
  EXPECT_EQ(right.front(), 70);
  EXPECT_EQ(right[rate / 10], 0);  // past byte 500 of the second sample
}

TEST(MusicDriverLoad, ASampleOver64KBIsCutWithoutMovingTheSamplesAfterIt) {
  ModuleSample huge = constantSample(11, 65538);
  huge.loopLength = 1;
  const auto module = ModuleBuilder()
                          .sample(1, huge)
                          .sample(2, constantSample(22))
                          .cell(0, 0, 1, test::periodC3, 1)
                          .cell(0, 0, 3, test::periodC3, 2)
                          .build();
  auto driver = playing(module);
  const auto frames = renderFrames(*driver, 100);
  EXPECT_EQ(sideSamples(frames, 0)[50], 11);
  EXPECT_EQ(sideSamples(frames, 1)[50], 22);
}

TEST(MusicDriverLoad, CellsWithPeriodsOutsideTheTableAreDroppedWhole) {
  // 427 is no note of the table: its speed command goes with it.
  for (std::uint16_t period : {std::uint16_t{427}, test::periodC2}) {
    const auto module = ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, period, 1, 0xF, 1).build();
    auto driver = playing(module);
    const auto points = pointsPerTick(*driver, 2);
    EXPECT_EQ(points[1].row, period == 427 ? 1 : 2) << period;
  }
}

// --- the clock and the timeline ---

// A song whose every position lasts one tick (F01 and D00 in row 0).
std::vector<std::uint8_t> oneTickPositions(std::size_t positions, std::uint8_t restart) {
  return ModuleBuilder().order(std::vector<std::uint8_t>(positions, 0), restart).cell(0, 0, 1, 0, 0, 0xF, 1).cell(0, 0, 2, 0, 0, 0xD, 0).build();
}

TEST(MusicDriverTimeline, TheSongGoesBackToItsRestartPosition) {
  struct Case {
    std::uint8_t restartByte;
    std::uint16_t restartsAt;
  } cases[] = {{127, 0}, {0x85, 5}, {25, 0}, {19, 19}};
  for (const auto& c : cases) {
    auto driver = playing(oneTickPositions(20, c.restartByte));
    const auto points = pointsPerTick(*driver, 20);
    EXPECT_EQ(points[18].position, 19);
    EXPECT_EQ(points[19].position, c.restartsAt) << int{c.restartByte};
  }
}

TEST(MusicDriverTimeline, BreaksAndJumpsLandOnTheirRows) {
  struct Case {
    const char* name;
    std::uint8_t effect1, parameter1, effect2, parameter2;
    std::uint16_t position;
    std::uint8_t row;
  } cases[] = {
      {"D10 is row 16", 0xD, 0x10, 0, 0, 1, 16},
      {"D40 is row 0", 0xD, 0x40, 0, 0, 1, 0},
      {"DFF breaks nothing", 0xD, 0xFF, 0, 0, 0, 1},
      {"B02", 0xB, 2, 0, 0, 2, 0},
      {"B02 then D05", 0xB, 2, 0xD, 5, 2, 5},
      {"D05 then B02 keeps the break", 0xD, 5, 0xB, 2, 1, 5},
      {"B past the song goes to the restart", 0xB, 9, 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    const auto module = ModuleBuilder()
                            .order({0, 1, 2}, 0)
                            .cell(0, 0, 4, 0, 0, 0xF, 1)
                            .cell(0, 0, 1, 0, 0, c.effect1, c.parameter1)
                            .cell(0, 0, 2, 0, 0, c.effect2, c.parameter2)
                            .cell(2, 0, 4, 0, 0, 0xF, 1)
                            .build();
    auto driver = playing(module);
    const auto point = pointsPerTick(*driver, 1)[0];
    EXPECT_EQ(point.position, c.position) << c.name;
    EXPECT_EQ(point.row, c.row) << c.name;
  }
}

TEST(MusicDriverTimeline, SpeedIsTicksPerRowAndF00IsTheSlowest) {
  struct Case {
    std::uint8_t parameter;
    int ticksPerRow;
  } cases[] = {{0x00, 256}, {0x01, 1}, {0x20, 32}, {0x7D, 125}};
  for (const auto& c : cases) {
    const auto module = ModuleBuilder().cell(0, 0, 1, 0, 0, 0xF, c.parameter).build();
    auto driver = playing(module);
    const auto points = pointsPerTick(*driver, 300);
    int ticks = 1;
    while (points[static_cast<std::size_t>(ticks)].row == 1) ++ticks;
    EXPECT_EQ(ticks, c.ticksPerRow) << int{c.parameter};
  }
}

TEST(MusicDriverTimeline, SetPositionPlaysTheDueRowOnceThenTheNewPosition) {
  const auto module = ModuleBuilder().order({0, 1, 2, 3}).cell(3, 0, 1, 0, 0, 0xF, 1).build();
  auto driver = playing(module);
  pointsPerTick(*driver, 9);  // row 0 played, half of row 1 played, row 2 due
  EXPECT_EQ(driver->playPoint().row, 2);
  EXPECT_EQ(driver->setPosition(3), 0);
  const auto points = pointsPerTick(*driver, 7);
  EXPECT_EQ(points[0].position, 3);  // row 2 of position 0 played at once…
  EXPECT_EQ(points[0].row, 0);       // …and row 0 of position 3 is due after a row's 6 ticks
  EXPECT_EQ(points[5].row, 0);
  EXPECT_EQ(points[6].row, 1);
}

TEST(MusicDriverTimeline, FiftyTicksASecondAtAnyRateWhilePlayingOnly) {
  const auto module = ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, test::periodC2, 1, 0xF, 1).build();
  for (int sampleRate : {48000, 44100, 22050, 11025, 8000}) {
    MusicDriver driver(sampleRate);
    renderFrames(driver, sampleRate);  // unloaded
    EXPECT_EQ(driver.tickCount(), 0u);
    ASSERT_TRUE(driver.load(module.data(), module.size()));
    renderFrames(driver, sampleRate);  // loaded, not started
    EXPECT_EQ(driver.tickCount(), 0u);
    driver.start();
    // In uneven pieces, as a device asks for them.
    for (int done = 0; done < sampleRate;) {
      const int piece = std::min(sampleRate - done, 1 + done % 977);
      renderFrames(driver, piece);
      done += piece;
    }
    EXPECT_EQ(driver.tickCount(), 50u) << sampleRate;
    ASSERT_TRUE(driver.load(module.data(), module.size()));
    EXPECT_EQ(driver.tickCount(), 50u);
    driver.stop();
    renderFrames(driver, sampleRate);
    EXPECT_EQ(driver.tickCount(), 50u);
    driver.start();
    driver.renderFor(0.5);
    EXPECT_EQ(driver.tickCount(), 75u) << sampleRate;
  }
}

TEST(MusicDriverTimeline, RenderForKeepsTheFractionOfAFrame) {
  const auto module = ModuleBuilder().build();
  MusicDriver driver(44100);
  ASSERT_TRUE(driver.load(module.data(), module.size()));
  driver.start();
  // 735 frames a 1/60 s step; 100 steps are 73500 frames, 83 1/3 ticks.
  for (int i = 0; i < 100; ++i) driver.renderFor(1.0 / 60);
  EXPECT_EQ(driver.tickCount(), 84u);
}

TEST(MusicDriverTimeline, RenderForLeavesTheVoicesWhereHearingWouldHave) {
  // A looping ramp on two channels at odd pitches (one sliding), a short
  // sample that ends, a note struck later: after any stretch passed over in
  // silence, what follows sounds as it does after the stretch was heard.
  ModuleSample shortOne = test::rampSample();
  shortOne.data.resize(100);
  shortOne.loopLength = 0;
  const auto module = ModuleBuilder()
                          .sample(1, test::rampSample())
                          .sample(2, shortOne)
                          .cell(0, 0, 1, test::periodC2, 1)
                          .cell(0, 0, 3, test::periodE2 + 3, 1, 0x2, 3)
                          .cell(0, 0, 4, test::periodG2, 2)
                          .cell(0, 5, 2, test::periodD2, 2)
                          .build();
  // At 32768 frames a second, frames ÷ rate is exact in a double.
  constexpr int exactRate = 32768;
  for (const int frames : {1, 700, 4321, 30000}) {
    auto heard = playing(module, exactRate);
    auto passed = playing(module, exactRate);
    renderFrames(*heard, frames);
    passed->renderFor(frames / double{exactRate});
    EXPECT_EQ(heard->tickCount(), passed->tickCount()) << frames;
    EXPECT_EQ(renderFrames(*heard, 3000), renderFrames(*passed, 3000)) << frames;
  }
}

TEST(MusicDriverTimeline, ShortLoopsPassedOverInSilenceMatchWhatWasHeard) {
  // Loops of 4, 6 and 256 bytes at high and low pitches, one sliding up:
  // at the lowest rate a voice steps further than its loop in a frame, at
  // the highest it wraps hundreds of times in a stretch.
  const auto looped = [](std::uint16_t loopStartWords, std::uint16_t loopWords) {
    ModuleSample sample;
    for (int k = 0; k < 200; ++k) sample.data.push_back(static_cast<std::int8_t>((k * 37) % 251 - 125));
    sample.loopStart = loopStartWords;
    sample.loopLength = loopWords;
    return sample;
  };
  const auto module = ModuleBuilder()
                          .sample(1, looped(50, 2))
                          .sample(2, looped(97, 3))
                          .sample(3, test::rampSample())
                          .cell(0, 0, 1, 113, 1, 0x1, 2)
                          .cell(0, 0, 2, 170, 2)
                          .cell(0, 0, 3, 856, 3)
                          .cell(0, 3, 4, 120, 1)
                          .build();
  for (const int exactRate : {4096, 32768, 65536}) {
    for (const int frames : {1, 333, 4321, 30000}) {
      auto heard = playing(module, exactRate);
      auto passed = playing(module, exactRate);
      renderFrames(*heard, frames);
      passed->renderFor(frames / static_cast<double>(exactRate));
      EXPECT_EQ(heard->tickCount(), passed->tickCount()) << exactRate << " " << frames;
      EXPECT_EQ(renderFrames(*heard, 3000), renderFrames(*passed, 3000)) << exactRate << " " << frames;
    }
  }
}

// --- effects, as heard ---

std::vector<double> periodsOf(std::uint8_t effect, std::uint8_t parameter, std::uint16_t period = test::periodC2) {
  const auto module = ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, period, 1, effect, parameter).build();
  auto driver = playing(module);
  return periodsPerTick(renderFrames(*driver, tickFrames * 13));
}

TEST(MusicDriverEffects, ArpeggioPlaysBaseThenLowNibbleThenHighNibble) {
  // 047 on C-2: C-2, G-2 (+7), E-2 (+4), and round again.
  expectPeriods(periodsOf(0x0, 0x47), {428, 285, 339, 428, 285, 339});
}

TEST(MusicDriverEffects, PortamentoSlidesByItsParameterEachTickUpToTheTableEnds) {
  expectPeriods(periodsOf(0x1, 0x10), {428, 412, 396, 380, 364, 348});
  expectPeriods(periodsOf(0x2, 0x20), {428, 460, 492, 524, 556, 588});
  expectPeriods(periodsOf(0x1, 0xFF, test::periodC3), {214, 113, 113});
  expectPeriods(periodsOf(0x2, 0xFF, 808), {808, 856, 856});
}

TEST(MusicDriverEffects, VibratoSwingsThePitchAndTheNextRowRestoresIt) {
  // 48F: speed 8 (32 a tick through a table of 128 steps), depth 15.
  const auto module = ModuleBuilder()
                          .sample(1, test::rampSample())
                          .cell(0, 0, 1, test::periodC2, 1, 0x4, 0x8F)
                          .build();
  auto driver = playing(module);
  expectPeriods(periodsPerTick(renderFrames(*driver, tickFrames * 8)), {428, 449, 457, 449, 428, 407, 428});
}

TEST(MusicDriverEffects, TonePortamentoGlidesWithoutStrikingTheNote) {
  const auto module = ModuleBuilder()
                          .sample(1, test::rampSample())
                          .cell(0, 0, 1, test::periodC2, 1)
                          .cell(0, 1, 1, test::periodC3, 1, 0x3, 0x40)
                          .build();
  auto driver = playing(module);
  const auto frames = renderFrames(*driver, tickFrames * 13);
  const auto periods = periodsPerTick(frames);
  expectPeriods(std::vector<double>(periods.begin() + 6, periods.end()), {428, 364, 300, 236, 214, 214});
  const auto left = sideSamples(frames, 0);
  // The ramp's position runs on through the new row instead of starting over.
  EXPECT_NE(left[tickFrames * 6], -128);
}

TEST(MusicDriverEffects, NotesAndVolumes) {
  struct Case {
    const char* name;
    std::uint8_t effect, parameter;
    int heard;  // the sample value 64 at the resulting volume
  } cases[] = {
      {"no effect", 0x0, 0, 64},
      {"C20 is half volume", 0xC, 0x20, 32},
      {"C7F is full volume", 0xC, 0x7F, 64},
      {"7xy strikes the note", 0x7, 0x44, 64},
      {"5xy does not strike it", 0x5, 0x44, 0},
      {"8xx does nothing", 0x8, 0x80, 64},
      {"E1x does nothing", 0xE, 0x1F, 64},
  };
  for (const auto& c : cases) {
    const auto module = ModuleBuilder().sample(1, constantSample(64)).cell(0, 0, 1, test::periodC2, 1, c.effect, c.parameter).build();
    auto driver = playing(module);
    EXPECT_EQ(sideSamples(renderFrames(*driver, 10), 0)[5], c.heard) << c.name;
  }
}

TEST(MusicDriverEffects, VolumeSlidesEachTickWithinTheRange) {
  for (std::uint8_t parameter : {std::uint8_t{0x0A}, std::uint8_t{0x30}}) {
    const auto module = ModuleBuilder()
                            .sample(1, constantSample(64))
                            .cell(0, 0, 1, test::periodC2, 1, 0xC, 0x28)
                            .cell(0, 1, 1, 0, 0, 0xA, parameter)
                            .build();
    auto driver = playing(module);
    const auto left = sideSamples(renderFrames(*driver, tickFrames * 12), 0);
    std::vector<int> volumes;
    for (int tick = 6; tick < 12; ++tick) volumes.push_back(left[static_cast<std::size_t>(tick * tickFrames + 1)]);
    const std::vector<int> expected = parameter == 0x0A ? std::vector<int>{40, 30, 20, 10, 0, 0}
                                                        : std::vector<int>{40, 43, 46, 49, 52, 55};
    EXPECT_EQ(volumes, expected) << int{parameter};
  }
}

TEST(MusicDriverEffects, RetriggerStartsTheSampleOverEveryIntervalOfTicks) {
  const auto module = ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, test::periodC3, 1, 0xE, 0x93).build();
  auto driver = playing(module);
  const auto left = sideSamples(renderFrames(*driver, tickFrames * 6), 0);
  EXPECT_EQ(left[tickFrames * 3], -128);
  EXPECT_NE(left[tickFrames * 2], -128);
  EXPECT_NE(left[tickFrames * 4], -128);
}

TEST(MusicDriverEffects, SampleOffsetStartsAtOnceOnlyWithAnInstrument) {
  // Four blocks of 256 bytes holding 0, 30, 60 and 90.
  ModuleSample blocks;
  for (int k = 0; k < 1024; ++k) blocks.data.push_back(static_cast<std::int8_t>(k / 256 * 30));
  const auto module = ModuleBuilder()
                          .sample(1, blocks)
                          .cell(0, 0, 1, test::periodC2, 1, 0x9, 0x02)
                          .cell(0, 1, 1, test::periodC2, 0, 0x9, 0x03)
                          .cell(0, 2, 1, test::periodC2, 0)
                          .build();
  auto driver = playing(module);
  const auto left = sideSamples(renderFrames(*driver, tickFrames * 13), 0);
  EXPECT_EQ(left[0], 60);               // offset 512 with the instrument
  EXPECT_EQ(left[tickFrames * 6], 60);  // the note starts from the old offset
  EXPECT_EQ(left[tickFrames * 12], 90);  // the next note from the new one
}

// --- the calls of the game ---

TEST(MusicDriverCalls, PlayNoteUsesTheInstrumentsVolumeOrTheOneGiven) {
  const auto module = ModuleBuilder().sample(3, constantSample(64)).build();
  struct Case {
    std::uint8_t volume, channel;
    int left, right;
  } cases[] = {{0, 1, 64, 0}, {32, 2, 32, 0}, {0, 3, 0, 64}, {90, 4, 0, 64}, {0, 5, 0, 0}, {0, 0, 0, 0}};
  for (const auto& c : cases) {
    auto driver = playing(module);
    driver->playNote(3, 13, c.volume, c.channel);
    const auto frames = renderFrames(*driver, 10);
    EXPECT_EQ(sideSamples(frames, 0)[5], c.left) << int{c.channel};
    EXPECT_EQ(sideSamples(frames, 1)[5], c.right) << int{c.channel};
  }
  MusicDriver unloaded(rate);
  unloaded.playNote(3, 13, 0, 1);
  unloaded.start();
  EXPECT_EQ(sideSamples(renderFrames(unloaded, 10), 0)[5], 0);
}

TEST(MusicDriverCalls, MasterVolumeScalesTheMix) {
  const auto module = ModuleBuilder().sample(1, constantSample(127)).cell(0, 0, 1, test::periodC2, 1).build();
  struct Case {
    std::uint16_t level;
    float heard;
  } cases[] = {{256, 127 * fullGain}, {255, 127 * fullGain}, {128, 127 * fullGain * 128 / 255}, {0, 0}};
  for (const auto& c : cases) {
    auto driver = playing(module);
    driver->setVolume(c.level);
    EXPECT_FLOAT_EQ(renderFrames(*driver, 4)[2], c.heard) << c.level;
  }
}

TEST(MusicDriverCalls, FourFullScaleVoicesStayWithinFullScale) {
  const auto module = ModuleBuilder()
                          .sample(1, constantSample(-128))
                          .cell(0, 0, 1, test::periodC2, 1)
                          .cell(0, 0, 2, test::periodC2, 1)
                          .cell(0, 0, 3, test::periodC2, 1)
                          .cell(0, 0, 4, test::periodC2, 1)
                          .build();
  auto driver = playing(module);
  const auto frames = renderFrames(*driver, 4);
  EXPECT_FLOAT_EQ(frames[0], -0.5f);
  EXPECT_FLOAT_EQ(frames[1], -0.5f);
}

TEST(MusicDriverCalls, StopSilencesUnlessItPauses) {
  const auto module = ModuleBuilder().sample(1, test::rampSample()).cell(0, 0, 1, test::periodC2, 1).build();
  for (bool pause : {false, true}) {
    auto driver = playing(module);
    driver->setPauseOnStop(pause);
    const int last = sideSamples(renderFrames(*driver, 1000), 0).back();
    driver->stop();
    EXPECT_EQ(sideSamples(renderFrames(*driver, 100), 0)[50], 0);
    driver->start();
    const int next = sideSamples(renderFrames(*driver, 1), 0)[0];
    // A paused voice goes on from where it was; a silenced one stays silent.
    if (pause) {
      EXPECT_LE((next - last + 256) % 256, 1);
    } else {
      EXPECT_EQ(next, 0);
    }
  }
  MusicDriver silent(rate);
  EXPECT_FALSE(silent.start());
  EXPECT_EQ(silent.capabilities(), 7);
  EXPECT_EQ(SoundDriver().capabilities(), 10);
}

// Answers as a table's music would: a waiting jump, and a count of the
// positions it was asked about.
class RecordingConductor : public Conductor {
 public:
  int jump = -1;
  std::vector<int> asked;
  int takeJump() override { return std::exchange(jump, -1); }
  int nextPosition(int position) override {
    asked.push_back(position);
    return position;
  }
  int positionJump(int target) override {
    asked.push_back(1000 + target);
    return 3;
  }
};

TEST(MusicDriverCalls, TheConductorSteersJumpsAndIsAskedAtPatternEnds) {
  const auto module = ModuleBuilder()
                          .order({0, 1, 2, 3})
                          .cell(0, 0, 1, 0, 0, 0xF, 1)
                          .cell(0, 0, 2, 0, 0, 0xD, 0)
                          .cell(2, 0, 1, 0, 0, 0xF, 1)
                          .cell(2, 0, 2, 0, 0, 0xB, 1)
                          .build();
  RecordingConductor conductor;
  auto driver = playing(module);
  driver->setConductor(&conductor);
  conductor.jump = 2;
  const auto points = pointsPerTick(*driver, 2);
  // The jump to 2 is taken before the first tick; B01 there is turned into 3.
  EXPECT_EQ(points[0].position, 3);
  EXPECT_EQ(conductor.asked, (std::vector<int>{1001}));
  driver->setConductor(nullptr);
}

}  // namespace
}  // namespace lumen
