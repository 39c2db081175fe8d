// tiltmania-tool replay: a recording file shown as one JSON object.
#include <cstdio>
#include <span>
#include <string>

#include "base/files.h"
#include "replay/recording.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

// Digit values become characters by adding '0', so the digits 1, 2, 0 give the JSON string "120".
std::string digitString(std::span<const std::uint8_t> digits) {
  std::string text;
  for (std::uint8_t d : digits) text += static_cast<char>('0' + d);
  return jsonString(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

std::string bool_(bool value) { return value ? "true" : "false"; }

// Builds the JSON by hand with the fields in a fixed order; strings go through jsonString and
// numbers through to_string.
std::string recordingJson(const Recording& r) {
  std::string out = "{\"table\":" + std::to_string(r.table) + ",\"seed\":" + std::to_string(r.seed) + ",\"settings\":[";
  for (std::size_t i = 0; i < r.settings.size(); ++i) out += (i ? "," : "") + std::to_string(r.settings[i]);
  out += "],\"highScores\":[";
  for (std::size_t i = 0; i < r.highScores.size(); ++i) {
    // Each high-score entry holds 12 digit values followed by the bytes of the name.
    const auto entry = std::span(r.highScores[i]);
    out += std::string(i ? "," : "") + "{\"digits\":" + digitString(entry.first(12)) +
           ",\"name\":" + jsonString(entry.subspan(12)) + "}";
  }
  out += "],\"cheat\":" + bool_(r.cheat) + ",\"slow\":" + bool_(r.slow) + ",\"balls\":" + std::to_string(r.balls) +
         ",\"viewRow\":" + std::to_string(r.viewRow) + ",\"viewFine\":" + std::to_string(r.viewFine) +
         ",\"frames\":" + std::to_string(r.frames) + ",\"events\":[";
  for (std::size_t i = 0; i < r.events.size(); ++i) {
    const auto& e = r.events[i];
    out += std::string(i ? "," : "") + "{\"frame\":" + std::to_string(e.frame) + ",\"kind\":" + std::to_string(e.kind) +
           ",\"value\":" + std::to_string(e.value) + "}";
  }
  out += "],\"games\":[";
  for (std::size_t i = 0; i < r.games.size(); ++i) {
    out += std::string(i ? "," : "") + gameResultJson(r.games[i]);
  }
  return out + "]}";
}

}  // namespace

// Outside the anonymous namespace because tool_registry.h declares it for other commands to use.
std::string gameResultJson(const GameResult& g) {
  std::string out = "{\"frame\":" + std::to_string(g.frame) + ",\"quit\":" + bool_(g.quit) + ",\"scores\":[";
  // Each player's score is a digit string, so any leading zeros are kept.
  for (std::size_t s = 0; s < g.scores.size(); ++s) out += (s ? "," : "") + digitString(g.scores[s]);
  return out + "],\"initials\":" + jsonString(g.initials) + "}";
}

namespace {

int runReplay(std::span<const std::string> args) {
  // Exactly one argument, else usage and exit code 2.
  if (args.size() != 1) {
    std::fprintf(stderr, "usage: tiltmania-tool replay FILE.RPL\n");
    return 2;
  }
  std::string reason;
  const auto bytes = readFile(pathFromText(args[0]), &reason);
  if (!bytes) {
    std::fprintf(stderr, "cannot read %s: %s\n", args[0].c_str(), reason.c_str());
    return 1;
  }
  // Files larger than maxRecordingBytes are turned down without being parsed; both that and a
  // failed parse give exit code 1.
  const auto recording = bytes->size() <= maxRecordingBytes ? Recording::parse(*bytes) : std::nullopt;
  if (!recording) {
    std::fprintf(stderr, "not a recording this version can play: %s\n", args[0].c_str());
    return 1;
  }
  // The whole recording goes out as one line on standard output.
  std::printf("%s\n", recordingJson(*recording).c_str());
  return 0;
}

const ToolCommand registration{"replay", "replay FILE.RPL  prints a recording as JSON", &runReplay};

}  // namespace
}  // namespace lumen
