// The audio output: whole frames per request, silence without a source, a
// refused device, a source swapped while the device runs, and the device path
// end to end through SDL's disk driver.
#include "audio/audio_output.h"

#include <SDL3/SDL.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <thread>
#include <vector>

#include "tools/builders/module_builder.h"
#include "audio/music_driver.h"
#include "support/test_support.h"

namespace lumen {
namespace {

// Every device and stream here uses this rate; the disk test's byte counts use it with 8 bytes per
// stereo float frame.
constexpr int rate = 48000;

// Chooses SDL's audio driver for one test and starts the audio subsystem.
class AudioDriverScope {
 public:
  // The hint is set before the subsystem starts so that it picks that driver; started records
  // whether it came up, for the destructor and the tests' asserts.
  explicit AudioDriverScope(const char* driver) {
    SDL_SetHint(SDL_HINT_AUDIO_DRIVER, driver);
    started = SDL_InitSubSystem(SDL_INIT_AUDIO);
  }
  // The subsystem is quit only if it started, and the hint is reset so later tests get the default
  // driver.
  ~AudioDriverScope() {
    if (started) SDL_QuitSubSystem(SDL_INIT_AUDIO);
    SDL_ResetHint(SDL_HINT_AUDIO_DRIVER);
  }
  AudioDriverScope(const AudioDriverScope&) = delete;
  AudioDriverScope& operator=(const AudioDriverScope&) = delete;
  bool started = false;
};

// Takes all the stream holds; the available bytes are rounded down to whole floats.
std::vector<float> take(SDL_AudioStream* stream) {
  std::vector<float> floats(static_cast<std::size_t>(SDL_GetAudioStreamAvailable(stream)) / sizeof(float));
  SDL_GetAudioStreamData(stream, floats.data(), static_cast<int>(floats.size() * sizeof(float)));
  return floats;
}

TEST(AudioOutput, RequestsAreServedInWholeFramesAndSilenceWithoutASource) {
  const SDL_AudioSpec spec{SDL_AUDIO_F32, 2, rate};
  SDL_AudioStream* stream = SDL_CreateAudioStream(&spec, &spec);
  ASSERT_NE(stream, nullptr);
  AudioOutput output;
  std::vector<std::int32_t> counts;
  output.setSource([&](float* frames, std::int32_t count) {
    counts.push_back(count);
    std::fill_n(frames, count * 2, 0.25f);
  });
  // 7 bytes are less than one stereo float frame of 8 bytes, so the source is not called and
  // nothing reaches the stream.
  output.serveRequest(stream, 7);
  EXPECT_TRUE(counts.empty());
  EXPECT_EQ(SDL_GetAudioStreamAvailable(stream), 0);

  // 43 bytes hold 5 whole frames with 3 bytes over, so the source is asked once for 5 frames and
  // 10 floats of 0.25 come out.
  output.serveRequest(stream, 8 * 5 + 3);
  EXPECT_EQ(counts, std::vector<std::int32_t>{5});
  EXPECT_EQ(take(stream), std::vector<float>(10, 0.25f));

  // With an empty source the request is filled with silence: 24 bytes give 3 frames, 6 zero
  // floats.
  output.setSource({});
  output.serveRequest(stream, 8 * 3);
  EXPECT_EQ(take(stream), std::vector<float>(6, 0.0f));
  SDL_DestroyAudioStream(stream);
}

TEST(AudioOutput, ARefusedDeviceIsLoggedOnceAndLeavesNoStream) {
  AudioDriverScope scope("no-such-driver");
  AudioOutput output;
  testing::internal::CaptureStderr();
  // Opening on a driver that does not exist fails; the log must start with the SDL call's name and
  // be exactly one line, its newline the last character.
  EXPECT_FALSE(output.open(rate));
  const std::string log = testing::internal::GetCapturedStderr();
  EXPECT_EQ(log.find("[error] SDL_OpenAudioDeviceStream: "), 0u) << log;
  EXPECT_EQ(log.find('\n'), log.size() - 1) << log;
  EXPECT_FALSE(output.isOpen());
  output.close();
}

TEST(AudioOutput, AReplacedSourceIsNeverCalledAgain) {
  AudioDriverScope scope("dummy");
  ASSERT_TRUE(scope.started) << SDL_GetError();
  AudioOutput output;
  ASSERT_TRUE(output.open(rate));
  std::atomic<int> lateCalls{0};
  std::atomic<int> calls{0};
  // In each of 20 rounds a source is pulled by the dummy device for about 15 ms, replaced by an
  // empty one and only then marked retired, so any call after the mark counts as late.
  for (int round = 0; round < 20; ++round) {
    // Each round has its own flag shared with its lambda, so a late call from an older source is
    // still caught.
    auto retired = std::make_shared<std::atomic<bool>>(false);
    output.setSource([&, retired](float* frames, std::int32_t count) {
      if (retired->load()) ++lateCalls;
      ++calls;
      std::fill_n(frames, count * 2, 0.0f);
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(15));
    output.setSource({});
    retired->store(true);
  }
  output.close();
  EXPECT_GT(calls.load(), 0);
  EXPECT_EQ(lateCalls.load(), 0);
}

TEST(AudioOutput, TheDiskDeviceReceivesWhatAnOfflineRenderMakes) {
  test::TempDir dir;
  const auto file = dir / "device.raw";
  SDL_SetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE, file.c_str());
  SDL_SetHint(SDL_HINT_AUDIO_DISK_TIMESCALE, "0");
  const auto module = test::ModuleBuilder()
                          .sample(1, test::rampSample())
                          .cell(0, 0, 1, test::periodC2, 1, 0x0, 0x47)
                          .cell(0, 8, 3, test::periodG2, 1, 0x4, 0x8F)
                          .cell(0, 16, 2, test::periodE2, 1, 0xA, 0x02)
                          .build();
  // Two seconds of stereo frames: 96000 frames, 192000 floats.
  constexpr std::size_t frames = 2 * rate;
  {
    AudioDriverScope scope("disk");
    ASSERT_TRUE(scope.started) << SDL_GetError();
    MusicDriver live(rate);
    ASSERT_TRUE(live.load(module.data(), module.size()));
    live.start();
    AudioOutput output;
    output.setSource([&live](float* out, std::int32_t count) { live.render(out, count); });
    ASSERT_TRUE(output.open(rate));
    // The disk driver adds some silence first; wait for a second more than asked.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
    std::error_code error;
    // Waits until the file holds those frames plus one more second at 8 bytes a frame, (96000 +
    // 48000) × 8 = 1152000 bytes, or until 30 s pass.
    while (std::filesystem::file_size(file, error) < (frames + rate) * 8 && std::chrono::steady_clock::now() < deadline) {
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // The source is cleared before close and before live is destroyed at the brace, because the
    // lambda refers to live.
    output.setSource({});
    output.close();
  }
  SDL_ResetHint(SDL_HINT_AUDIO_DISK_OUTPUT_FILE);
  SDL_ResetHint(SDL_HINT_AUDIO_DISK_TIMESCALE);

  const auto bytes = test::readBytes(file);
  std::vector<float> device(bytes.size() / sizeof(float));
  std::memcpy(device.data(), bytes.data(), device.size() * sizeof(float));
  // The device's leading silence is skipped up to the first nonzero float, and the render is
  // compared from there.
  const auto start = std::find_if(device.begin(), device.end(), [](float v) { return v != 0.0f; });
  ASSERT_GE(device.end() - start, static_cast<std::ptrdiff_t>(frames * 2));
  // The first sound is the left side of a frame.
  ASSERT_EQ((start - device.begin()) % 2, 0);

  MusicDriver offline(rate);
  ASSERT_TRUE(offline.load(module.data(), module.size()));
  offline.start();
  std::vector<float> expected(frames * 2);
  offline.render(expected.data(), static_cast<std::int32_t>(frames));
  // A nonzero first float in the render means the skip above cannot start past its first frame and
  // throw the comparison out of line.
  ASSERT_NE(expected[0], 0.0f);
  EXPECT_TRUE(std::equal(expected.begin(), expected.end(), start));
}

}  // namespace
}  // namespace lumen
