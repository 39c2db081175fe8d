#pragma once
// Every connection gets a fixed time to send a whole request, however it
// spaces its bytes; one that takes longer is cut off. While an answer is made
// or sent the clock stands still, and it starts again for the next request on
// the same connection.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <set>
#include <thread>

namespace lumen {

class RequestDeadlines {
 public:
  using Clock = std::chrono::steady_clock;
  struct Connection {
    int socket = -1;
    Clock::time_point started;
    bool receiving = true;
  };

  explicit RequestDeadlines(Clock::duration limit);
  ~RequestDeadlines();
  RequestDeadlines(const RequestDeadlines&) = delete;
  RequestDeadlines& operator=(const RequestDeadlines&) = delete;

  // A connection opened; it is watched until `closed`, which must come
  // before its socket is closed.
  Connection* opened(int socket);
  // The whole request is in: no deadline until the next one begins.
  void received(Connection* connection);
  // The answer went out; the next request on the connection begins now.
  void answered(Connection* connection);
  void closed(Connection* connection);

 private:
  void watch();

  const Clock::duration limit_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::set<Connection*> open_;
  bool stopping_ = false;
  std::thread watcher_;
};

}  // namespace lumen
