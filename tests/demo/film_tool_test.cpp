// tiltmania-tool film: a clip of a recording with its sound, made without a
// window.
#include <gtest/gtest.h>

#include <cstring>

#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "support/test_support.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

// Interleaved stereo as mono.
std::vector<double> mono(const std::vector<float>& stereo) {
  // Each output sample averages one left and right pair, so an odd trailing float is dropped.
  std::vector<double> out(stereo.size() / 2);
  for (std::size_t i = 0; i < out.size(); ++i) out[i] = (double{stereo[2 * i]} + stereo[2 * i + 1]) / 2;
  return out;
}

TEST(FilmTool, FilmsTheAskedSecondsWithTheTablesSound) {
  test::TempDir dir;
  test::writeDemoFolder(dir.path());
  std::string script = "10 down f1\n11 up f1\n";
  // Pulls the plunger at frames 60, 660, 1260, 1860 and 2460, each released 60 frames later.
  for (int frame = 60; frame < 3000; frame += 600) {
    script += std::to_string(frame) + " down plunger\n" + std::to_string(frame + 60) + " up plunger\n";
  }
  HeadlessTable played(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), defaultStart(0, 9));
  played.start();
  played.run(parseKeyScript(script), 400);
  const Recording recording = played.recording();
  test::writeBytes(dir / "game.rpl", recording.serialize());

  const auto clip = dir / "game.mp4";
  // Asks for three seconds starting at second 2 at scale 2; the probe below expects 640 by 480
  // video and 48 kHz stereo AAC, both exactly 3 seconds long.
  ASSERT_EQ(test::runCommand(test::shellQuote((test::binaryDir() / "tiltmania-tool").string()) + " film " +
                             test::shellQuote((dir / "game.rpl").string()) + " " + test::shellQuote(clip.string()) +
                             " --data " + test::shellQuote(dir.path().string()) + " --from 2 --seconds 3 --scale 2"),
            0);
  std::string probe;
  ASSERT_EQ(test::runCommand("ffprobe -v error -show_entries stream=codec_name,width,height,sample_rate,channels,duration "
                             "-of compact=p=0:nk=0 " + test::shellQuote(clip.string()),
                             &probe),
            0);
  EXPECT_EQ(probe,
            "codec_name=h264|width=640|height=480|duration=3.000000\n"
            "codec_name=aac|sample_rate=48000|channels=2|duration=3.000000\n");

  // The clip's sound against the module player's own for steps 120 to 300
  // of the recording played into a table screen.
  TableScreen screen(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), recording);
  screen.setPlayback(&recording);
  std::vector<float> expected;
  std::size_t next = 0;
  // Steps 0 to 119 only advance the music by 1/60 s each, which matches the clip's start at second
  // 2. Steps 120 to 299 each mix 800 stereo frames (48000 / 60), 1600 floats per step, so 180
  // steps give 288000 floats, the same 3 seconds.
  for (std::uint32_t step = 0; step < 300; ++step) {
    for (; next < recording.events.size() && recording.events[next].frame == step; ++next) {
      const RecordingEvent& event = recording.events[next];
      // A press is passed as true when the event's kind is 0; music words are skipped.
      if (event.kind != RecordingEvent::musicWord) screen.key(static_cast<int>(event.value), event.kind == 0);
    }
    screen.step();
    if (step < 120) {
      screen.advanceMusic(1.0 / 60.0);
      continue;
    }
    // Grows the buffer first and then mixes straight into its new last 1600 floats.
    expected.resize(expected.size() + 1600);
    screen.mixAudio(expected.data() + expected.size() - 1600, 800);
  }
  std::string decoded;
  ASSERT_EQ(test::runCommand("ffmpeg -v error -i " + test::shellQuote(clip.string()) + " -f f32le -ac 2 -ar 48000 -",
                             &decoded),
            0);
  std::vector<float> heard(decoded.size() / sizeof(float));
  std::memcpy(heard.data(), decoded.data(), heard.size() * sizeof(float));
  // The decoded length may differ from the reference by up to 4096 floats, that is 2048 stereo
  // frames.
  EXPECT_NEAR(static_cast<double>(heard.size()), static_cast<double>(expected.size()), 2 * 2048);
  // Compares loudness envelopes of the mono mixes rather than samples, which tolerates lossy
  // coding.
  EXPECT_GT(test::correlation(test::loudnessEnvelope(mono(heard), 48000), test::loudnessEnvelope(mono(expected), 48000)),
            0.9);
}

}  // namespace
}  // namespace lumen
