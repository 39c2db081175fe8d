// tiltmania-tool check [FOLDER]: what a player runs when the game says it
// cannot find its files. Lists each game file as found, its size, digest and
// whether it is the supported release's, then whether the game would take
// the folder.
#include <SDL3/SDL_init.h>

#include <cstdio>
#include <span>
#include <string>

#include "base/files.h"
#include "data/game_files.h"
#include "tools/tool_registry.h"

namespace lumen {
namespace {

// Turns a verdict into the word printed in the last column; the empty string is returned only for
// a value outside the five named verdicts.
const char* verdictText(FileCheck::Verdict verdict) {
  switch (verdict) {
    case FileCheck::Verdict::missing: return "missing";
    case FileCheck::Verdict::unreadable: return "unreadable";
    case FileCheck::Verdict::matches: return "matches";
    case FileCheck::Verdict::differs: return "differs";
    case FileCheck::Verdict::notKnown: return "not known";
  }
  return "";
}

// Each line starts with the game's name for the file padded to 11 characters; a file with no path
// shows only "missing", an unreadable one shows the name on disk without size or digest, and any
// other shows size, digest and verdict.
void printFile(std::string_view name, const FileCheck& check) {
  if (!check.path) {
    std::printf("%-11.*s missing\n", static_cast<int>(name.size()), name.data());
    return;
  }
  const std::string onDisk = pathText(check.path->filename());
  if (check.verdict == FileCheck::Verdict::unreadable) {
    std::printf("%-11.*s %s  unreadable\n", static_cast<int>(name.size()), name.data(), onDisk.c_str());
    return;
  }
  std::printf("%-11.*s %s  %llu bytes  %s  %s\n", static_cast<int>(name.size()), name.data(), onDisk.c_str(),
              static_cast<unsigned long long>(check.size), check.digest.c_str(), verdictText(check.verdict));
}

// Returns 2 for a usage error, 1 when the folder cannot be read or would not be accepted, and 0
// only when the game would start from it.
int runCheck(std::span<const std::string> arguments) {
  if (arguments.size() > 1) {
    std::fprintf(stderr, "usage: tiltmania-tool check [FOLDER]\n");
    return 2;
  }
  // Exactly one of these is set: dataDir when a FOLDER is given, perUser otherwise;
  // locateGameFolder below gets both.
  std::optional<std::filesystem::path> dataDir;
  std::filesystem::path perUser;
  if (!arguments.empty()) {
    dataDir = pathFromText(arguments[0]);
    std::error_code error;
    const std::filesystem::file_status status = std::filesystem::status(*dataDir, error);
    // Any error from status leaves a status that is not a directory, so a missing folder and a
    // file both end here; exists picks the message.
    if (!std::filesystem::is_directory(status)) {
      std::fprintf(stderr, "cannot read %s: %s\n", arguments[0].c_str(),
                   std::filesystem::exists(status) ? "not a folder" : "no such folder");
      return 1;
    }
  } else {
    perUser = perUserFolder();
    if (perUser.empty()) {
      std::fprintf(stderr, "there is no per-user folder on this system\n");
      return 1;
    }
  }
  const std::filesystem::path folder = dataDir ? *dataDir : gameFolderUnder(perUser);
  std::printf("%s\n", pathText(folder).c_str());
  for (std::string_view name : gameFileNames) {
    // A name absent from knownFiles is checked with an empty second field; if several known rows
    // share the name, the last one wins.
    KnownFile row{name, ""};
    for (const KnownFile& known : knownFiles) {
      if (known.name == name) row = known;
    }
    printFile(name, checkFile(folder, row));
  }
  // Being located is not enough: makeGameFiles must also load the folder, and its exception
  // message becomes the reason it is not accepted.
  const bool accepted = locateGameFolder(dataDir, perUser).has_value();
  if (accepted) {
    try {
      makeGameFiles(folder);
    } catch (const std::exception& error) {
      std::printf("not accepted: %s\n", error.what());
      return 1;
    }
    std::printf("accepted: the game will start from this folder\n");
    return 0;
  }
  std::printf("not accepted: the game will not start from this folder\n");
  return 1;
}

const ToolCommand registration{"check", "check [FOLDER]  check the game files in FOLDER (default: the per-user TILTMANIA folder)", &runCheck};

}  // namespace
}  // namespace lumen
