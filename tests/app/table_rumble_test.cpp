// The rumble a game on the demo table asks for, played headless from a key
// script as the App plays it: the pulses of its keys and of what its steps
// did, and what the pad's motors make of them mixed.
#include "app/table_rumble.h"

#include <gtest/gtest.h>

#include <vector>

#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "tools/builders/demo_folder.h"

namespace lumen {
namespace {

struct Request {
  std::uint32_t frame;
  RumblePulse pulse;
  bool operator==(const Request& other) const {
    return frame == other.frame && pulse.low == other.pulse.low && pulse.high == other.pulse.high &&
           pulse.milliseconds == other.pulse.milliseconds;
  }
};

std::uint64_t milliseconds(std::uint32_t frame) { return std::uint64_t{frame} * 50 / 3; }

// The ball launched by a plunger held 59 frames hits the bumpers in frames
// 196 and 211; three nudges 12 frames apart tilt the table on the third.
// Each of the first two nudges overlaps a bumper's hit: the low motor keeps
// the nudge's strength while the high one takes the hit's, and each goes
// back to what still runs when the stronger pulse ends.
TEST(TableRumble, AScriptedGameAsksForItsKeysHitsAndTiltMixed) {
  HeadlessTable table(test::demoFile("TABLE1.PRG"), test::demoFile("TABLE1.MOD"), defaultStart(0, 1994));
  table.start();
  const std::vector<RecordingEvent> script = parseKeyScript(
      "10 down f1\n11 up f1\n60 down plunger\n119 up plunger\n"
      "192 down nudge\n194 up nudge\n204 down nudge\n206 up nudge\n216 down nudge\n218 up nudge\n");
  std::vector<Request> requests;
  std::size_t next = 0;
  table.run(script, 600, nullptr, [&] {
    // The keys the step took, then what it did.
    const std::uint32_t frame = table.frames() - 1;
    for (; next < script.size() && script[next].frame == frame; ++next) {
      const bool down = script[next].kind == RecordingEvent::keyPressed;
      if (const auto pulse = keyPulse(static_cast<int>(script[next].value), down)) requests.push_back({frame, *pulse});
    }
    for (const RumblePulse& pulse : happeningPulses(table.engine().takeHappenings())) requests.push_back({frame, pulse});
    return true;
  });
  const std::vector<Request> expected = {{119, pulses::plunger}, {192, pulses::nudge}, {196, pulses::kicker},
                                         {204, pulses::nudge},   {211, pulses::kicker}, {216, pulses::nudge},
                                         {216, pulses::tilt}};
  EXPECT_EQ(requests, expected);

  // The motors millisecond by millisecond: each change of the mix.
  struct Change {
    std::uint64_t at;
    std::uint16_t low, high;
    bool operator==(const Change&) const = default;
  };
  PulseMixer mixer;
  std::vector<Change> changes;
  std::size_t r = 0;
  for (std::uint64_t now = 0; now < 6000; ++now) {
    for (; r < requests.size() && milliseconds(requests[r].frame) == now; ++r) mixer.add(requests[r].pulse, now);
    const PulseMixer::Mix mix = mixer.at(now);
    if (changes.empty() || changes.back().low != mix.low || changes.back().high != mix.high) {
      changes.push_back({now, mix.low, mix.high});
    }
  }
  const std::vector<Change> motors = {
      {0, 0, 0},
      {1983, 0x7000, 0x7000}, {2103, 0, 0},            // the plunger let go
      {3200, 0x9000, 0x4000},                          // a nudge
      {3266, 0x9000, 0x8000},                          // a bumper: the stronger high motor
      {3340, 0x5000, 0x8000},                          // the nudge ends first: the hit's low
      {3346, 0, 0},
      {3400, 0x9000, 0x4000}, {3516, 0x9000, 0x8000},  // a nudge and a hit
      {3540, 0x5000, 0x8000},
      {3596, 0, 0},
      {3600, 0xE000, 0xC000},                          // the tilt, with its nudge inside it
      {4300, 0, 0},
  };
  EXPECT_EQ(changes, motors);
}

}  // namespace
}  // namespace lumen
