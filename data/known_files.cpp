#include "data/game_files.h"

namespace lumen {

// The files of the supported release and their SHA-256 digests. The digests
// have to be taken from the release itself; none is known to this build yet,
// so every row is empty ("not known") until they are filled in here.
const std::array<KnownFile, 10> knownFiles = {{
    {"INTRO.PRG", ""},
    {"TABLE1.PRG", ""},
    {"TABLE2.PRG", ""},
    {"TABLE3.PRG", ""},
    {"TABLE4.PRG", ""},
    {"MOD2.MOD", ""},
    {"TABLE1.MOD", ""},
    {"TABLE2.MOD", ""},
    {"TABLE3.MOD", ""},
    {"TABLE4.MOD", ""},
}};

}  // namespace lumen
