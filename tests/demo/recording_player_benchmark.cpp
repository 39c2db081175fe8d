// Going to frames of a ten-minute recording of the demo table as a watching
// player does: the table screen put back to the nearest snapshot and the
// frames from there played again. The snapshots are those the player takes
// as the recording plays through once (not timed).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <memory>

#include "render/recording_player.h"
#include "tables/flow.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

constexpr std::uint32_t tenMinutes = 36000;

// Games started again and again, the plunger pulled every ten seconds and
// the flippers tapped every second.
Recording tenMinuteRecording() {
  Recording recording = defaultStart(0, 7);
  const auto tap = [&](std::uint32_t frame, std::uint32_t key, std::uint32_t held) {
    recording.events.push_back({frame, RecordingEvent::keyPressed, key});
    recording.events.push_back({frame + held, RecordingEvent::keyReleased, key});
  };
  for (std::uint32_t frame = 10; frame < tenMinutes; frame += 60) {
    if (frame % 600 == 10) tap(frame, 14, 1);  // F1
    if (frame % 600 == 70) tap(frame, 8, 50);  // the plunger
    tap(frame + 20, frame % 120 == 10 ? 1 : 2, 10);
  }
  std::stable_sort(recording.events.begin(), recording.events.end(),
                   [](const auto& a, const auto& b) { return a.frame < b.frame; });
  recording.frames = tenMinutes;
  return recording;
}

struct Watched {
  Recording recording = tenMinuteRecording();
  TableScreen screen{test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), recording};
  std::unique_ptr<RecordingPlayer> player;
  Watched() {
    screen.setPlayback(&recording);
    player = std::make_unique<RecordingPlayer>(screen, recording, true);
    player->seek(tenMinutes);
  }
};

// Back and forth over the whole recording, as the number keys and the
// arrows go.
void seekAnywhere(benchmark::State& state) {
  Watched watched;
  const std::uint32_t targets[] = {3600, 32400, 100, 18000, 35999, 7250, 21000, 0, 28800, 14400};
  std::size_t i = 0;
  for (auto _ : state) {
    watched.player->seek(targets[i++ % std::size(targets)]);
    benchmark::DoNotOptimize(watched.screen.table().dataSegment().data());
  }
  state.counters["snapshots"] = static_cast<double>(watched.player->snapshotCount());
  state.counters["snapshot_MB"] = static_cast<double>(watched.player->snapshotBytes()) / (1 << 20);
}
BENCHMARK(seekAnywhere)->Unit(benchmark::kMillisecond);

// The longest seek: to the frame before a snapshot, from the end.
void seekToJustBeforeASnapshot(benchmark::State& state) {
  Watched watched;
  for (auto _ : state) {
    state.PauseTiming();
    watched.player->seek(tenMinutes);
    state.ResumeTiming();
    watched.player->seek(18000 + RecordingPlayer::snapshotGap - 1);
  }
}
BENCHMARK(seekToJustBeforeASnapshot)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace lumen
