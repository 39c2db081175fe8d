/*
 * Locates the player's copy of the game and resolves its files. Folder lookups go through
 * findFile, which matches names ignoring ASCII case; checkFile reads and hashes one file against a
 * known digest, differingFiles gathers the names whose verdict is neither matches nor notKnown,
 * and isGameFolder joins a presence test with that comparison. locateGameFolder picks a single
 * candidate folder, and makeGameFiles then maps every name in gameFileNames to its path as spelled
 * on disk. SDL supplies the per-user and program folders.
 */
#include "data/game_files.h"

#include <SDL3/SDL_filesystem.h>
#include <SDL3/SDL_stdinc.h>

#include <algorithm>

#include "base/data_error.h"
#include "base/error_box.h"
#include "base/files.h"
#include "base/log.h"
#include "data/sha256.h"

namespace lumen {

// The order must match GameFiles::paths after its folder slot: entry i here lands in paths[1 + i]
// in makeGameFiles.
const std::array<std::string_view, 11> gameFileNames = {
    "INTRO.PRG",  "TABLE1.PRG", "TABLE2.PRG", "TABLE3.PRG", "TABLE4.PRG", "TABLE1.MOD",
    "TABLE2.MOD", "TABLE3.MOD", "TABLE4.MOD", "INTRO.MOD",  "MOD2.MOD"};

namespace {
// Only the letters A to Z are folded; every other byte, including those of non-ASCII characters,
// must match exactly.
char lowerAscii(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool sameIgnoringCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lowerAscii(x) == lowerAscii(y); });
}

// SDL hands over a string the caller must free, so it is converted before SDL_free; a null result
// gives an empty path, which locateGameFolder and the settings writers treat as having no per-user
// folder.
std::filesystem::path pathFromSdl(char* text) {
  if (!text) return {};
  std::filesystem::path path = pathFromText(text);
  SDL_free(text);
  return path;
}
}  // namespace

std::filesystem::path perUserFolder() { return pathFromSdl(SDL_GetPrefPath("Lumen", "Tiltmania")); }

std::filesystem::path baseFolder() {
  // Null or an empty string falls back to the current folder; the error code keeps current_path
  // from throwing and gives an empty path if it fails.
  const char* base = SDL_GetBasePath();  // owned by SDL
  if (base && *base) return pathFromText(base);
  std::error_code ignored;
  return std::filesystem::current_path(ignored);
}

std::filesystem::path resourceFolderFor(const std::filesystem::path& base) {
  std::error_code error;
  if (std::filesystem::is_directory(base / "shaders", error)) return base;
  // lexically_normal folds the relative steps joined onto base, so the returned folder reads as a
  // plain path.
  const std::filesystem::path installed = (base / LUMEN_DATA_FROM_BIN).lexically_normal();
  if (std::filesystem::is_directory(installed / "shaders", error)) return installed;
  return base;
}

std::filesystem::path resourceFolder() { return resourceFolderFor(baseFolder()); }

std::filesystem::path gameFolderUnder(const std::filesystem::path& perUser) { return perUser / "TILTMANIA"; }

std::optional<std::filesystem::path> findFile(const std::filesystem::path& folder, std::string_view name) {
  std::error_code error;
  if (!std::filesystem::is_directory(folder, error)) return std::nullopt;
  std::filesystem::directory_iterator entries(folder, error);
  if (error) return std::nullopt;
  // The first match in the order the filesystem lists entries is returned, so with two names
  // differing only in case either one may be found.
  for (const auto& entry : entries) {
    if (sameIgnoringCase(pathText(entry.path().filename()), name)) return entry.path();
  }
  return std::nullopt;
}

FileCheck checkFile(const std::filesystem::path& folder, const KnownFile& known) {
  FileCheck check;
  check.path = findFile(folder, known.name);
  // No file found: verdict stays missing, with size 0 and an empty digest.
  if (!check.path) return check;
  std::optional<Bytes> bytes = readFile(*check.path);
  if (!bytes) {
    check.verdict = FileCheck::Verdict::unreadable;
    return check;
  }
  check.size = bytes->size();
  check.digest = sha256Hex(*bytes);
  // An empty known digest cannot be compared, so a file that was read is notKnown rather than
  // matches.
  if (known.digest.empty()) check.verdict = FileCheck::Verdict::notKnown;
  else check.verdict = check.digest == known.digest ? FileCheck::Verdict::matches : FileCheck::Verdict::differs;
  return check;
}

std::vector<std::string> differingFiles(const std::filesystem::path& folder, std::span<const KnownFile> known) {
  std::vector<std::string> differing;
  for (const KnownFile& row : known) {
    FileCheck check = checkFile(folder, row);
    // Missing and unreadable files count as differing here, so a folder lacking any listed file is
    // refused by isGameFolder.
    if (check.verdict != FileCheck::Verdict::matches && check.verdict != FileCheck::Verdict::notKnown) {
      differing.emplace_back(row.name);
    }
  }
  return differing;
}

bool isGameFolder(const std::filesystem::path& folder, std::span<const KnownFile> known) {
  // These two presence checks come first so that a folder plainly without the game is refused
  // before every file is read and hashed.
  if (!findFile(folder, "INTRO.PRG") || !findFile(folder, "TABLE1.PRG")) return false;
  if (!differingFiles(folder, known).empty()) {
    logInfo(pathText(folder) + " holds a different release of the game; skipping it");
    return false;
  }
  return true;
}

std::optional<std::filesystem::path> locateGameFolder(const std::optional<std::filesystem::path>& dataDir, const std::filesystem::path& perUser,
                                                      std::span<const KnownFile> known) {
  std::optional<std::filesystem::path> found;
  // A given --data folder is the only place looked at: when it fails, the per-user folder is not
  // tried.
  if (dataDir) {
    if (isGameFolder(*dataDir, known)) found = *dataDir;
  } else if (!perUser.empty()) {
    std::filesystem::path folder = gameFolderUnder(perUser);
    if (isGameFolder(folder, known)) found = folder;
  }
  // The warning is given only for an accepted folder in which at least one row could not be
  // compared.
  if (found && std::any_of(known.begin(), known.end(), [](const KnownFile& row) { return row.digest.empty(); })) {
    logWarn("the game files could not be checked against the supported release");
  }
  return found;
}

GameFiles makeGameFiles(const std::filesystem::path& folder) {
  GameFiles files;
  // Slot 0 holds the folder itself; the eleven files follow in slots 1 to 11.
  files.paths[0] = folder;
  for (std::size_t i = 0; i < gameFileNames.size(); ++i) {
    std::optional<std::filesystem::path> path = findFile(folder, gameFileNames[i]);
    if (!path) throw DataError("missing game file " + std::string(gameFileNames[i]) + " in " + pathText(folder));
    files.paths[1 + i] = *path;
  }
  return files;
}

std::string missingFilesText(const std::filesystem::path& perUser) {
  return "The original Tiltmania files were not found.\n\n"
         "This game reads the artwork, music and tables from your own copy of the 1994\n"
         "MS-DOS release. Put INTRO.PRG, TABLE1..4.PRG and the MOD files in:\n\n" +
         pathText(gameFolderUnder(perUser)) + "\n\nor start the game with:  --data /path/to/pinball";
}

void showMissingFiles(const std::filesystem::path& perUser) {
  const std::string text = missingFilesText(perUser);
  // The game ends with 1 after this box, and so it does when stopped during it.
  showErrorBox("Tiltmania", text, nullptr, 1);
}

}  // namespace lumen
