/*
 * A fixed pool of threads takes jobs from a FIFO deque, and `byKey_` indexes each job from
 * `submit` until its work has finished, so a repeated key adds its answer to the job already
 * there. Work runs and answers are called without the mutex held. Only the first answer is told
 * `joined` false. `stop` moves the waiting jobs out, joins the threads and answers each of those
 * jobs with a default `RunOutcome`, whose status is 503.
 */
#include "server/replay_queue.h"

#include <algorithm>

namespace lumen {

ReplayQueue::ReplayQueue(unsigned threads, std::size_t capacity) : capacity_(capacity) {
  // At least one thread, even when zero are asked for.
  for (unsigned i = 0; i < std::max(1u, threads); ++i) threads_.emplace_back([this] { replay(); });
}

ReplayQueue::~ReplayQueue() { stop(); }

ReplayQueue::Taken ReplayQueue::submit(const std::string& key, Work work, Answer answer) {
  std::lock_guard lock(mutex_);
  if (stopping_) return Taken::stopped;
  // A join is checked before the capacity, so a key already waiting or running is never refused as
  // full.
  if (auto it = byKey_.find(key); it != byKey_.end()) {
    it->second->answers.push_back(std::move(answer));
    return Taken::queued;
  }
  if (waiting_.size() >= capacity_) return Taken::full;
  auto job = std::make_shared<Job>(Job{key, std::move(work), {}});
  job->answers.push_back(std::move(answer));
  waiting_.push_back(job);
  byKey_.emplace(key, std::move(job));
  wake_.notify_one();
  return Taken::queued;
}

void ReplayQueue::replay() {
  std::unique_lock lock(mutex_);
  while (true) {
    wake_.wait(lock, [&] { return stopping_ || !waiting_.empty(); });
    // `stop` has already emptied `waiting_`, so a thread that wakes on stopping leaves no job
    // behind.
    if (stopping_) return;
    const std::shared_ptr<Job> job = waiting_.front();
    waiting_.pop_front();
    lock.unlock();
    RunOutcome outcome;
    try {
      outcome = job->work();
    } catch (const std::exception&) {
      // Work that throws is answered with the default outcome, status 503.
      outcome = RunOutcome{};
    }
    lock.lock();
    byKey_.erase(job->key);
    // The key is erased and the answers are moved out in one locked step. A `submit` after this
    // step starts a new job rather than adding an answer that would never be called.
    const std::vector<Answer> answers = std::move(job->answers);
    lock.unlock();
    for (std::size_t i = 0; i < answers.size(); ++i) answers[i](outcome, i > 0);
    lock.lock();
  }
}

void ReplayQueue::stop() {
  std::deque<std::shared_ptr<Job>> unreplayed;
  {
    std::lock_guard lock(mutex_);
    if (stopping_) return;
    stopping_ = true;
    unreplayed.swap(waiting_);
    // Only the keys of waiting jobs are erased here; a running job's key is erased by its own
    // thread.
    for (const auto& job : unreplayed) byKey_.erase(job->key);
  }
  wake_.notify_all();
  // Replays under way finish before the waiting jobs are answered.
  for (std::thread& thread : threads_) thread.join();
  for (const auto& job : unreplayed) {
    for (std::size_t i = 0; i < job->answers.size(); ++i) job->answers[i](RunOutcome{}, i > 0);
  }
}

}  // namespace lumen
