#pragma once
// The one exception for problems with the game's files and tables: a file
// that cannot be read or is not what the game shipped, a routine that is not
// written yet, an offset with no place in a table. Its message is shown to
// the player (or ends the one table that raised it).
#include <stdexcept>
#include <string>

namespace lumen {

class DataError : public std::runtime_error {
 public:
  explicit DataError(const std::string& message) : std::runtime_error(message) {}
};

}  // namespace lumen
