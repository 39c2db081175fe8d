/*
 * Nine bytes are hashed: the table byte, then the seed's eight bytes, least significant first.
 */
#include "server/run_identity.h"

#include <array>
#include <cstdint>

#include "data/sha256.h"

namespace lumen {

std::string gameDigest(const Recording &recording) {
  std::array<std::uint8_t, 9> game{recording.table};
  for (std::size_t i = 0; i < 8; ++i)
    game[1 + i] = static_cast<std::uint8_t>(recording.seed >> (8 * i));
  return sha256Hex(game);
}

} // namespace lumen
