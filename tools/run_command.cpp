// tiltmania-tool run: plays a table without a window or sound for a number
// of frames, with keys from a script, and prints where the ball is and a
// digest of the table's memory as JSON, so that what a table does with given
// keys can be seen, compared and kept in tests. It also plays a recording
// file as the game would, and tells whether the game ends as recorded (or
// shows one frame of it, as a player watching it goes there), and writes the
// recording of a scripted run.
#include <algorithm>
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "base/data_error.h"
#include "base/files.h"
#include "data/game_files.h"
#include "data/settings.h"
#include "data/sha256.h"
#include "engine/derived_offset_maps.h"
#include "engine/engine.h"
#include "render/png.h"
#include "render/recording_player.h"
#include "render/screen_modes.h"
#include "render/table_screen.h"
#include "replay/headless_table.h"
#include "replay/key_script.h"
#include "replay/score_text.h"
#include "replay/table_files.h"
#include "tables/flow.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

constexpr const char* usage =
    "usage: tiltmania-tool run (PROGRAM | --data FOLDER) [--table N] [--seed S] [--frames F] [--keys FILE] "
    "[--maps FILE] [--settings BALLS] [--high-scores FOLDER] [--dump FILE] [--picture FILE.png [--res MODE]] [--record OUT.RPL]\n"
    "       tiltmania-tool run --recording FILE.RPL [--data FOLDER] [--frames F] [--dump FILE] [--picture FILE.png [--res MODE]]";

struct RunArguments {
  std::optional<std::filesystem::path> program;
  std::optional<std::filesystem::path> dataFolder;
  int table = 1;
  std::uint64_t seed = 0;
  std::uint32_t frames = 600;
  bool framesGiven = false;
  std::uint8_t balls = GameSettings{}[GameSettings::balls];
  std::optional<std::filesystem::path> keys;
  std::optional<std::filesystem::path> maps;
  std::optional<std::filesystem::path> highScores;
  std::optional<std::filesystem::path> dump;
  std::optional<std::filesystem::path> picture;
  std::uint8_t screenMode = 0;
  std::optional<std::filesystem::path> recording;
  std::optional<std::filesystem::path> record;
};

// Nothing (after a message) when the arguments are not usable.
std::optional<RunArguments> parseArguments(std::span<const std::string> args) {
  RunArguments parsed;
  const auto fail = [](const std::string& why) {
    std::fprintf(stderr, "tiltmania-tool run: %s\n%s\n", why.c_str(), usage);
    return std::nullopt;
  };
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& arg = args[i];
    if (arg.starts_with("--")) {
      if (i + 1 >= args.size()) return fail(arg + " needs a value");
      const std::string& value = args[++i];
      if (arg == "--data") parsed.dataFolder = pathFromText(value);
      else if (arg == "--keys") parsed.keys = pathFromText(value);
      else if (arg == "--maps") parsed.maps = pathFromText(value);
      else if (arg == "--dump") parsed.dump = pathFromText(value);
      else if (arg == "--high-scores") parsed.highScores = pathFromText(value);
      else if (arg == "--picture") parsed.picture = pathFromText(value);
      else if (arg == "--recording") parsed.recording = pathFromText(value);
      else if (arg == "--record") parsed.record = pathFromText(value);
      else if (arg == "--res") parsed.screenMode = screenModeWord(value);
      else if (arg == "--table") {
        if (!readNumber(value, parsed.table) || parsed.table < 1 || parsed.table > 4) {
          return fail("--table takes 1, 2, 3 or 4");
        }
      } else if (arg == "--seed") {
        if (!readNumber(value, parsed.seed)) return fail("--seed takes a whole number from 0 to 2^64 - 1");
      } else if (arg == "--settings") {
        if (value != "3" && value != "5") return fail("--settings takes the balls a game: 3 or 5");
        parsed.balls = static_cast<std::uint8_t>(value[0] - '0');
      } else if (arg == "--frames") {
        if (!readNumber(value, parsed.frames)) return fail("--frames takes a whole number from 0 to 2^32 - 1");
        parsed.framesGiven = true;
      } else {
        return fail("unknown option " + arg);
      }
    } else if (!parsed.program && !arg.empty() && arg[0] != '-') {
      parsed.program = pathFromText(arg);
    } else {
      return fail("unexpected argument " + arg);
    }
  }
  if (parsed.recording) {
    if (parsed.program || parsed.keys || parsed.record || parsed.maps) {
      return fail("--recording plays the recording's own table and keys");
    }
    return parsed;
  }
  if (parsed.program.has_value() == parsed.dataFolder.has_value()) return fail("give either a PROGRAM or --data FOLDER");
  if (parsed.maps && parsed.dataFolder) return fail("--maps goes with a PROGRAM; a folder's maps are found as the game finds them");
  return parsed;
}

Bytes readOrThrow(const std::filesystem::path& path) {
  std::optional<Bytes> bytes = readFile(path);
  if (!bytes) throw DataError("cannot read " + pathText(path));
  return *bytes;
}

// The built-in offset maps with the rows of --maps added (none without).
std::shared_ptr<const OffsetMaps> extraMaps(const RunArguments& args) {
  if (!args.maps) return nullptr;
  const Bytes rows = readOrThrow(*args.maps);
  try {
    return std::make_shared<const OffsetMaps>(
        combineMaps(OffsetMaps::instance(), OffsetMaps(std::string_view(reinterpret_cast<const char*>(rows.data()), rows.size()))));
  } catch (const std::invalid_argument& error) {
    throw DataError(pathText(*args.maps) + ": " + error.what());
  }
}

// Table 1 to 4's program, music and offset maps: the folder's files found as
// the game finds them (in --data, or where the game itself would look), or
// the program named, the music of its table beside it and the rows of --maps.
TableFiles tableFiles(const RunArguments& args, int table) {
  if (args.program) {
    const std::string musicName = "TABLE" + std::to_string(table) + ".MOD";
    const std::filesystem::path folder = args.program->parent_path().empty() ? "." : args.program->parent_path();
    const std::optional<std::filesystem::path> music = findFile(folder, musicName);
    if (!music) throw DataError("missing game file " + musicName + " in " + pathText(folder));
    return {readOrThrow(*args.program), readOrThrow(*music), extraMaps(args)};
  }
  return readTableFiles(locateGameFiles(args.dataFolder), table - 1, perUserFolder());
}

std::string jsonText(std::string_view text) {
  return jsonString(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

// The game as the table's flow keeps it: players, whose turn and which
// ball (0 for both in attract mode, where the flow's counters have run past
// the last game), each player's score, and the table's high scores.
std::string gameJson(Flow& flow) {
  const bool inGame = flow.inGame();
  std::string json = "\"players\": " + std::to_string(flow.playerCount()) +
                     ", \"player\": " + std::to_string(inGame ? flow.currentPlayer() : 0) +
                     ", \"ball_number\": " + std::to_string(inGame ? flow.ballNumber() : 0) + ", \"scores\": [";
  for (int p = 1; p <= flow.playerCount(); ++p) json += (p > 1 ? ", " : "") + jsonText(flow.scoreText(p));
  json += std::string("], \"game_over\": ") + (inGame ? "false" : "true") + ", \"high_scores\": [";
  const TableHighScores entries = highScoreEntries(flow.highScores());
  for (std::size_t e = 0; e < entries.size(); ++e) {
    json += (e > 0 ? ", " : "") + std::string("{\"name\": ") +
            jsonString(entries[e].name) + ", \"score\": " + jsonText(scoreText(entries[e].digits)) + "}";
  }
  return json + "], ";
}

void writeScreen(const TableScreen& screen, const std::filesystem::path& path) {
  if (!writePng(path, screen.picture(), tableFrameWidth, screen.frameHeight(), false)) {
    throw DataError("cannot write " + pathText(path));
  }
}

// The table screen's picture of the last frame in the chosen screen mode,
// composed as the game's window composes it, after the same frames and keys.
void writeScreenPicture(const RunArguments& args, const Bytes& program, const Bytes& music, Recording start,
                        std::span<const RecordingEvent> events, std::shared_ptr<const OffsetMaps> maps) {
  start.settings[GameSettings::screenMode] = args.screenMode;
  TableScreen screen(program, music, start, std::move(maps));
  auto next = events.begin();
  for (std::uint32_t frame = 0; frame < args.frames; ++frame) {
    for (; next != events.end() && next->frame <= frame; ++next) {
      if (next->kind != RecordingEvent::musicWord) screen.key(static_cast<int>(next->value), next->kind == RecordingEvent::keyPressed);
    }
    screen.step();
    screen.advanceMusic(1.0 / 60.0);
  }
  writeScreen(screen, args.picture.value());
}

// The picture of the recording's frame --frames (its last without), shown
// as a player watching it goes there.
void writeRecordingPicture(const RunArguments& args, const TableFiles& files, Recording recording) {
  Recording start = recording;
  start.settings[GameSettings::screenMode] = args.screenMode;
  TableScreen screen(files.program, files.music, start, files.maps);
  screen.setPlayback(&recording);
  RecordingPlayer player(screen, recording, true);
  player.seek(args.framesGiven ? args.frames : recording.frames);
  writeScreen(screen, args.picture.value());
}

// `extra` goes before the closing brace.
void printResult(HeadlessTable& table, const std::string& extra = "") {
  Engine& engine = table.engine();
  const std::string game = table.flow() != nullptr ? gameJson(*table.flow()) : "";
  std::printf("{\"table\": %d, \"seed\": %llu, \"frames\": %u, \"stopped\": %s, "
              "\"ball\": {\"x\": %d, \"y\": %d, \"level\": %d}, %s\"data_sha256\": \"%s\"%s}\n",
              table.recording().table + 1, static_cast<unsigned long long>(table.recording().seed), table.frames(),
              engine.stopped() ? "true" : "false", static_cast<std::int16_t>(engine.DW<0x2EE0>()),
              static_cast<std::int16_t>(engine.DW<0x2EE2>()), engine.D<0x331A>() != 0 ? 1 : 0, game.c_str(),
              sha256Hex(engine.dataSegment()).c_str(), extra.c_str());
}

void dump(const RunArguments& args, HeadlessTable& table) {
  if (args.dump && !writeFileAtomically(*args.dump, table.engine().dataSegment())) {
    throw DataError("cannot write " + pathText(*args.dump));
  }
}

// The recording played as the game plays it; the game it ends with, and
// whether that is the game the recording holds.
int playRecording(const RunArguments& args) {
  const std::optional<Recording> recording = loadRecording(*args.recording);
  if (!recording) {
    std::fprintf(stderr, "not a recording this version can play: %s\n", pathText(*args.recording).c_str());
    return 1;
  }
  try {
    const TableFiles files = tableFiles(args, recording->table + 1);
    HeadlessTable table(files.program, files.music, *recording, files.maps);
    table.start();
    if (args.framesGiven) {
      table.run(recording->events, std::min(args.frames, recording->frames), &*recording);
    } else {
      table.play(*recording);
    }
    dump(args, table);
    if (args.picture) writeRecordingPicture(args, files, *recording);
    const std::vector<GameResult>& games = table.recording().games;
    const std::string result = games.empty() ? "null" : gameResultJson(games.front());
    printResult(table, ", \"result\": " + result + ", \"matches\": " + (games == recording->games ? "true" : "false"));
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tiltmania-tool run: %s\n", error.what());
    return 1;
  }
  return 0;
}

int runTable(std::span<const std::string> arguments) {
  const std::optional<RunArguments> args = parseArguments(arguments);
  if (!args) return 2;
  if (args->recording) return playRecording(*args);
  std::vector<RecordingEvent> events;
  if (args->keys) {
    const std::optional<Bytes> script = readFile(*args->keys);
    if (!script) {
      std::fprintf(stderr, "tiltmania-tool run: cannot read %s\n", pathText(*args->keys).c_str());
      return 1;
    }
    try {
      events = parseKeyScript(std::string_view(reinterpret_cast<const char*>(script->data()), script->size()));
    } catch (const KeyScriptError& error) {
      std::fprintf(stderr, "tiltmania-tool run: %s: %s\n", pathText(*args->keys).c_str(), error.what());
      return 2;
    }
  }
  try {
    const auto [program, music, maps] = tableFiles(*args, args->table);
    Recording start = defaultStart(args->table - 1, args->seed);
    start.settings[GameSettings::balls] = args->balls;
    if (args->highScores) {
      // The table's TABLEn.HI in that folder as the game reads it (the
      // defaults without one).
      start.highScores = highScoreBytes(readSettings(*args->highScores, std::nullopt).highScores[args->table - 1]);
    }
    if (args->picture) writeScreenPicture(*args, program, music, start, events, maps);
    HeadlessTable table(program, music, start, maps);
    table.start();
    table.run(events, args->frames);
    dump(*args, table);
    if (args->record && !writeFileAtomically(*args->record, table.recording().serialize())) {
      throw DataError("cannot write " + pathText(*args->record));
    }
    if (args->highScores && table.flow() != nullptr &&
        !writeHighScores(*args->highScores, args->table - 1, highScoreEntries(table.flow()->highScores()))) {
      throw DataError("cannot write the high scores in " + pathText(*args->highScores));
    }
    printResult(table);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "tiltmania-tool run: %s\n", error.what());
    return 1;
  }
  return 0;
}

const ToolCommand registration{"run", "run (PROGRAM | --data FOLDER) [--table N] [--seed S] [--frames F] [--keys FILE] [--maps FILE] [--settings BALLS] [--high-scores FOLDER] [--dump FILE] [--picture FILE.png [--res MODE]] [--record OUT.RPL] | run --recording FILE.RPL [--data FOLDER] [--frames F] [--dump FILE] [--picture FILE.png [--res MODE]]  plays a table (or a recording) without a window and prints the ball, the game and a digest as JSON", &runTable};

}  // namespace
}  // namespace lumen
