#pragma once
// Runs in a PostgreSQL database, for a service that outgrows one machine:
// several services may share the database. A connection lost to a restart
// of the database is made anew at the next command.
#include <mutex>
#include <string>

#include "server/run_store.h"

struct pg_conn;

namespace lumen {

class PostgresStore final : public RunStore {
 public:
  // Connects with a libpq connection string and makes the table if needed;
  // throws std::runtime_error when it cannot.
  explicit PostgresStore(const std::string& conninfo);
  ~PostgresStore() override;
  PostgresStore(const PostgresStore&) = delete;
  PostgresStore& operator=(const PostgresStore&) = delete;

  std::pair<StoredRun, bool> add(const StoredRun& run, const Bytes& recording) override;
  std::optional<StoredRun> find(const std::string& digest) override;
  std::vector<StoredRun> best(std::int32_t table, std::int32_t count) override;
  std::optional<Bytes> recording(const std::string& tag) override;
  std::int64_t count() override;

 private:
  std::optional<StoredRun> findLocked(const std::string& digest);

  std::mutex mutex_;
  pg_conn* connection_ = nullptr;
};

}  // namespace lumen
