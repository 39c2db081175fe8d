// The song's timeline and each voice's period, tick by tick, against libxmp
// playing the same real ProTracker modules (the ones chosen for the sound
// comparison, whose effects this player plays as ProTracker does).
#include <gtest/gtest.h>
#include <xmp.h>

#include <array>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <vector>

#include "audio/music_driver.h"
#include "support/test_support.h"

namespace lumen {
namespace {

constexpr int rate = 48000;
constexpr int ticksCompared = 50 * 60;

const char* const modules[] = {
    "usr/share/games/tecnoballz/musics/high-score.mod",   "usr/share/games/tecnoballz/musics/over-theme.mod",
    "usr/share/games/tecnoballz/musics/tecnoballz.mod",   "usr/share/games/circuslinux/data/music/hiscore.mod",
    "usr/share/games/circuslinux/data/music/kaupunki.mod", "usr/share/rockdodger/getzznew.mod",
};

struct Tick {
  bool rowStarts;
  int position, row;
  std::array<int, 4> periods;
};

// libxmp keeps notes, not periods, and computes a note's period by formula
// where this player (and ProTracker) read the period table; the two round
// apart by one unit on some notes (678 against 679), and a slide from such a
// note stays one apart. Everything else must be equal.
bool sameTick(const Tick& a, const Tick& b) {
  if (a.rowStarts != b.rowStarts || a.position != b.position || a.row != b.row) return false;
  for (std::size_t c = 0; c < 4; ++c) {
    if (std::abs(a.periods[c] - b.periods[c]) > 1 || (a.periods[c] == 0) != (b.periods[c] == 0)) return false;
  }
  return true;
}

std::string describe(const Tick& t) {
  char text[96];
  std::snprintf(text, sizeof text, "%s %02d/%02d periods %d %d %d %d", t.rowStarts ? "row" : "   ", t.position, t.row,
                t.periods[0], t.periods[1], t.periods[2], t.periods[3]);
  return text;
}

std::vector<Tick> ourTicks(const std::vector<std::uint8_t>& bytes, int count) {
  MusicDriver driver(rate);
  EXPECT_TRUE(driver.load(bytes.data(), bytes.size()));
  driver.start();
  std::vector<float> frames(2 * rate / 50);
  std::vector<Tick> ticks;
  MusicDriver::PlayPoint playing{};
  for (int i = 0; i < count; ++i) {
    // A row is played by the tick that finds it one tick away.
    const auto due = driver.playPoint();
    const bool rowStarts = due.ticksToRow == 1;
    if (rowStarts) playing = due;
    driver.render(frames.data(), rate / 50);
    const auto periods = driver.voicePeriods();
    ticks.push_back({rowStarts, playing.position, playing.row, {periods[0], periods[1], periods[2], periods[3]}});
  }
  return ticks;
}

std::vector<Tick> xmpTicks(const std::filesystem::path& module, int count) {
  std::vector<Tick> ticks;
  xmp_context context = xmp_create_context();
  if (xmp_load_module(context, module.c_str()) != 0) {
    ADD_FAILURE() << "libxmp cannot load " << module;
    xmp_free_context(context);
    return ticks;
  }
  xmp_start_player(context, rate, 0);
  xmp_frame_info info{};
  for (int i = 0; i < count && xmp_play_frame(context) == 0; ++i) {
    xmp_get_frame_info(context, &info);
    Tick tick{info.frame == 0, info.pos, info.row, {}};
    // libxmp keeps periods in 1/4096ths.
    for (std::size_t c = 0; c < 4; ++c) tick.periods[c] = static_cast<int>(info.channel_info[c].period / 4096);
    ticks.push_back(tick);
  }
  xmp_end_player(context);
  xmp_release_module(context);
  xmp_free_context(context);
  return ticks;
}

TEST(MusicTimeline, RowsAndPeriodsFollowLibxmpTickByTick) {
  for (const char* path : modules) {
    const auto module = test::testDataDir() / path;
    const auto ours = ourTicks(test::readBytes(module), ticksCompared);
    const auto theirs = xmpTicks(module, ticksCompared);
    ASSERT_EQ(ours.size(), theirs.size()) << path;
    int mismatches = 0;
    for (std::size_t i = 0; i < ours.size(); ++i) {
      if (sameTick(ours[i], theirs[i])) continue;
      if (++mismatches <= 3) {
        ADD_FAILURE() << path << " tick " << i << "\n ours:   " << describe(ours[i]) << "\n libxmp: " << describe(theirs[i]);
      }
    }
    EXPECT_EQ(mismatches, 0) << path;
  }
}

}  // namespace
}  // namespace lumen
