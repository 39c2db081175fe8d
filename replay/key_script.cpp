/*
 * Parses key scripts line by line. Each line loses everything after '#', is split into words, and
 * must hold a frame, a direction and a key. The first bad line throws KeyScriptError with its line
 * number. Keys are looked up by name first, then read as a decimal code.
 */
#include "replay/key_script.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cstdint>
#include <string>
#include <utility>

namespace lumen {

namespace {

// Names to key codes; 14 entries, searched one by one.
constexpr std::array<std::pair<std::string_view, int>, 14> keyNames{{
    {"left", 1},     // left Shift: the left flipper
    {"right", 2},    // right Shift: the right flipper
    {"nudge", 7},    // Space
    {"plunger", 8},  // cursor down
    {"return", 12},
    {"escape", 13},
    {"f1", 14},
    {"f2", 15},
    {"f3", 16},
    {"f4", 17},
    {"f5", 18},
    {"f6", 19},
    {"f7", 20},
    {"f8", 21},
}};

constexpr int highestKeyCode = 55;

std::vector<std::string_view> words(std::string_view line) {
  std::vector<std::string_view> out;
  std::size_t at = 0;
  while (true) {
    // Space, tab and CR separate words, so CRLF line ends leave no stray field.
    at = line.find_first_not_of(" \t\r", at);
    if (at == std::string_view::npos) break;
    // The last word runs to the end of the line when no separator follows it.
    const std::size_t end = std::min(line.find_first_of(" \t\r", at), line.size());
    out.push_back(line.substr(at, end - at));
    at = end;
  }
  return out;
}

template <typename Number>
bool readNumber(std::string_view text, Number& value) {
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // The whole text must be the number: "12x", " 12" and "+12" fail, as do values out of the type's
  // range and "-1" for the unsigned frame.
  return error == std::errc() && end == text.data() + text.size();
}

std::string quoted(std::string_view text) { return "\"" + std::string(text) + "\""; }

}  // namespace

KeyScriptError::KeyScriptError(int line, const std::string& what)
    : std::runtime_error("line " + std::to_string(line) + ": " + what), line_(line) {}

int scriptKeyCode(std::string_view name) {
  for (const auto& [known, code] : keyNames) {
    if (known == name) return code;
  }
  return 0;
}

std::vector<RecordingEvent> parseKeyScript(std::string_view text) {
  std::vector<RecordingEvent> events;
  int number = 0;
  while (!text.empty()) {
    // Every line counts, blank and comment lines too, so the error numbers match the text.
    ++number;
    const std::size_t end = std::min(text.find('\n'), text.size());
    std::string_view line = text.substr(0, end);
    // Past the last newline the text becomes empty, so a trailing newline adds no line.
    text.remove_prefix(std::min(end + 1, text.size()));
    line = line.substr(0, std::min(line.find('#'), line.size()));
    const std::vector<std::string_view> fields = words(line);
    if (fields.empty()) continue;
    if (fields.size() != 3) throw KeyScriptError(number, "expected FRAME down|up KEY");

    RecordingEvent event;
    if (!readNumber(fields[0], event.frame)) throw KeyScriptError(number, "the frame " + quoted(fields[0]) + " is not a number from 0 to 4294967295");
    // Equal frames are allowed; events at one frame keep their line order.
    if (!events.empty() && event.frame < events.back().frame) {
      throw KeyScriptError(number, "frame " + std::to_string(event.frame) + " comes before the frame of the line above");
    }
    if (fields[1] == "down") event.kind = RecordingEvent::keyPressed;
    else if (fields[1] == "up") event.kind = RecordingEvent::keyReleased;
    else throw KeyScriptError(number, quoted(fields[1]) + " is neither down nor up");

    int code = scriptKeyCode(fields[2]);
    // A name wins; otherwise the word must read as a number from 1 to 55, so "0" is read but
    // rejected.
    if (code == 0 && (!readNumber(fields[2], code) || code < 1 || code > highestKeyCode)) {
      throw KeyScriptError(number, quoted(fields[2]) + " is not a key code from 1 to 55 nor a key name");
    }
    event.value = static_cast<std::uint32_t>(code);
    events.push_back(event);
  }
  return events;
}

}  // namespace lumen
