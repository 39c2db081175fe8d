// A table's music end to end: song records played by the table's rules, the
// music word between the table and the module player, loops, priorities,
// the MUSIC ON/OFF switch, the recorded music states and the screen's
// audio source.
#include "replay/table_screen_audio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <vector>

#include "audio/song_module.h"
#include "base/data_error.h"
#include "engine/engine.h"
#include "replay/recording.h"
#include "tools/builders/module_builder.h"
#include "tools/builders/table_builder.h"

namespace lumen {
namespace {

using test::background;
using test::jingleA;
using test::jingleB;
using test::silence;

// Song records in the data segment: start position, loop count, priority.
constexpr std::uint16_t backgroundSong = 0x7000;
constexpr std::uint16_t jingleThrice = 0x7003;
constexpr std::uint16_t otherJingle = 0x7006;
constexpr std::uint16_t lowJingle = 0x7009;
constexpr std::uint16_t jingleThenEndless = 0x700C;
constexpr std::uint16_t silentSong = 0x700F;
constexpr std::uint16_t onceJingle = 0x7012;
constexpr std::uint16_t onceOther = 0x7015;

std::vector<std::uint8_t> musicProgram() {
  test::TableBuilder b = test::carnivalForFrames();
  b.dataBytes(backgroundSong, {background, 0, 0})
      .dataBytes(jingleThrice, {jingleA, 3, 5})
      .dataBytes(otherJingle, {jingleB, 2, 5})
      .dataBytes(lowJingle, {jingleB, 1, 2})
      .dataBytes(jingleThenEndless, {jingleA, 128, 5})
      .dataBytes(silentSong, {silence, 0, 0})
      .dataBytes(onceJingle, {jingleA, 1, 5})
      .dataBytes(onceOther, {jingleB, 1, 5});
  // Position jumps at or below 2 land on the silent song while the music is off.
  b.immb(0x3AAC, 1, background).immb(0x3AB3, 1, silence);
  // The silent position is never a song to return to.
  b.immb(0x5C87, 1, silence);
  // MUSIC OFF plays the silent song; MUSIC ON returns to the background song
  // and starts the shooter-lane song at jingle B.
  b.immb(0x3522, 1, silence).immb(0x34F2, 1, jingleB).immb(0x34F7, 4, background);
  return b.build();
}

// A table screen's music as the screen drives it: each frame step applies
// the music state, runs the table's rules, publishes, and the device (or
// the main loop, without one) plays 1/60 s.
struct MusicTable {
  std::vector<std::uint8_t> program = musicProgram();
  Engine engine{program, 0};
  TableScreenAudio audio{engine, test::songModule()};
  Recording recording;
  const Recording* playback = nullptr;
  std::uint32_t frame = 0;
  bool device = true;
  std::vector<MusicDriver::PlayPoint> ticks;  // where the song was after each tick

  MusicTable() {
    engine.soundDriver().start();
    audio.publish();
  }

  std::uint8_t& D(std::uint16_t offset) { return engine.dataByte(offset); }

  void sync() {
    audio.syncMusic(frame, playback, recording);
    ++frame;
  }
  void finish(const std::function<void()>& rules = {}) {
    if (rules) rules();
    audio.publish();
    if (!device) return;
    const std::uint32_t before = audio.driver().tickCount();
    audio.driver().renderFor(1.0 / 60);
    if (audio.driver().tickCount() != before) ticks.push_back(audio.driver().playPoint());
  }
  void step(const std::function<void()>& rules = {}) {
    sync();
    finish(rules);
  }
  void steps(int n) {
    for (int i = 0; i < n; ++i) step();
  }
  // Passes of a position heard so far: ticks that played its first row.
  int passes(std::uint8_t position) const {
    return static_cast<int>(std::count_if(ticks.begin(), ticks.end(), [&](const MusicDriver::PlayPoint& p) {
      return p.position == position && p.row == 1;
    }));
  }
  std::uint16_t playing() { return audio.driver().playPoint().position; }
};

TEST(TableMusicTest, SongsReachThePlayerAtItsNextTick) {
  MusicTable t;
  t.step([&] { EXPECT_TRUE(t.engine.playSong(backgroundSong)); });
  EXPECT_EQ(t.playing(), background);

  // Two songs in one frame: both change the variables, only the second
  // position reaches the player.
  t.step([&] {
    EXPECT_TRUE(t.engine.playSong(otherJingle));
    EXPECT_TRUE(t.engine.playSong(jingleThrice));
  });
  EXPECT_EQ(t.playing(), jingleA);
  EXPECT_EQ(t.passes(jingleB), 0);
  EXPECT_EQ(t.D(0x230D), 3);
  EXPECT_EQ(t.D(0x3389), 5);
  // The first jingle interrupted the background song, which stays the one to
  // return to; the second interrupted a counted song and keeps it.
  EXPECT_EQ(t.D(0x230A), background);

  // Record 0 plays nothing.
  EXPECT_TRUE(t.engine.playSong(0));
  EXPECT_EQ(t.D(0x3389), 5);
}

TEST(TableMusicTest, PrioritiesRefuseLowerSongsAndLetEqualOnesReplace) {
  MusicTable t;
  t.step([&] { t.engine.playSong(jingleThrice); });
  t.step([&] {
    EXPECT_FALSE(t.engine.playSong(lowJingle));
    EXPECT_FALSE(t.engine.playSong(backgroundSong));
  });
  EXPECT_EQ(t.D(0x230D), 3);
  EXPECT_EQ(t.D(0x3389), 5);
  EXPECT_EQ(t.passes(jingleB), 0);
  t.step([&] { EXPECT_TRUE(t.engine.playSong(otherJingle)); });
  EXPECT_EQ(t.playing(), jingleB);
  EXPECT_EQ(t.D(0x230D), 2);
}

TEST(TableMusicTest, CountedJinglePlaysItsPassesThenReturnsAndMarksItsEnd) {
  MusicTable t;
  t.D(0x230C) = 1;  // the fallback priority
  t.step([&] { t.engine.playSong(backgroundSong); });
  t.steps(3);
  t.step([&] { t.engine.playSong(jingleThrice); });
  EXPECT_EQ(t.D(0x230A), background);
  EXPECT_EQ(t.D(0x338E), 0);
  // Run until the player has gone back to the background song.
  for (int i = 0; i < 30 && t.playing() != background; ++i) t.step();
  ASSERT_EQ(t.playing(), background);
  EXPECT_EQ(t.passes(jingleA), 3);
  // The table learns of the end in the next frame.
  EXPECT_EQ(t.D(0x338E), 0);
  EXPECT_EQ(t.D(0x230D), 1);
  t.sync();
  EXPECT_EQ(t.D(0x338E), 255);
  EXPECT_EQ(t.D(0x338F), 255);
  EXPECT_EQ(t.D(0x230D), 0);
  EXPECT_EQ(t.D(0x3389), 1);
  // The background song then loops on with the marks left alone until the
  // next song starts.
  t.finish();
  t.steps(10);
  EXPECT_EQ(t.playing(), background);
  EXPECT_EQ(t.D(0x338E), 255);
  t.step([&] { t.engine.playSong(otherJingle); });
  EXPECT_EQ(t.D(0x338E), 0);
}

TEST(TableMusicTest, ReturnPositionComesFromTheEndlessSongOnly) {
  struct Case {
    std::uint16_t first;   // the song playing
    std::uint16_t second;  // the jingle started over it
    std::uint8_t returnTo;
  };
  // A jingle over another counted jingle keeps the first one's return
  // position; over the endless song it remembers that song, but never the
  // silent position.
  for (const Case c : {Case{backgroundSong, jingleThrice, background}, Case{silentSong, jingleThrice, 0x11},
                       Case{jingleThrice, otherJingle, 0x11}}) {
    MusicTable t;
    t.step([&] { t.engine.playSong(c.first); });
    t.step([&] { t.D(0x230A) = 0x11; });
    t.step([&] { t.engine.playSong(c.second); });
    EXPECT_EQ(t.D(0x230A), c.returnTo) << c.first;
  }
}

TEST(TableMusicTest, LoopCount128LoopsOnAfterItsFirstJumpAndEndsTheWait) {
  MusicTable t;
  t.step([&] { t.engine.playSong(backgroundSong); });
  t.step([&] { t.engine.playSong(jingleThenEndless); });
  t.steps(20);
  EXPECT_EQ(t.playing(), jingleA);
  EXPECT_GE(t.passes(jingleA), 5);
  EXPECT_EQ(t.D(0x230D), 0);
  EXPECT_EQ(t.D(0x338E), 255);
}

TEST(TableMusicTest, MusicSwitchKeepsThePlayerInTheSilentSongUntilItIsOn) {
  MusicTable t;
  t.step([&] { t.engine.playSong(backgroundSong); });
  t.steps(2);
  t.step([&] { t.engine.toggleMusic(); });
  EXPECT_EQ(t.D(0x231A), 255);
  EXPECT_EQ(t.D(0x0C6F), silence);
  EXPECT_EQ(t.D(0x0C72), silence);
  // The silent song's task waits in the task table.
  bool taskStarted = false;
  for (std::uint16_t slot = 0x331B; slot < 0x337F; slot += 2) taskStarted |= t.engine.dataWord(slot) == 0x353B;
  EXPECT_TRUE(taskStarted);
  // Even without it, the background song's next jump lands on the silent one.
  t.steps(4);
  EXPECT_EQ(t.playing(), silence);
  const std::size_t heard = t.ticks.size();
  t.steps(10);
  EXPECT_TRUE(std::all_of(t.ticks.begin() + static_cast<std::ptrdiff_t>(heard), t.ticks.end(),
                          [](const MusicDriver::PlayPoint& p) { return p.position == silence; }));

  t.step([&] { t.engine.toggleMusic(); });
  EXPECT_EQ(t.D(0x231A), 0);
  EXPECT_EQ(t.D(0x0C6F), 0);
  EXPECT_EQ(t.D(0x0C72), jingleB);
  EXPECT_EQ(t.D(0x230A), background);
  EXPECT_EQ(t.D(0x230D), 1);
  // The silent song ends at its next repeat and the background song plays.
  t.steps(4);
  EXPECT_EQ(t.playing(), background);
  EXPECT_EQ(t.D(0x338E), 255);
}

TEST(TableMusicTest, SilentSongTaskPlaysTheBallSongThroughTheTable) {
  MusicTable t;
  t.step([&] { t.engine.playSong(backgroundSong); });
  t.D(0x0C6C) = silence;  // the song record of a new ball: silent, endless, priority 0
  t.D(0x0C6D) = 0;
  t.D(0x0C6E) = 0;
  t.step([&] {
    t.D(0x3389) = 7;  // the task plays it whatever was playing
    t.engine.toggleMusic();
    t.engine.runTasks();
  });
  EXPECT_EQ(t.D(0x3389), 0);
  EXPECT_EQ(t.playing(), silence);
}

TEST(TableMusicTest, MusicOnWithoutAGameReturnsToTheStart) {
  MusicTable t;
  t.D(0x231A) = 255;
  t.D(0x33E0) = 255;
  t.D(0x230D) = 4;
  t.engine.toggleMusic();
  EXPECT_EQ(t.D(0x230A), 0);
  EXPECT_EQ(t.D(0x230D), 4);  // a counted song keeps its repeats
}

// The player may change loops and priority between the frame's first look at
// the word and the publish at its end. A new song asked for in that frame
// must go out whole even where its values equal the old song's.
TEST(TableMusicTest, NewSongSurvivesThePlayerEndingTheOldOneInTheSameFrame) {
  MusicTable t;
  t.device = false;
  TableMusic& music = t.audio.music();
  t.step([&] { t.engine.playSong(backgroundSong); });
  ASSERT_EQ(music.takeJump(), background);
  t.step([&] { t.engine.playSong(onceJingle); });
  ASSERT_EQ(music.takeJump(), jingleA);
  t.sync();
  // The jingle's last repeat ends on the audio thread...
  EXPECT_EQ(music.positionJump(jingleA), background);
  // ...while the table starts another jingle of the same loops and priority.
  t.finish([&] { EXPECT_TRUE(t.engine.playSong(onceOther)); });
  EXPECT_EQ(music.takeJump(), jingleB);
  t.sync();
  EXPECT_EQ(t.D(0x230D), 1);
  EXPECT_EQ(t.D(0x3389), 5);
  EXPECT_EQ(t.D(0x338E), 0);
  EXPECT_EQ(music.positionJump(jingleB), background);
}

TEST(TableMusicTest, PublishKeepsWhatOnlyThePlayerChanged) {
  MusicTable t;
  t.device = false;
  TableMusic& music = t.audio.music();
  t.step([&] { t.engine.playSong(jingleThrice); });
  music.takeJump();
  t.sync();
  EXPECT_EQ(music.positionJump(jingleA), jingleA);  // loops 3 → 2 on the audio thread
  // The table changes only the return position in this frame.
  t.finish([&] { t.D(0x230A) = 0x21; });
  EXPECT_EQ((music.shared() >> 8) & 0xFF, 2u);
  EXPECT_EQ((music.shared() >> 24) & 0x7F, 0x21u);
  EXPECT_EQ(music.shared() & 0x80, 0u);  // no new request
  t.sync();
  EXPECT_EQ(t.D(0x230D), 2);
  // An unchanged table publishes nothing.
  const std::uint32_t word = music.shared();
  music.nextPosition(jingleB);
  t.finish();
  EXPECT_EQ(music.shared(), (word & ~0x7Fu) | jingleB);
}

TEST(TableMusicTest, WaitingRequestIsNotOvertakenByThePlayer) {
  MusicTable t;
  t.device = false;
  TableMusic& music = t.audio.music();
  t.step([&] { t.engine.playSong(jingleThrice); });
  const std::uint32_t word = music.shared();
  ASSERT_EQ(word & 0xFF, 0x80u | jingleA);
  // Pattern ends and position jumps of the old song before the player takes
  // the request neither count loops nor move the position.
  EXPECT_EQ(music.nextPosition(background), background);
  EXPECT_EQ(music.positionJump(background), background);
  EXPECT_EQ(music.shared(), word);
  EXPECT_EQ(music.takeJump(), jingleA);
  EXPECT_EQ(music.takeJump(), -1);
}

TEST(TableMusicTest, RecordedMusicStatesReplayTheSameTableWithoutADevice) {
  // The table's rules: a jingle now and then, waiting for its end before
  // the next one, the background song in between.
  const auto rules = [](MusicTable& t) {
    if (t.frame == 1) t.engine.playSong(backgroundSong);
    if (t.frame % 17 == 5 && t.D(0x3389) == 0) t.engine.playSong(jingleThrice);
    if (t.D(0x338E) == 255) {
      t.D(0x3389) = 0;
      t.engine.playSong(backgroundSong);
    }
    if (t.frame == 70) t.engine.toggleMusic();
  };
  struct Snapshot {
    std::array<std::uint8_t, 6> vars;
    bool operator==(const Snapshot&) const = default;
  };
  const auto snapshot = [](MusicTable& t) {
    return Snapshot{{t.D(0x230A), t.D(0x230D), t.D(0x231A), t.D(0x3389), t.D(0x338E), t.D(0x338F)}};
  };

  MusicTable live;
  std::vector<Snapshot> seen;
  for (int i = 0; i < 120; ++i) {
    live.step([&] { rules(live); });
    seen.push_back(snapshot(live));
  }
  ASSERT_GE(live.passes(jingleA), 3);
  const auto isMusic = [](const RecordingEvent& e) { return e.kind == RecordingEvent::musicWord; };
  EXPECT_GT(std::count_if(live.recording.events.begin(), live.recording.events.end(), isMusic), 5);
  // Each event is the state the table took in at its frame.
  const Recording parsed = *Recording::parse(live.recording.serialize());

  MusicTable replay;
  replay.device = false;
  replay.playback = &parsed;
  std::vector<Snapshot> replayed;
  for (int i = 0; i < 120; ++i) {
    replay.step([&] { rules(replay); });
    replayed.push_back(snapshot(replay));
  }
  EXPECT_EQ(replayed, seen);
  // The replay records the same states again.
  EXPECT_EQ(replay.recording.events, live.recording.events);
}

TEST(TableMusicTest, PlayedBackStatesKeepOnlyWhatThePlayerCanChange) {
  // The table's state before the word: position, request pending, loops,
  // priority, return position, music off (as a word); D 230C is 2.
  constexpr auto word = [](std::uint32_t position, bool request, std::uint32_t loops, std::uint32_t priority,
                           std::uint32_t back, bool off) {
    return position | (request ? 0x80u : 0u) | loops << 8 | priority << 16 | back << 24 | (off ? 0x80000000u : 0u);
  };
  const struct {
    const char* what;
    std::uint32_t table, recorded, taken;
  } cases[] = {
      {"a repeat counted down", word(4, false, 3, 5, 9, false), word(4, false, 2, 5, 9, false),
       word(4, false, 2, 5, 9, false)},
      {"the last repeat: back, with the fallback priority", word(4, false, 1, 5, 9, false),
       word(9, false, 0, 2, 9, false), word(9, false, 0, 2, 9, false)},
      {"several jumps in one frame", word(4, false, 6, 5, 9, false), word(4, false, 2, 5, 9, false),
       word(4, false, 2, 5, 9, false)},
      {"loops raised", word(4, false, 3, 5, 9, false), word(4, false, 7, 5, 9, false),
       word(4, false, 3, 5, 9, false)},
      {"loops 130 past 128", word(4, false, 130, 5, 9, false), word(4, false, 127, 5, 9, false),
       word(4, false, 130, 5, 9, false)},
      {"128 ends without the fallback", word(4, false, 128, 5, 9, false), word(4, false, 0, 2, 9, false),
       word(4, false, 0, 5, 9, false)},
      {"an endless song counted", word(4, false, 0, 5, 9, false), word(4, false, 3, 5, 9, false),
       word(4, false, 0, 5, 9, false)},
      {"priority raised", word(4, false, 3, 5, 9, false), word(4, false, 3, 200, 9, false),
       word(4, false, 3, 5, 9, false)},
      {"return position and music off", word(4, false, 3, 5, 9, false), word(4, false, 3, 5, 0x55, true),
       word(4, false, 3, 5, 9, false)},
      {"a request made up", word(4, false, 0, 5, 9, false), word(6, true, 0, 5, 9, false),
       word(4, false, 0, 5, 9, false)},
      {"a waiting request moved", word(4, true, 0, 5, 9, false), word(6, true, 0, 5, 9, false),
       word(4, true, 0, 5, 9, false)},
      {"a request taken and played on", word(4, true, 2, 5, 9, false), word(5, false, 1, 5, 9, false),
       word(5, false, 1, 5, 9, false)},
  };
  for (const auto& c : cases) {
    MusicTable t;
    TableMusic& music = t.audio.music();
    music.apply(c.table);
    t.D(0x230C) = 2;
    EXPECT_EQ(music.playerPart(c.recorded), c.taken) << c.what;
  }
}

TEST(TableMusicTest, HonestStatesPassWhenOnlyThePlayersAreTaken) {
  const auto rules = [](MusicTable& t) {
    if (t.frame == 1) t.engine.playSong(backgroundSong);
    if (t.frame % 13 == 5 && t.D(0x3389) == 0) t.engine.playSong(t.frame % 2 ? jingleThrice : jingleThenEndless);
    if (t.D(0x338E) == 255) {
      t.D(0x3389) = 0;
      t.engine.playSong(backgroundSong);
    }
    if (t.frame == 70 || t.frame == 95) t.engine.toggleMusic();
  };
  const auto snapshot = [](MusicTable& t) {
    return std::array<std::uint8_t, 6>{t.D(0x230A), t.D(0x230D), t.D(0x231A), t.D(0x3389), t.D(0x338E), t.D(0x338F)};
  };
  MusicTable live;
  std::vector<std::array<std::uint8_t, 6>> seen;
  for (int i = 0; i < 160; ++i) {
    live.step([&] { rules(live); });
    seen.push_back(snapshot(live));
  }
  ASSERT_GE(live.passes(jingleA), 3);

  MusicTable replay;
  replay.device = false;
  replay.audio.takeOnlyPlayerStates();
  replay.playback = &live.recording;
  std::vector<std::array<std::uint8_t, 6>> replayed;
  for (int i = 0; i < 160; ++i) {
    replay.step([&] { rules(replay); });
    replayed.push_back(snapshot(replay));
  }
  EXPECT_EQ(replayed, seen);
}

TEST(TableMusicTest, MusicStatesAreRecordedOnlyUntilTheFirstGameEnds) {
  MusicTable t;
  t.step([&] { t.engine.playSong(backgroundSong); });
  t.step();
  ASSERT_EQ(t.recording.events.size(), 1u);
  EXPECT_EQ(t.recording.events[0].frame, 1u);
  EXPECT_EQ(t.recording.events[0].value & 0xFF, background);
  t.recording.games.push_back({});
  t.step([&] { t.engine.playSong(jingleThrice); });
  t.steps(2);
  EXPECT_EQ(t.recording.events.size(), 1u);
}

TEST(TableMusicTest, SoundEffectsAndDriverCallsReachThePlayer) {
  MusicTable t;
  EXPECT_EQ(t.engine.soundDriver().capabilities(), 7);
  // A sound record: instrument, note counted from 0, an unread byte, channel 0-3.
  t.D(0x7100) = 1;
  t.D(0x7101) = 12;  // C-2
  t.D(0x7103) = 2;
  t.engine.playSound(0x7100);
  EXPECT_EQ(t.audio.driver().voicePeriods()[2], test::periodC2);
}

TEST(TableMusicTest, MutedScreenOutputsSilenceWhileTheMusicMovesOn) {
  MusicTable t;
  t.step([&] { t.engine.playSong(backgroundSong); });
  std::vector<float> out(2048, 0.5f);
  t.audio.mixAudio(out.data(), 1024);
  EXPECT_TRUE(std::any_of(out.begin(), out.end(), [](float v) { return v != 0.0f; }));
  t.audio.setMuted(true);
  const std::uint32_t ticks = t.audio.driver().tickCount();
  std::fill(out.begin(), out.end(), 0.5f);
  t.audio.mixAudio(out.data(), 1024);
  EXPECT_TRUE(std::all_of(out.begin(), out.end(), [](float v) { return v == 0.0f; }));
  EXPECT_GT(t.audio.driver().tickCount(), ticks);
}

TEST(TableMusicTest, EndOfTableFadesTheMusicOut) {
  MusicTable t;
  t.step([&] { t.engine.playSong(backgroundSong); });
  // One pass of the song (two ticks) sounds the same every time.
  std::vector<float> out(2 * 1920);
  const auto loudness = [&] {
    t.audio.mixAudio(out.data(), 1920);
    double sum = 0;
    for (const float v : out) sum += std::abs(v);
    return sum;
  };
  const double full = loudness();
  ASSERT_GT(full, 0);
  int frames = 1;
  for (; !t.audio.fadeStep(); ++frames) {
    if (frames == 64) {
      EXPECT_NEAR(loudness(), full * 128 / 255, full * 0.02);
    }
  }
  EXPECT_EQ(frames, 128);
  EXPECT_EQ(loudness(), 0.0);
}

TEST(TableMusicTest, AModuleThePlayerCannotReadIsRefused) {
  const std::vector<std::uint8_t> program = musicProgram();
  Engine engine(program, 0);
  const std::vector<std::uint8_t> notModule(1000, 0);
  try {
    TableScreenAudio audio(engine, notModule);
    FAIL() << "a short module was taken";
  } catch (const DataError& error) {
    EXPECT_STREQ(error.what(), "the table's music is not a module");
  }
  EXPECT_EQ(engine.soundDriver().capabilities(), 10);  // still the silent driver
}

}  // namespace
}  // namespace lumen
