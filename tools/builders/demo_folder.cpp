/*
 * Makes the demo game files in memory and writes them into a folder. demoTable builds each table's
 * program once per process and hands back a copy; demoFile maps each file name the game looks for
 * to its builder; writeDemoFolder asks demoFile for every name in gameFileNames and writes the
 * bytes to disk.
 */
#include "tools/builders/demo_folder.h"

#include <stdexcept>
#include <string>
#include <system_error>

#include "base/files.h"
#include "data/game_files.h"
#include "tools/builders/demo_carnival.h"
#include "tools/builders/demo_graveyard.h"
#include "tools/builders/demo_intro.h"
#include "tools/builders/demo_music.h"
#include "tools/builders/demo_quiz_night.h"
#include "tools/builders/demo_turbo_jam.h"

namespace lumen::test {

// Each program is made once a process: the folder, the chooser's panels and
// the picture set all read it.
std::vector<std::uint8_t> demoTable(int table) {
  // Each static is built on the first call for its table only; every later call returns a copy of
  // it.
  if (table == 1) {
    static const std::vector<std::uint8_t> carnival = demoCarnivalGame();
    return carnival;
  }
  if (table == 2) {
    static const std::vector<std::uint8_t> turboJam = demoTurboJam();
    return turboJam;
  }
  if (table == 3) {
    static const std::vector<std::uint8_t> quizNight = demoQuizNight();
    return quizNight;
  }
  if (table == 4) {
    static const std::vector<std::uint8_t> graveyard = demoGraveyard();
    return graveyard;
  }
  throw std::invalid_argument("tables are numbered 1 to 4");
}

std::vector<std::uint8_t> demoFile(std::string_view name) {
  if (name == "INTRO.PRG") return demoIntro();
  if (name == "INTRO.MOD") return demoModule(DemoTune::intro);
  if (name == "MOD2.MOD") return demoModule(DemoTune::menu);
  constexpr std::string_view tablePrefix = "TABLE";
  // For example "TABLE3.MOD" has ten characters and the prefix, and name[5] gives table 3; its
  // tune is the carnival enumerator plus 2.
  if (name.size() == 10 && name.substr(0, 5) == tablePrefix && name[5] >= '1' && name[5] <= '4') {
    const int table = name[5] - '0';
    if (name.substr(6) == ".PRG") return demoTable(table);
    if (name.substr(6) == ".MOD") return demoModule(static_cast<DemoTune>(static_cast<int>(DemoTune::carnival) + table - 1));
  }
  throw std::invalid_argument("not a game file: " + std::string(name));
}

void writeDemoFolder(const std::filesystem::path& folder) {
  std::error_code error;
  // The error_code overload does not throw, so a folder that already exists is no failure here.
  std::filesystem::create_directories(folder, error);
  for (std::string_view name : gameFileNames) {
    const std::filesystem::path path = folder / name;
    // A failed write stops the loop, and files written before it stay in the folder.
    if (!writeFileAtomically(path, demoFile(name))) throw std::runtime_error("cannot write " + pathText(path));
  }
}

}  // namespace lumen::test
