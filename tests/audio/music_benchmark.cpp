// Rendering a whole real module: the player in process, the music tool as a
// program, and openmpt123 on the same module with the same plain settings
// (48000 frames a second, stereo, 16-bit, nearest sample, no ramping).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "audio/music_driver.h"
#include "support/test_support.h"

namespace {

// 111.36 s of music that ends by itself in both players.
const char* const modulePath = "usr/share/rockdodger/getzznew.mod";
constexpr std::int32_t rate = 48000;
constexpr std::int32_t songFrames = 11136 * rate / 100;

std::string module() { return lumen::test::shellQuote((lumen::test::testDataDir() / modulePath).string()); }

void playerInProcess(benchmark::State& state) {
  const auto bytes = lumen::test::readBytes(lumen::test::testDataDir() / modulePath);
  std::vector<float> frames(2 * 1024);
  for (auto _ : state) {
    lumen::MusicDriver driver(rate);
    driver.load(bytes.data(), bytes.size());
    driver.start();
    // In the device's pieces of 1024 frames.
    for (std::int32_t done = 0; done < songFrames; done += 1024) driver.render(frames.data(), 1024);
    benchmark::DoNotOptimize(frames.data());
  }
}
BENCHMARK(playerInProcess)->Unit(benchmark::kMillisecond);

// Runs a command once an iteration; it must succeed.
void runEach(benchmark::State& state, const std::string& command) {
  for (auto _ : state) {
    if (lumen::test::runCommand(command) != 0) state.SkipWithError(("failed: " + command).c_str());
  }
}

std::string musicTool(const std::string& module, const std::filesystem::path& out, const std::string& options) {
  return lumen::test::shellQuote((lumen::test::binaryDir() / "tiltmania-tool").string()) + " music " + module + " " +
         lumen::test::shellQuote(out.string()) + options + " >/dev/null";
}

// openmpt123 with the player's plain settings.
const std::string openmpt123Plain =
    "openmpt123 --batch --quiet --samplerate 48000 --channels 2 --no-float --filter 1 --ramping 0 --dither 0 "
    "--stereo 100 --ctl render.resampler.emulate_amiga=0 ";

void musicToolWholeSong(benchmark::State& state) {
  lumen::test::TempDir dir;
  runEach(state, musicTool(module(), dir / "song.wav", ""));
}
BENCHMARK(musicToolWholeSong)->Unit(benchmark::kMillisecond)->UseRealTime();

void openmpt123WholeSong(benchmark::State& state) {
  runEach(state, openmpt123Plain + "--stdout " + module() + " >/dev/null 2>&1");
}
BENCHMARK(openmpt123WholeSong)->Unit(benchmark::kMillisecond)->UseRealTime();

// Five minutes of a longer song written to a WAV file by both, the file
// written as it is made (the tool's peak memory stays the same for any length).
const char* const longModulePath = "usr/share/games/freedroid/sound/dreamfish-sanxion.mod";

std::string longModule() { return lumen::test::shellQuote((lumen::test::testDataDir() / longModulePath).string()); }

void musicToolFiveMinutesToFile(benchmark::State& state) {
  lumen::test::TempDir dir;
  runEach(state, musicTool(longModule(), dir / "song.wav", " --seconds 300"));
}
BENCHMARK(musicToolFiveMinutesToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

void openmpt123FiveMinutesToFile(benchmark::State& state) {
  lumen::test::TempDir dir;
  runEach(state, openmpt123Plain + "--end-time 300 --force -o " + lumen::test::shellQuote((dir / "song.wav").string()) +
                     " " + longModule() + " >/dev/null 2>&1");
}
BENCHMARK(openmpt123FiveMinutesToFile)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
