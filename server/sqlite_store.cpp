/*
 * Keeps runs in one SQLite file behind a single mutex: each public method locks it, prepares a
 * fresh Statement, binds parameters by position, steps, and reads rows through readRun in
 * runColumns order. The constructor makes the table and its two indexes before any other call. add
 * inserts and, when a run with the same digest is already stored, returns that stored run with
 * false. Unverified runs are stored with an empty recording, and only verified runs appear in best
 * or recording.
 */
#include "server/sqlite_store.h"

#include <sqlite3.h>

#include <stdexcept>

namespace lumen {
namespace {

// Owns one prepared statement, finalized when it goes out of scope, so a throw from step leaves
// nothing open.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &statement_, nullptr) != SQLITE_OK)
      throw std::runtime_error(std::string("runs store: ") + sqlite3_errmsg(db));
  }
  ~Statement() { sqlite3_finalize(statement_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  void text(int index, const std::string& value) {
    // SQLITE_TRANSIENT makes SQLite copy the bytes, so the string may go away before step.
    sqlite3_bind_text(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  void number(int index, std::int64_t value) { sqlite3_bind_int64(statement_, index, value); }
  // An empty blob is bound as one, not as NULL.
  void blob(int index, const Bytes& value) {
    // The recording column is NOT NULL, and the empty recordings of unverified runs are bound this
    // way.
    if (value.empty()) return void(sqlite3_bind_zeroblob(statement_, index, 0));
    sqlite3_bind_blob(statement_, index, value.data(), static_cast<int>(value.size()), SQLITE_TRANSIENT);
  }
  // True while a row is there.
  bool step() {
    const int result = sqlite3_step(statement_);
    if (result == SQLITE_ROW) return true;
    // Any other result, such as SQLITE_BUSY after the busy timeout or a constraint failure,
    // throws.
    if (result != SQLITE_DONE) throw std::runtime_error(std::string("runs store: ") + sqlite3_errmsg(db_));
    return false;
  }
  std::string textAt(int column) {
    const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(statement_, column));
    // A NULL column gives an empty string; the length comes from sqlite3_column_bytes, read after
    // the text as SQLite requires.
    return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(statement_, column))) : std::string();
  }
  std::int64_t numberAt(int column) { return sqlite3_column_int64(statement_, column); }
  Bytes blobAt(int column) {
    const auto* data = static_cast<const std::uint8_t*>(sqlite3_column_blob(statement_, column));
    return data ? Bytes(data, data + sqlite3_column_bytes(statement_, column)) : Bytes();
  }

 private:
  sqlite3* db_;
  sqlite3_stmt* statement_ = nullptr;
};

// The order must match the column indexes 0 to 8 that readRun reads.
constexpr const char* runColumns = "tag, digest, installation, tbl, score, name, verified, status, posted";

StoredRun readRun(Statement& statement) {
  StoredRun run;
  run.tag = statement.textAt(0);
  run.digest = statement.textAt(1);
  run.installation = statement.textAt(2);
  run.table = static_cast<std::int32_t>(statement.numberAt(3));
  run.score = statement.numberAt(4);
  run.name = statement.textAt(5);
  run.verified = statement.numberAt(6) != 0;
  run.status = statement.textAt(7);
  run.postedAt = statement.numberAt(8);
  return run;
}

}  // namespace

SqliteStore::SqliteStore(const std::filesystem::path& folder) {
  std::filesystem::create_directories(folder);
  if (sqlite3_open((folder / "runs.sqlite").c_str(), &db_) != SQLITE_OK) {
    // sqlite3_open can fail yet still return a handle that must be closed; a null handle means
    // memory ran out.
    const std::string message = db_ ? sqlite3_errmsg(db_) : "out of memory";
    sqlite3_close(db_);
    throw std::runtime_error("runs store: " + message);
  }
  // Waits up to five seconds for a lock held by another connection before a step throws.
  sqlite3_busy_timeout(db_, 5000);
  // Write-ahead logging: a stopped service loses nothing that was answered.
  const char* schema =
      "PRAGMA journal_mode=WAL; PRAGMA synchronous=NORMAL;"
      "CREATE TABLE IF NOT EXISTS runs (tag TEXT PRIMARY KEY, digest TEXT NOT NULL UNIQUE, installation TEXT NOT NULL,"
      " tbl INTEGER NOT NULL, score INTEGER NOT NULL, name TEXT NOT NULL, verified INTEGER NOT NULL,"
      " status TEXT NOT NULL, posted INTEGER NOT NULL, recording BLOB NOT NULL);"
      "CREATE INDEX IF NOT EXISTS runs_best ON runs (tbl, verified, score DESC, posted);"
      "CREATE INDEX IF NOT EXISTS runs_installation ON runs (tbl, verified, installation, score DESC, posted);";
  char* error = nullptr;
  if (sqlite3_exec(db_, schema, nullptr, nullptr, &error) != SQLITE_OK) {
    const std::string message = error ? error : "cannot make the table";
    sqlite3_free(error);
    sqlite3_close(db_);
    throw std::runtime_error("runs store: " + message);
  }
}

SqliteStore::~SqliteStore() { sqlite3_close(db_); }

std::pair<StoredRun, bool> SqliteStore::add(const StoredRun& run, const Bytes& recording) {
  std::lock_guard lock(mutex_);
  Statement insert(db_,
                   "INSERT INTO runs (tag, digest, installation, tbl, score, name, verified, status, posted, recording)"
                   " VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?) ON CONFLICT DO NOTHING");
  insert.text(1, run.tag);
  insert.text(2, run.digest);
  insert.text(3, run.installation);
  insert.number(4, run.table);
  insert.number(5, run.score);
  insert.text(6, run.name);
  insert.number(7, run.verified ? 1 : 0);
  insert.text(8, run.status);
  insert.number(9, run.postedAt);
  // Only a verified run keeps its recording.
  insert.blob(10, run.verified ? recording : Bytes());
  insert.step();
  // One changed row means the insert happened; a conflict ignored by DO NOTHING leaves zero. The
  // held mutex keeps other writes through this store from coming in between.
  if (sqlite3_changes(db_) == 1) return {run, true};
  std::optional<StoredRun> earlier = findLocked(run.digest);
  // Also reached when only the tag collides with a stored run, since the lookup goes by digest.
  if (!earlier) throw std::runtime_error("runs store: a run that is not new cannot be found");
  return {std::move(*earlier), false};
}

std::optional<StoredRun> SqliteStore::find(const std::string& digest) {
  std::lock_guard lock(mutex_);
  return findLocked(digest);
}

// The caller must already hold mutex_.
std::optional<StoredRun> SqliteStore::findLocked(const std::string& digest) {
  Statement query(db_, (std::string("SELECT ") + runColumns + " FROM runs WHERE digest = ?").c_str());
  query.text(1, digest);
  if (!query.step()) return std::nullopt;
  return readRun(query);
}

std::vector<StoredRun> SqliteStore::best(std::int32_t table, std::int32_t count) {
  std::lock_guard lock(mutex_);
  // Keeps each installation's best verified run (highest score, then earliest posted, then tag),
  // then ranks those the same way. With A at 900 and 700 and B at 800, the result is A 900 then B
  // 800.
  Statement query(db_, (std::string("SELECT ") + runColumns +
                        " FROM (SELECT " + runColumns +
                        ", ROW_NUMBER() OVER (PARTITION BY installation ORDER BY score DESC, posted, tag) AS nth"
                        " FROM runs WHERE tbl = ? AND verified = 1) WHERE nth = 1"
                        " ORDER BY score DESC, posted, tag LIMIT ?")
                           .c_str());
  query.number(1, table);
  query.number(2, count);
  std::vector<StoredRun> runs;
  while (query.step()) runs.push_back(readRun(query));
  return runs;
}

// Gives nothing for an unknown tag or for an unverified run, so an empty stored recording is never
// served.
std::optional<Bytes> SqliteStore::recording(const std::string& tag) {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT recording FROM runs WHERE tag = ? AND verified = 1");
  query.text(1, tag);
  if (!query.step()) return std::nullopt;
  return query.blobAt(0);
}

std::int64_t SqliteStore::count() {
  std::lock_guard lock(mutex_);
  Statement query(db_, "SELECT COUNT(*) FROM runs");
  // COUNT(*) always yields exactly one row, so the step result need not be checked.
  query.step();
  return query.numberAt(0);
}

}  // namespace lumen
