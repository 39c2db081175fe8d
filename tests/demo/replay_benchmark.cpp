// A ten-minute recording of the demo table replayed without a window, as
// the owner's runner and the score service replay one: the table built,
// started and stepped 36000 frames with the recording's keys and music.
#include <benchmark/benchmark.h>

#include <algorithm>

#include "replay/headless_table.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

void replayTenMinutes(benchmark::State& state) {
  // Games started again and again, the plunger pulled every ten seconds and
  // the flippers tapped every second.
  std::vector<RecordingEvent> events;
  const auto tap = [&](std::uint32_t frame, std::uint32_t key, std::uint32_t held) {
    events.push_back({frame, RecordingEvent::keyPressed, key});
    events.push_back({frame + held, RecordingEvent::keyReleased, key});
  };
  for (std::uint32_t frame = 10; frame < 36000; frame += 60) {
    if (frame % 600 == 10) tap(frame, 14, 1);  // F1
    if (frame % 600 == 70) tap(frame, 8, 50);  // the plunger
    tap(frame + 20, frame % 120 == 10 ? 1 : 2, 10);
  }
  std::stable_sort(events.begin(), events.end(), [](const auto& a, const auto& b) { return a.frame < b.frame; });
  const Bytes program = test::demoFile("TABLE1.PRG");
  const Bytes music = test::demoFile("TABLE1.MOD");
  Recording recording = defaultStart(0, 7);
  recording.events = events;
  recording.frames = 36000;
  for (auto _ : state) {
    HeadlessTable table(program, music, recording);
    table.start();
    table.play(recording);
    benchmark::DoNotOptimize(table.engine().dataSegment().data());
  }
}
BENCHMARK(replayTenMinutes)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
}  // namespace lumen
