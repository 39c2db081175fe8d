/*
 * Turns a Recording into its file bytes and back, names recording files, saves them under a free
 * name and loads them with a size limit. serialize appends fields through a Writer, and parse
 * reads them back in the same order through a Reader. The Reader's failure flag turns any short
 * read into a refusal, and parse checks ranges and counts as it goes. Event frames travel as
 * varint differences from the previous event, so serialize needs events in frame order. fileName
 * gives the name saveRecording tries first, and saveRecording adds a counter to the stamp until
 * the name is free.
 */
#include "replay/recording.h"

#include <algorithm>
#include <cstring>
#include <ctime>
#include <system_error>

#include "base/bytes.h"
#include "base/log.h"

namespace lumen {
namespace {

// parse refuses any other version, so a change to the field layout has to come with a new version
// number here.
constexpr std::array<std::uint8_t, 4> magic{'T', 'M', 'R', 'P'};
constexpr std::uint16_t fileVersion = 3;
// parse refuses key codes above this; music words are not checked against it.
constexpr std::uint32_t highestKey = 55;
// The smallest event (one delta byte, kind, key) and game (no scores).
constexpr std::size_t smallestEvent = 3;
// Four frame bytes, the quit byte, the score count and three initials: 4 + 1 + 1 + 3 = 9.
constexpr std::size_t smallestGame = 9;

// Appends little-endian fields to a growing buffer. take moves the buffer out, so it is called
// once, after the last field.
class Writer {
 public:
  void byte(std::uint8_t value) { bytes_.push_back(value); }
  void u16(std::uint16_t value) {
    bytes_.resize(bytes_.size() + 2);
    putLe16(&bytes_[bytes_.size() - 2], value);
  }
  void u32(std::uint32_t value) {
    bytes_.resize(bytes_.size() + 4);
    putLe32(&bytes_[bytes_.size() - 4], value);
  }
  // Low half first, then high half, which is the order Reader::u64 reads them in.
  void u64(std::uint64_t value) {
    u32(static_cast<std::uint32_t>(value));
    u32(static_cast<std::uint32_t>(value >> 32));
  }
  // Seven bits per byte, lowest first, with the high bit set on every byte but the last. For
  // example, 300 (0x12C) is written as 0xAC 0x02. A 32-bit value never needs more than 5 bytes,
  // which is the limit Reader::varint accepts.
  void varint(std::uint32_t value) {
    while (value >= 0x80) {
      byte(static_cast<std::uint8_t>(value | 0x80));
      value >>= 7;
    }
    byte(static_cast<std::uint8_t>(value));
  }
  void span(std::span<const std::uint8_t> values) { bytes_.insert(bytes_.end(), values.begin(), values.end()); }
  Bytes take() { return std::move(bytes_); }

 private:
  Bytes bytes_;
};

// Reads little-endian fields; any read past the end sets `failed` and gives 0.
class Reader {
 public:
  explicit Reader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool failed() const { return failed_; }
  std::size_t left() const { return bytes_.size() - at_; }
  // Gives a pointer to the next count bytes and moves past them. Once any read has failed, every
  // later read fails too, so callers can check failed() once after a run of reads.
  const std::uint8_t* take(std::size_t count) {
    if (failed_ || count > left()) {
      failed_ = true;
      return nullptr;
    }
    const std::uint8_t* p = &bytes_[at_];
    at_ += count;
    return p;
  }
  std::uint8_t byte() {
    const auto* p = take(1);
    return p ? *p : 0;
  }
  std::uint16_t u16() {
    const auto* p = take(2);
    return p ? le16(p) : 0;
  }
  std::uint32_t u32() {
    const auto* p = take(4);
    return p ? le32(p) : 0;
  }
  std::uint64_t u64() {
    // The low half is read in its own statement so that the two u32 calls happen in file order;
    // within one expression their order would not be fixed.
    const std::uint64_t low = u32();
    return low | std::uint64_t{u32()} << 32;
  }
  // At most 5 bytes, and the value must fit 32 bits.
  std::optional<std::uint32_t> varint() {
    std::uint64_t value = 0;
    for (int i = 0; i < 5; ++i) {
      const std::uint8_t b = byte();
      // byte() gives 0 on a short read, so the failure flag is checked rather than the value.
      if (failed_) return std::nullopt;
      value |= std::uint64_t{b & 0x7fu} << (7 * i);
      if ((b & 0x80) == 0) {
        // A fifth byte can carry bits 28 to 34, so the 64-bit sum is checked against 32 bits. A
        // fifth byte that still has its high bit set ends the loop and gives nothing.
        if (value > 0xffffffffu) return std::nullopt;
        return static_cast<std::uint32_t>(value);
      }
    }
    return std::nullopt;
  }
  template <std::size_t N>
  bool digits(std::array<std::uint8_t, N>& into, std::size_t count) {
    const auto* p = take(count);
    if (!p) return false;
    std::memcpy(into.data(), p, count);
    for (std::size_t i = 0; i < count; ++i) {
      if (p[i] > 9) return false;
    }
    return true;
  }

 private:
  std::span<const std::uint8_t> bytes_;
  std::size_t at_ = 0;
  bool failed_ = false;
};

}  // namespace

// The field order here must match parse field for field.
Bytes Recording::serialize() const {
  Writer w;
  w.span(magic);
  w.u16(fileVersion);
  w.byte(table);
  w.u64(seed);
  w.byte(settings[0]);
  w.byte(settings[1]);
  w.byte(settings[2]);
  w.byte(0);  // the screen mode's place: each player keeps their own
  w.byte(settings[4]);
  w.byte(settings[5]);
  w.byte(cheat ? 1 : 0);
  w.byte(slow ? 1 : 0);
  w.byte(balls);
  w.u16(viewRow);
  w.u16(viewFine);
  // Each entry is 15 bytes: 12 digits, then 3 name characters.
  for (const auto& entry : highScores) w.span(entry);
  w.u32(frames);
  w.u32(static_cast<std::uint32_t>(events.size()));
  // Frames are written as differences from the previous event. Events at frames 5, 5 and 130 give
  // 5, 0 and 125, which is why the events must be in frame order.
  std::uint32_t previous = 0;
  for (const auto& event : events) {
    w.varint(event.frame - previous);
    previous = event.frame;
    w.byte(event.kind);
    // A music word takes four bytes and a key event takes one.
    if (event.kind == RecordingEvent::musicWord) {
      w.u32(event.value);
    } else {
      w.byte(static_cast<std::uint8_t>(event.value));
    }
  }
  w.u32(static_cast<std::uint32_t>(games.size()));
  for (const auto& game : games) {
    w.u32(game.frame);
    w.byte(game.quit ? 1 : 0);
    // The count has a single byte, so at most 255 scores are written and any beyond that are left
    // out.
    const std::size_t count = std::min<std::size_t>(game.scores.size(), 255);
    w.byte(static_cast<std::uint8_t>(count));
    for (std::size_t i = 0; i < count; ++i) w.span(game.scores[i]);
    w.span(game.initials);
  }
  return w.take();
}

// Any short read, wrong magic or version, value out of range, or byte left over gives nothing.
std::optional<Recording> Recording::parse(std::span<const std::uint8_t> bytes) {
  Reader r(bytes);
  Recording rec;
  const auto* start = r.take(4);
  if (!start || std::memcmp(start, magic.data(), 4) != 0) return std::nullopt;
  if (r.u16() != fileVersion) return std::nullopt;
  rec.table = r.byte();
  rec.seed = r.u64();
  rec.settings[0] = r.byte();
  rec.settings[1] = r.byte();
  rec.settings[2] = r.byte();
  // The stored screen mode byte is skipped, so settings[3] is always 0 after parse.
  r.byte();  // the screen mode's place
  rec.settings[3] = 0;
  // The music-off and grey flags, like cheat and slow, are read as 0 or 1 whatever byte is stored.
  rec.settings[4] = r.byte() != 0;
  rec.settings[5] = r.byte() != 0;
  rec.cheat = r.byte() != 0;
  rec.slow = r.byte() != 0;
  rec.balls = r.byte();
  rec.viewRow = r.u16();
  rec.viewFine = r.u16();
  // Thanks to the sticky failure flag, all the header reads are checked here at once. table must
  // be 0-3, and the ANGLE and SCROLLING settings must be 0-2.
  if (r.failed() || rec.table > 3 || rec.settings[1] > 2 || rec.settings[2] > 2) return std::nullopt;
  for (auto& entry : rec.highScores) {
    if (!r.digits(entry, 12)) return std::nullopt;
    const auto* name = r.take(3);
    if (!name) return std::nullopt;
    std::memcpy(&entry[12], name, 3);
  }
  rec.frames = r.u32();
  const std::uint32_t eventCount = r.u32();
  // Each event takes at least 3 bytes, so with 30 bytes left at most 10 events are accepted. This
  // keeps a large count in a short file from reserving memory it could never fill.
  if (r.failed() || eventCount > r.left() / smallestEvent) return std::nullopt;
  rec.events.reserve(eventCount);
  // The frame is summed in 64 bits, so a delta that carries it past 32 bits is caught below rather
  // than wrapping.
  std::uint64_t frame = 0;
  for (std::uint32_t i = 0; i < eventCount; ++i) {
    const auto delta = r.varint();
    if (!delta) return std::nullopt;
    frame += *delta;
    if (frame > 0xffffffffu) return std::nullopt;  // frame numbers are 32-bit
    RecordingEvent event;
    event.frame = static_cast<std::uint32_t>(frame);
    event.kind = r.byte();
    // Only kinds 0-2 exist; anything above musicWord is refused.
    if (event.kind > RecordingEvent::musicWord) return std::nullopt;
    event.value = event.kind == RecordingEvent::musicWord ? r.u32() : r.byte();
    if (r.failed() || (event.kind != RecordingEvent::musicWord && event.value > highestKey)) return std::nullopt;
    rec.events.push_back(event);
  }
  const std::uint32_t gameCount = r.u32();
  // The same bound as for events, at 9 bytes for each game.
  if (r.failed() || gameCount > r.left() / smallestGame) return std::nullopt;
  for (std::uint32_t i = 0; i < gameCount; ++i) {
    GameResult game;
    game.frame = r.u32();
    game.quit = r.byte() != 0;
    const std::uint8_t scoreCount = r.byte();
    // Unlike the high-score entries, game scores are stored as 12 digits with no name.
    for (std::uint8_t s = 0; s < scoreCount; ++s) {
      std::array<std::uint8_t, 12> score{};
      if (!r.digits(score, 12)) return std::nullopt;
      game.scores.push_back(score);
    }
    const auto* initials = r.take(3);
    if (!initials) return std::nullopt;
    std::memcpy(game.initials.data(), initials, 3);
    rec.games.push_back(std::move(game));
  }
  // Bytes left over after the last game make the whole recording invalid.
  if (r.failed() || r.left() != 0) return std::nullopt;
  return rec;
}

// Only the first game counts. Its initials are kept when all three are A-Z or a space, with spaces
// becoming underscores; a zero or any other character gives "---". The score is player 1's digits
// without leading zeros: 000000012340 gives "12340", and no game or no score gives "0". For table
// 1, initials "AB " and stamp "S" the name is TILTMANIA-TURBOJAM-AB_-12340-S.RPL.
std::string Recording::fileName(std::string_view stamp) const {
  static constexpr const char* tags[] = {"CARNIVAL", "TURBOJAM", "QUIZNITE", "GRAVEYRD"};
  std::string initials = "---";
  std::string score = "0";
  if (!games.empty()) {
    std::string kept;
    for (std::uint8_t c : games[0].initials) {
      if (c >= 'A' && c <= 'Z') {
        kept += static_cast<char>(c);
      } else if (c == ' ') {
        kept += '_';
      } else {
        kept.clear();
        break;
      }
    }
    if (kept.size() == 3) initials = kept;
    if (!games[0].scores.empty()) {
      std::uint64_t value = 0;
      // Twelve decimal digits stay below 10^12, well inside 64 bits.
      for (std::uint8_t digit : games[0].scores[0]) value = value * 10 + digit;
      score = std::to_string(value);
    }
  }
  std::string name = "TILTMANIA-";
  // The & 3 keeps the index inside the four tags even for a table number above 3.
  name += tags[table & 3];
  name += "-" + initials + "-" + score + "-";
  name += stamp;
  name += ".RPL";
  return name;
}

std::optional<Recording> loadRecording(const std::filesystem::path& path) {
  std::error_code error;
  const auto size = std::filesystem::file_size(path, error);
  // The size is checked before reading, so a file over maxRecordingBytes (64 MiB) is never loaded,
  // and a failed size query also gives nothing.
  if (error || size > maxRecordingBytes) return std::nullopt;
  const auto bytes = readFile(path);
  if (!bytes) return std::nullopt;
  return Recording::parse(*bytes);
}

// The time is given to the minute, so two recordings saved in the same minute share a stamp;
// saveRecording's counter tells them apart.
std::string recordingStamp() {
  const std::time_t now = std::time(nullptr);
  std::tm local{};
#ifdef _WIN32
  // Both calls fill the local tm, not a shared buffer; the Windows call takes its arguments in the
  // opposite order.
  localtime_s(&local, &now);
#else
  localtime_r(&now, &local);
#endif
  char text[32];
  std::strftime(text, sizeof text, "%Y%m%d-%H%M", &local);
  return text;
}

std::optional<std::filesystem::path> saveRecording(const Recording& recording,
                                                   const std::filesystem::path& userFolder, std::string_view stamp) {
  const std::filesystem::path folder = userFolder / "replays";
  std::filesystem::path path = folder / recording.fileName(stamp);
  std::error_code error;
  // Tries the plain stamp, then stamp-2, stamp-3 and so on. An error from exists counts as a free
  // name and ends the search.
  for (int n = 2; std::filesystem::exists(path, error); ++n) {
    path = folder / recording.fileName(std::string(stamp) + "-" + std::to_string(n));
  }
  std::filesystem::create_directories(folder, error);  // a failure shows in the write
  if (!writeFileAtomically(path, recording.serialize())) {
    logError("cannot write " + pathText(path));
    return std::nullopt;
  }
  logInfo("recorded: " + pathText(path));
  return path;
}

// Takes the first release of takeOverKey in stored order; presses of key 0 do not count.
std::optional<std::uint32_t> Recording::takeOverFrame() const {
  for (const RecordingEvent& event : events) {
    if (event.kind == RecordingEvent::keyReleased && event.value == takeOverKey) return event.frame;
  }
  return std::nullopt;
}

}  // namespace lumen
