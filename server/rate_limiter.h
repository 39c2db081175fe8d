#pragma once
// Posts allowed per sender (an installation token or a peer address): a
// bucket of `burst` posts per sender, filled again at `perHour` posts an hour.
#include <chrono>
#include <cstddef>
#include <mutex>
#include <string>
#include <unordered_map>

namespace lumen {

struct RateLimit {
  double burst = 10;
  double perHour = 60;
};

class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RateLimiter(RateLimit limit) : limit_(limit) {}
  // Takes one post from the sender's bucket; false when it is empty.
  bool take(const std::string& sender, Clock::time_point now = Clock::now());

 private:
  struct Bucket {
    double posts = 0;
    Clock::time_point filled;
  };
  // Senders whose buckets are full again are forgotten once this many are known.
  static constexpr std::size_t forgetAbove = 100000;

  double refilled(const Bucket& bucket, Clock::time_point now) const;

  RateLimit limit_;
  std::mutex mutex_;
  std::unordered_map<std::string, Bucket> buckets_;
};

}  // namespace lumen
