// A ten-minute recording of the demo table replayed without a window, as
// the owner's runner and the score service replay one: the table built,
// started and stepped 36000 frames with the recording's keys and music.
#include <benchmark/benchmark.h>

#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

void replayTenMinutes(benchmark::State& state) {
  // Games started again and again, the plunger pulled every ten seconds and
  // a flipper tapped every second, recorded by the runner itself.
  std::string script;
  for (int frame = 10; frame < 36000; frame += 60) {
    if (frame % 600 == 10) script += std::to_string(frame) + " down f1\n" + std::to_string(frame + 1) + " up f1\n";
    if (frame % 600 == 70) script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 50) + " up plunger\n";
    const char* side = frame % 120 == 10 ? "left" : "right";
    script += std::to_string(frame + 20) + " down " + side + "\n" + std::to_string(frame + 30) + " up " + side + "\n";
  }
  const Bytes program = test::demoFile("TABLE1.PRG");
  const Bytes music = test::demoFile("TABLE1.MOD");
  Recording recording = defaultStart(0, 7);
  recording.events = parseKeyScript(script);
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
