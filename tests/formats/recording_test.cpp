/*
 * Checks the recording file format byte by byte. serialize lays a Recording out as a 96-byte fixed
 * header, then delta-coded events, then a game list, and parse must either give the same Recording
 * back or refuse the bytes outright. The file-name, save and load helpers are checked against one
 * sample recording, which sampleRecording builds with a value in nearly every field, including an
 * event on the last 32-bit frame.
 */
#include "replay/recording.h"

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace lumen {
namespace {

// Turns a number into the twelve one-byte decimal digits the format stores, most significant
// first, so 4000000 becomes five zeros, a 4 and six zeros; only the lowest twelve decimal digits
// are kept.
std::array<std::uint8_t, 12> score(std::uint64_t value) {
  std::array<std::uint8_t, 12> digits{};
  for (int i = 11; i >= 0; --i, value /= 10) digits[static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value % 10);
  return digits;
}

Recording sampleRecording() {
  Recording r;
  r.table = 2;
  r.seed = 0x0123456789abcdefull;
  r.settings = {5, 2, 1, 0, 1, 1};
  // The four high scores go from 4000000 down to 1000000. Each 15-byte entry is twelve digits then
  // three name bytes, and the second name byte counts up from 'B', so entry 1 holds 'C'.
  for (std::size_t i = 0; i < 4; ++i) {
    const auto digits = score(1000000 * (4 - i));
    std::copy(digits.begin(), digits.end(), r.highScores[i].begin());
    r.highScores[i][12] = 'A';
    r.highScores[i][13] = static_cast<std::uint8_t>('B' + i);
    r.highScores[i][14] = '*';
  }
  r.cheat = true;
  r.slow = true;
  r.balls = 9;
  r.viewRow = 0x1234;
  r.viewFine = 0x0567;
  r.frames = 100000;
  // Frames are absolute here but stored as differences from the event before, so these give deltas
  // of 0, 300, 0 and 4294966995; the last event sits on frame 0xffffffff, the highest 32-bit
  // frame.
  r.events = {{0, RecordingEvent::keyPressed, 55},
              {300, RecordingEvent::keyReleased, 0},
              {300, RecordingEvent::musicWord, 0xdeadbeef},
              {0xffffffffu, RecordingEvent::keyPressed, 1}};
  // The second game has no scores, so its score count byte is 0 and no digits follow it.
  r.games = {{99999, false, {score(123456789012), score(0)}, {'A', ' ', 'B'}},
             {100000, true, {}, {0, 0, 0}}};
  return r;
}

// An empty recording is the 96-byte header, whose last four bytes hold an event count of zero,
// plus a four-byte game count of zero.
TEST(RecordingFile, EmptyRecordingIs100BytesAndRoundTrips) {
  Recording empty;
  const Bytes bytes = empty.serialize();
  ASSERT_EQ(bytes.size(), 100u);
  EXPECT_EQ(Recording::parse(bytes), empty);
}

TEST(RecordingFile, ByteLayout) {
  Recording r = sampleRecording();
  // settings[3] is written as zero whatever it holds, so the parsed copy is compared with an
  // unchanged sample further down.
  r.settings[3] = 2;  // the screen mode in force: not stored
  const Bytes b = r.serialize();
  // Magic, a little-endian version 3 in two bytes, then the table number.
  EXPECT_EQ(Bytes(b.begin(), b.begin() + 7), (Bytes{'T', 'M', 'R', 'P', 3, 0, 2}));
  EXPECT_EQ(Bytes(b.begin() + 7, b.begin() + 15), (Bytes{0xef, 0xcd, 0xab, 0x89, 0x67, 0x45, 0x23, 0x01}));
  // Six settings bytes, cheat and slow as one byte each, the ball count, then viewRow and viewFine
  // as little-endian 16-bit values.
  EXPECT_EQ(Bytes(b.begin() + 15, b.begin() + 28), (Bytes{5, 2, 1, 0, 1, 1, 1, 1, 9, 0x34, 0x12, 0x67, 0x05}));
  // The first high score, 4000000, as digits and then its three name bytes; the four entries fill
  // bytes 28 to 87.
  EXPECT_EQ(Bytes(b.begin() + 28, b.begin() + 43), (Bytes{0, 0, 0, 0, 0, 4, 0, 0, 0, 0, 0, 0, 'A', 'B', '*'}));
  EXPECT_EQ(b[28 + 15 + 13], 'C');
  // Frame count 100000 (0x0186a0) and event count 4, both little-endian 32-bit.
  EXPECT_EQ(Bytes(b.begin() + 88, b.begin() + 96), (Bytes{0xa0, 0x86, 0x01, 0, 4, 0, 0, 0}));
  // Events: delta varint, kind, value (1 byte for keys, 4 for music).
  const Bytes events{0, 0, 55, 0xac, 0x02, 1, 0, 0, 2, 0xef, 0xbe, 0xad, 0xde, 0xd3, 0xfd, 0xff, 0xff, 0x0f, 0, 1};
  // Worked delta 300: its low seven bits 0x2c get the continuation bit and become 0xac, then 300
  // >> 7 = 2 follows. The last delta, 0xfffffed3, needs five bytes ending in 0x0f.
  EXPECT_EQ(Bytes(b.begin() + 96, b.begin() + 96 + static_cast<std::ptrdiff_t>(events.size())), events);
  // Game count 2, then per game a 32-bit frame, a quit byte, a one-byte score count, twelve digits
  // per score and three initials: 37 bytes for the count and the first game, 9 for the second.
  const Bytes games{2,    0,    0,    0,    0x9f, 0x86, 0x01, 0, 0, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 0, 1, 2,
                    0,    0,    0,    0,    0,    0,    0,    0, 0, 0, 0, 0, 'A', ' ', 'B',
                    0xa0, 0x86, 0x01, 0,    1,    0,    0,    0, 0};
  EXPECT_EQ(Bytes(b.end() - static_cast<std::ptrdiff_t>(games.size()), b.end()), games);
  // 96 + 20 + 46 = 162 bytes in all.
  EXPECT_EQ(b.size(), 96 + events.size() + games.size());

  const auto parsed = Recording::parse(b);
  ASSERT_TRUE(parsed);
  Recording expected = sampleRecording();
  EXPECT_EQ(*parsed, expected);  // screen mode back as 0
}

TEST(RecordingFile, ReadsAnyNonZeroFlagAsSet) {
  Bytes b = Recording{}.serialize();
  // Byte 18 is settings[3], which parse reads back as zero.
  b[18] = 7;  // the reserved byte is skipped
  // Bytes 19 to 22 are settings[4], settings[5], cheat and slow; any nonzero value, here 0x80,
  // reads back as 1 or true.
  b[19] = b[20] = b[21] = b[22] = 0x80;
  const auto parsed = Recording::parse(b);
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->settings, (std::array<std::uint8_t, 6>{0, 0, 0, 0, 1, 1}));
  EXPECT_TRUE(parsed->cheat);
  EXPECT_TRUE(parsed->slow);
}

TEST(RecordingFile, Refusals) {
  const Bytes good = sampleRecording().serialize();
  const std::size_t events = 96;
  // For the 162-byte sample this is 118, so games + 6 + 12 is byte 136, one of the first game's
  // score digits (they run from 126 to 137).
  const std::size_t games = good.size() - 44;
  auto changed = [&](std::size_t at, std::uint8_t value) {
    Bytes b = good;
    b[at] = value;
    return b;
  };
  // Makes a copy with `remove` bytes at `at` replaced by `insert`, so the file length can change
  // along with the content.
  auto spliced = [&](std::size_t at, std::size_t remove, const Bytes& insert) {
    Bytes b(good.begin(), good.begin() + static_cast<std::ptrdiff_t>(at));
    b.insert(b.end(), insert.begin(), insert.end());
    b.insert(b.end(), good.begin() + static_cast<std::ptrdiff_t>(at + remove), good.end());
    return b;
  };
  Bytes longer = good;
  longer.push_back(0);
  // Each case breaks one rule: a table above 3, settings[1] or settings[2] at 3, a digit of 10, an
  // event kind above 2, a key above 55, a delta longer than five bytes even when its value is
  // zero, a delta of 2^32, a running frame reaching 2^32 (the second delta turned into 301), an
  // event count of 200 that runs past the end, or one trailing byte.
  const struct {
    const char* what;
    Bytes bytes;
  } cases[] = {
      {"magic", changed(0, 'X')},
      {"version 2", changed(4, 2)},
      {"table 4", changed(6, 4)},
      {"ANGLE 3", changed(16, 3)},
      {"SCROLLING 3", changed(17, 3)},
      {"high-score digit 10", changed(28 + 11, 10)},
      {"score digit 10", changed(games + 6 + 12, 10)},
      {"event kind 3", changed(events + 1, 3)},
      {"key 56", changed(events + 2, 56)},
      {"varint of 6 bytes", spliced(events, 1, {0x80, 0x80, 0x80, 0x80, 0x80, 0x00})},
      {"varint above 32 bits", spliced(events, 1, {0x80, 0x80, 0x80, 0x80, 0x10})},
      {"frames past 32 bits", spliced(events + 3, 2, {0xad, 0x02})},  // the last event then lies past 2^32
      {"event count beyond the file", changed(92, 200)},
      {"one byte more", longer},
  };
  ASSERT_TRUE(Recording::parse(good));
  for (const auto& c : cases) EXPECT_FALSE(Recording::parse(c.bytes)) << c.what;
  // Every proper prefix of a valid file, down to the empty one, must be refused.
  for (std::size_t cut = 0; cut < good.size(); ++cut) {
    ASSERT_FALSE(Recording::parse(std::span(good).first(cut))) << "cut at " << cut;
  }
}

TEST(RecordingFile, FileNames) {
  Recording r = sampleRecording();
  // The name is the table name, the first game's initials with the space as '_', that game's first
  // score without leading zeros and the stamp, under a fixed prefix and with the .RPL extension.
  EXPECT_EQ(r.fileName("20261213-1915"), "TILTMANIA-QUIZNITE-A_B-123456789012-20261213-1915.RPL");
  const struct {
    std::uint8_t table;
    std::array<std::uint8_t, 3> initials;
    std::uint64_t points;
    const char* expected;
  } cases[] = {
      {0, {'Z', 'O', 'E'}, 12345, "TILTMANIA-CARNIVAL-ZOE-12345-S.RPL"},
      {1, {'A', '1', 'B'}, 0, "TILTMANIA-TURBOJAM-----0-S.RPL"},
      {3, {0, 0, 0}, 7, "TILTMANIA-GRAVEYRD-----7-S.RPL"},
      {3, {'a', 'b', 'c'}, 7, "TILTMANIA-GRAVEYRD-----7-S.RPL"},
  };
  // Initials holding a digit, a zero byte or lowercase letters come out as a whole '---', and a
  // score of 0 prints as 0.
  for (const auto& c : cases) {
    r.table = c.table;
    r.games = {{1, false, {score(c.points)}, c.initials}};
    EXPECT_EQ(r.fileName("S"), c.expected);
  }
  // With no scores, or with no games at all, the score part falls back to 0.
  r.games[0].scores.clear();
  EXPECT_EQ(r.fileName("S"), "TILTMANIA-GRAVEYRD-----0-S.RPL");
  r.games.clear();
  EXPECT_EQ(r.fileName("S"), "TILTMANIA-GRAVEYRD-----0-S.RPL");
}

TEST(RecordingFile, SavesUnderAFreeName) {
  test::TempDir dir;
  const Recording r = sampleRecording();
  // Each save with the same stamp finds the plain name taken and tries -2, then -3, inside a
  // replays folder under the given path.
  const auto first = saveRecording(r, dir.path(), "20261213-1915");
  const auto second = saveRecording(r, dir.path(), "20261213-1915");
  const auto third = saveRecording(r, dir.path(), "20261213-1915");
  ASSERT_TRUE(first && second && third);
  const auto folder = dir / "replays";
  EXPECT_EQ(*first, folder / "TILTMANIA-QUIZNITE-A_B-123456789012-20261213-1915.RPL");
  EXPECT_EQ(*second, folder / "TILTMANIA-QUIZNITE-A_B-123456789012-20261213-1915-2.RPL");
  EXPECT_EQ(*third, folder / "TILTMANIA-QUIZNITE-A_B-123456789012-20261213-1915-3.RPL");
  EXPECT_EQ(loadRecording(*third), r);
  // No .tmp file is left beside the saved one.
  EXPECT_FALSE(std::filesystem::exists(third->string() + ".tmp"));

  // A per-user folder that is a file: nothing can be written.
  test::writeBytes(dir / "blocked", {1});
  // dir/blocked is a file, so no replays folder can be made under it and saveRecording gives back
  // nothing.
  EXPECT_FALSE(saveRecording(r, dir / "blocked", "x"));
  // recordingStamp has the same 13-character length as the stamp passed above.
  EXPECT_EQ(recordingStamp().size(), 13u);
}

TEST(RecordingFile, LoadRefusesHugeFiles) {
  test::TempDir dir;
  Bytes bytes = Recording{}.serialize();
  test::writeBytes(dir / "big.RPL", bytes);
  // resize_file pads the file with zero bytes to one past maxRecordingBytes. loadRecording refuses
  // it by its size, and it also refuses a file that does not exist.
  std::filesystem::resize_file(dir / "big.RPL", maxRecordingBytes + 1);
  EXPECT_FALSE(loadRecording(dir / "big.RPL"));
  EXPECT_FALSE(loadRecording(dir / "missing.RPL"));
}

}  // namespace
}  // namespace lumen
