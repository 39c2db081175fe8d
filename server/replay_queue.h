#pragma once
// Replays run on a few threads of their own, apart from the threads that
// answer requests, in a queue of bounded length. A run posted again while it
// waits or is replayed joins that replay instead of queueing a second one.
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/run_store.h"

namespace lumen {

// What became of a run handed to the queue.
struct RunOutcome {
  int status = 503;  // 200 when stored (or found stored)
  StoredRun run;
  bool added = false;
};

class ReplayQueue {
 public:
  using Work = std::function<RunOutcome()>;
  // Told the outcome; `joined` when the run was another post's replay.
  using Answer = std::function<void(const RunOutcome&, bool joined)>;

  ReplayQueue(unsigned threads, std::size_t capacity);
  ~ReplayQueue();
  ReplayQueue(const ReplayQueue&) = delete;
  ReplayQueue& operator=(const ReplayQueue&) = delete;

  enum class Taken { queued, full, stopped };
  // Queues `work` for the run named `key`, or joins the work for that key that
  // is already waiting or running. Nothing is queued when the queue already
  // holds `capacity` runs waiting or is stopped. Once queued, `answer` is
  // called once, on a replay thread, possibly before `submit` returns.
  Taken submit(const std::string& key, Work work, Answer answer);
  // Lets the replays under way finish; runs still waiting are answered 503.
  void stop();

 private:
  struct Job {
    std::string key;
    Work work;
    std::vector<Answer> answers;  // the first is the post that queued it
  };

  void replay();

  const std::size_t capacity_;
  std::mutex mutex_;
  std::condition_variable wake_;
  std::deque<std::shared_ptr<Job>> waiting_;
  std::map<std::string, std::shared_ptr<Job>> byKey_;  // waiting or running
  bool stopping_ = false;
  std::vector<std::thread> threads_;
};

}  // namespace lumen
