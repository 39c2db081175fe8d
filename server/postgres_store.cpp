/*
 * Keeps posted runs in one PostgreSQL table through libpq, over a single connection guarded by a
 * mutex. The constructor connects and creates the table and indexes. Every command goes through
 * run, which binds values as parameters and retries once after reconnecting. add returns the
 * stored run for its digest, and whether it is new.
 */
#include "server/postgres_store.h"

#include <libpq-fe.h>

#include <memory>
#include <stdexcept>
#include <vector>

namespace lumen {
namespace {

// Lets Result free a query result with PQclear on every path, including throws.
struct ResultDeleter {
  void operator()(PGresult* result) const { PQclear(result); }
};
using Result = std::unique_ptr<PGresult, ResultDeleter>;

// Every value goes as a parameter, never inside the query's text.
struct Parameters {
  // Owns the bytes that values points into, so finish must run after the last text or bytes call.
  std::vector<std::string> texts;
  std::vector<const char*> values;
  std::vector<int> lengths;
  std::vector<int> formats;

  void text(std::string value) {
    texts.push_back(std::move(value));
    // Format 0 sends text; format 1 sends raw binary, which the bytea recording needs.
    formats.push_back(0);
  }
  void bytes(const Bytes& value) {
    texts.emplace_back(value.begin(), value.end());
    formats.push_back(1);
  }
  // Pointers are rebuilt on each execute, because growing texts may move the strings' storage.
  void finish() {
    values.clear();
    lengths.clear();
    for (const std::string& t : texts) {
      values.push_back(t.data());
      lengths.push_back(static_cast<int>(t.size()));
    }
  }
};

Result execute(pg_conn* connection, const char* sql, Parameters& parameters, int resultFormat) {
  parameters.finish();
  return Result(PQexecParams(connection, sql, static_cast<int>(parameters.values.size()), nullptr,
                             parameters.values.data(), parameters.lengths.data(), parameters.formats.data(),
                             resultFormat));
}

bool succeeded(const Result& result) {
  // A null result counts as a fatal error.
  const ExecStatusType status = result ? PQresultStatus(result.get()) : PGRES_FATAL_ERROR;
  return status == PGRES_COMMAND_OK || status == PGRES_TUPLES_OK;
}

// A connection lost to a restart of the database, or to the network, is made
// anew and the command sent once more. Every command here may be repeated: a
// run whose first insert went through is found as stored by the second.
Result run(pg_conn* connection, const char* sql, Parameters parameters, int resultFormat = 0) {
  // A broken connection is reset before the first attempt. After a failure, only a lost connection
  // earns one reset and retry, so a plain SQL error is not repeated.
  if (PQstatus(connection) != CONNECTION_OK) PQreset(connection);
  Result result = execute(connection, sql, parameters, resultFormat);
  if (!succeeded(result) && PQstatus(connection) != CONNECTION_OK) {
    PQreset(connection);
    if (PQstatus(connection) == CONNECTION_OK) result = execute(connection, sql, parameters, resultFormat);
  }
  if (!succeeded(result)) throw std::runtime_error(std::string("runs store: ") + PQerrorMessage(connection));
  return result;
}

constexpr const char* runColumns = "tag, digest, installation, tbl, score, name, verified, status, posted";

// Values arrive as text: booleans as "t" or "f", and numbers as decimals parsed with stoi and
// stoll.
StoredRun readRun(const PGresult* result, int row) {
  auto at = [&](int column) { return std::string(PQgetvalue(result, row, column)); };
  StoredRun stored;
  stored.tag = at(0);
  stored.digest = at(1);
  stored.installation = at(2);
  stored.table = std::stoi(at(3));
  stored.score = std::stoll(at(4));
  stored.name = at(5);
  stored.verified = at(6) == "t";
  stored.status = at(7);
  stored.postedAt = std::stoll(at(8));
  return stored;
}

}  // namespace

// The connection is finished before throwing, because the destructor does not run when a
// constructor throws. A null connection is reported as out of memory.
PostgresStore::PostgresStore(const std::string& conninfo) : connection_(PQconnectdb(conninfo.c_str())) {
  if (!connection_ || PQstatus(connection_) != CONNECTION_OK) {
    const std::string message = connection_ ? PQerrorMessage(connection_) : "out of memory";
    PQfinish(connection_);
    throw std::runtime_error("runs store: " + message);
  }
  // The server's notices ("already exists, skipping") are not news.
  PQsetNoticeProcessor(connection_, [](void*, const char*) {}, nullptr);
  try {
    // The unique digest makes a second post of the same recording conflict with the first instead
    // of adding a row.
    run(connection_, "CREATE TABLE IF NOT EXISTS runs (tag TEXT PRIMARY KEY, digest TEXT NOT NULL UNIQUE,"
        " installation TEXT NOT NULL, tbl INTEGER NOT NULL, score BIGINT NOT NULL, name TEXT NOT NULL,"
        " verified BOOLEAN NOT NULL, status TEXT NOT NULL, posted BIGINT NOT NULL, recording BYTEA NOT NULL)",
        {});
    run(connection_, "CREATE INDEX IF NOT EXISTS runs_best ON runs (tbl, verified, score DESC, posted)", {});
    run(connection_,
        "CREATE INDEX IF NOT EXISTS runs_installation ON runs (tbl, verified, installation, score DESC, posted)", {});
  } catch (...) {
    PQfinish(connection_);
    throw;
  }
}

PostgresStore::~PostgresStore() { PQfinish(connection_); }

std::pair<StoredRun, bool> PostgresStore::add(const StoredRun& stored, const Bytes& recording) {
  std::lock_guard lock(mutex_);
  Parameters p;
  p.text(stored.tag);
  p.text(stored.digest);
  p.text(stored.installation);
  p.text(std::to_string(stored.table));
  p.text(std::to_string(stored.score));
  p.text(stored.name);
  p.text(stored.verified ? "true" : "false");
  p.text(stored.status);
  p.text(std::to_string(stored.postedAt));
  // An unverified run stores an empty recording, and recording() returns verified runs only.
  p.bytes(stored.verified ? recording : Bytes());
  const Result inserted = run(connection_,
                              "INSERT INTO runs (tag, digest, installation, tbl, score, name, verified, status, posted,"
                              " recording) VALUES ($1, $2, $3, $4, $5, $6, $7, $8, $9, $10) ON CONFLICT DO NOTHING",
                              std::move(p));
  // PQcmdTuples gives "1" for an inserted row and "0" when ON CONFLICT skipped it. The earlier run
  // is then read by digest while the lock is still held.
  if (std::string_view(PQcmdTuples(inserted.get())) == "1") return {stored, true};
  std::optional<StoredRun> earlier = findLocked(stored.digest);
  if (!earlier) throw std::runtime_error("runs store: a run that is not new cannot be found");
  return {std::move(*earlier), false};
}

std::optional<StoredRun> PostgresStore::find(const std::string& digest) {
  std::lock_guard lock(mutex_);
  return findLocked(digest);
}

std::optional<StoredRun> PostgresStore::findLocked(const std::string& digest) {
  Parameters p;
  p.text(digest);
  const Result result = run(connection_, (std::string("SELECT ") + runColumns + " FROM runs WHERE digest = $1").c_str(), std::move(p));
  if (PQntuples(result.get()) != 1) return std::nullopt;
  return readRun(result.get(), 0);
}

std::vector<StoredRun> PostgresStore::best(std::int32_t table, std::int32_t count) {
  std::lock_guard lock(mutex_);
  Parameters p;
  p.text(std::to_string(table));
  p.text(std::to_string(count));
  // ROW_NUMBER keeps each installation's best verified run: highest score, then earliest posted,
  // then tag. The outer query orders those runs and keeps at most count. For example, A with 900
  // and 800 and B with 950 give B's 950, then A's 900.
  const Result result = run(connection_,
                            (std::string("SELECT ") + runColumns +
                             " FROM (SELECT " + runColumns +
                             ", ROW_NUMBER() OVER (PARTITION BY installation ORDER BY score DESC, posted, tag) AS nth"
                             " FROM runs WHERE tbl = $1 AND verified) AS ranked WHERE nth = 1"
                             " ORDER BY score DESC, posted, tag LIMIT $2")
                                .c_str(),
                            std::move(p));
  std::vector<StoredRun> runs;
  for (int row = 0; row < PQntuples(result.get()); ++row) runs.push_back(readRun(result.get(), row));
  return runs;
}

std::optional<Bytes> PostgresStore::recording(const std::string& tag) {
  std::lock_guard lock(mutex_);
  Parameters p;
  p.text(tag);
  // Result format 1 returns the bytea as raw bytes, so the length comes from PQgetlength, not a
  // terminating zero.
  const Result result = run(connection_, "SELECT recording FROM runs WHERE tag = $1 AND verified", std::move(p), 1);
  if (PQntuples(result.get()) != 1) return std::nullopt;
  const auto* data = reinterpret_cast<const std::uint8_t*>(PQgetvalue(result.get(), 0, 0));
  return Bytes(data, data + PQgetlength(result.get(), 0, 0));
}

std::int64_t PostgresStore::count() {
  std::lock_guard lock(mutex_);
  const Result result = run(connection_, "SELECT COUNT(*) FROM runs", {});
  return std::stoll(PQgetvalue(result.get(), 0, 0));
}

}  // namespace lumen
