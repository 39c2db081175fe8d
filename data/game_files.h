#pragma once
// Finding the player's copy of the 1994 release and checking it is the one
// the tables are written against.
#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>


namespace lumen {

// A verified file of the supported release. An empty digest means the value
// is not known to this build: the file must be present and readable, and is
// not compared.
struct KnownFile {
  std::string_view name;
  std::string_view digest;  // 64 lower-case hexadecimal digits, or empty
};

extern const std::array<KnownFile, 10> knownFiles;

// The located copy: the folder and the eleven files as spelled on disk.
struct GameFiles {
  // folder, INTRO.PRG, TABLE1..4.PRG, TABLE1..4.MOD, INTRO.MOD, MOD2.MOD
  std::array<std::filesystem::path, 12> paths;

  const std::filesystem::path& folder() const { return paths[0]; }
  const std::filesystem::path& introProgram() const { return paths[1]; }
  const std::filesystem::path& tableProgram(int table) const { return paths[2 + table]; }  // table 0..3
  const std::filesystem::path& tableMusic(int table) const { return paths[6 + table]; }    // table 0..3
  const std::filesystem::path& introMusic() const { return paths[10]; }
  const std::filesystem::path& menuMusic() const { return paths[11]; }
};

// The names of GameFiles' eleven files, in its order.
extern const std::array<std::string_view, 11> gameFileNames;

std::filesystem::path perUserFolder();
std::filesystem::path baseFolder();

// The folder of the shaders and font.png for a program in `base`: `base`
// itself when it holds a shaders folder (a build, an unpacked release),
// else the installed data folder reached from it, else `base`.
std::filesystem::path resourceFolderFor(const std::filesystem::path& base);
// resourceFolderFor(baseFolder()).
std::filesystem::path resourceFolder();

// The first entry of the folder whose name equals NAME ignoring ASCII case.
std::optional<std::filesystem::path> findFile(const std::filesystem::path& folder, std::string_view name);

// One verified file as found in a folder.
struct FileCheck {
  enum class Verdict { missing, unreadable, matches, differs, notKnown };
  std::optional<std::filesystem::path> path;
  std::uint64_t size = 0;
  std::string digest;  // empty unless the file was read
  Verdict verdict = Verdict::missing;
};

FileCheck checkFile(const std::filesystem::path& folder, const KnownFile& known);

std::vector<std::string> differingFiles(const std::filesystem::path& folder,
                                        std::span<const KnownFile> known = knownFiles);

bool isGameFolder(const std::filesystem::path& folder, std::span<const KnownFile> known = knownFiles);

// Where the game's files are: --data alone when given, otherwise the per-user
// TILTMANIA folder.
std::optional<std::filesystem::path> locateGameFolder(const std::optional<std::filesystem::path>& dataDir,
                                                      const std::filesystem::path& perUser,
                                                      std::span<const KnownFile> known = knownFiles);

// Throws DataError naming the first file that is missing.
GameFiles makeGameFiles(const std::filesystem::path& folder);

std::filesystem::path gameFolderUnder(const std::filesystem::path& perUser);

// The text of the missing-files box, naming the per-user TILTMANIA folder.
std::string missingFilesText(const std::filesystem::path& perUser);

// Shows the missing-files box and returns when the player closes it.
void showMissingFiles(const std::filesystem::path& perUser);

}  // namespace lumen
