#pragma once
// Runs in one SQLite file: the service's default store.
#include <filesystem>
#include <mutex>

#include "server/run_store.h"

struct sqlite3;

namespace lumen {

class SqliteStore final : public RunStore {
 public:
  // Opens or makes `folder`/runs.sqlite; throws std::runtime_error when it cannot.
  explicit SqliteStore(const std::filesystem::path& folder);
  ~SqliteStore() override;
  SqliteStore(const SqliteStore&) = delete;
  SqliteStore& operator=(const SqliteStore&) = delete;

  std::pair<StoredRun, bool> add(const StoredRun& run, const Bytes& recording) override;
  std::optional<StoredRun> find(const std::string& digest) override;
  std::vector<StoredRun> best(std::int32_t table, std::int32_t count) override;
  std::optional<Bytes> recording(const std::string& tag) override;
  std::int64_t count() override;

 private:
  std::optional<StoredRun> findLocked(const std::string& digest);

  std::mutex mutex_;
  sqlite3* db_ = nullptr;
};

}  // namespace lumen
