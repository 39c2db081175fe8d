#pragma once
// The check of a posted run: its recording replayed on the table programs of
// the game folder, through the same table runner the game plays with, and
// the replayed game's result compared with the one the run claims.
#include <array>
#include <cstdint>
#include <filesystem>

#include "replay/table_files.h"
#include "server/run_verifier.h"

namespace lumen {

class ReplayVerifier final : public RunVerifier {
 public:
  // A recording longer than this is not replayed: two hours of play.
  static constexpr std::uint32_t maxFrames = 2 * 60 * 60 * 60;

  // Reads the four tables' programs and music from the game folder; throws
  // DataError when one cannot be read.
  explicit ReplayVerifier(const std::filesystem::path& dataFolder);
  // Safe to call from several threads at once.
  Verdict verify(const Recording& recording) override;

 private:
  std::array<TableFiles, 4> tables_;
};

}  // namespace lumen
