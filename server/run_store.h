#pragma once
// Where the service keeps the runs it was sent: one small interface, with
// SQLite on one machine and PostgreSQL for a service that outgrows it.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "base/files.h"

namespace lumen {

struct StoredRun {
  std::string tag;     // names the run in answers and links
  std::string digest;  // the game it plays (gameDigest): one game is one run
  std::string installation;  // SHA-256 of the sender's token, never the token
  std::int32_t table = 0;    // 1 to 4
  std::int64_t score = 0;
  std::string name;  // the high-score initials, possibly empty
  bool verified = false;
  std::string status;
  std::int64_t postedAt = 0;  // seconds since 1970, UTC
};

class RunStore {
 public:
  virtual ~RunStore() = default;
  // Stores the run unless one of the same game (digest) is there; returns the run
  // as stored (the earlier one for a repeat) and whether it was new. Several
  // services may add the same run at once: it is stored once.
  virtual std::pair<StoredRun, bool> add(const StoredRun& run, const Bytes& recording) = 0;
  // The run stored with this digest.
  virtual std::optional<StoredRun> find(const std::string& digest) = 0;
  // The best verified runs of a table, one per installation (its best),
  // highest score first, earliest first among equals.
  virtual std::vector<StoredRun> best(std::int32_t table, std::int32_t count) = 0;
  // The recording of a verified run; unverified runs keep none.
  virtual std::optional<Bytes> recording(const std::string& tag) = 0;
  virtual std::int64_t count() = 0;
};

}  // namespace lumen
