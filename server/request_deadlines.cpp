/*
 * Heap-allocated `Connection` records are kept in a set under one mutex. They are owned here from
 * `opened` until `closed`, or until destruction. A watcher thread wakes every period and shuts
 * down each socket whose current request has been receiving for longer than the limit. `received`
 * stops a connection's clock and `answered` restarts it, so only the time spent sending a request
 * is counted.
 */
#include "server/request_deadlines.h"

#include <sys/socket.h>

#include <algorithm>

namespace lumen {

RequestDeadlines::RequestDeadlines(Clock::duration limit) : limit_(limit), watcher_([this] { watch(); }) {}

RequestDeadlines::~RequestDeadlines() {
  {
    std::lock_guard lock(mutex_);
    stopping_ = true;
  }
  wake_.notify_all();
  watcher_.join();
  // Records never passed to `closed` are freed here, after the watcher can no longer reach them.
  for (Connection* connection : open_) delete connection;
}

RequestDeadlines::Connection* RequestDeadlines::opened(int socket) {
  // A new record starts receiving, with its clock starting now.
  auto* connection = new Connection{socket, Clock::now(), true};
  std::lock_guard lock(mutex_);
  open_.insert(connection);
  return connection;
}

void RequestDeadlines::received(Connection* connection) {
  std::lock_guard lock(mutex_);
  connection->receiving = false;
}

void RequestDeadlines::answered(Connection* connection) {
  std::lock_guard lock(mutex_);
  connection->receiving = true;
  connection->started = Clock::now();
}

void RequestDeadlines::closed(Connection* connection) {
  {
    std::lock_guard lock(mutex_);
    open_.erase(connection);
  }
  // Deleting outside the lock is possible because the watcher only finds records through `open_`,
  // and this one has just left it.
  delete connection;
}

void RequestDeadlines::watch() {
  // Checked ten times within the limit, at most every quarter second.
  const Clock::duration period =
      std::min<Clock::duration>(limit_ / 10, std::chrono::milliseconds(250));
  std::unique_lock lock(mutex_);
  // `wait_for` returns true only once `stopping_` is set, which ends the loop. Each timeout scans
  // all open connections.
  while (!wake_.wait_for(lock, period, [&] { return stopping_; })) {
    const Clock::time_point now = Clock::now();
    for (Connection* connection : open_) {
      // The socket stays open until `closed`: shutting it down makes the
      // server read its end and close it.
      if (connection->receiving && now - connection->started > limit_) {
        ::shutdown(connection->socket, SHUT_RDWR);
        // Cleared so each overdue socket is shut down once, not on every later scan.
        connection->receiving = false;
      }
    }
  }
}

}  // namespace lumen
