/*
 * Token buckets per sender, under one mutex: a bucket is refilled only when its sender posts, from
 * the time it was last touched, and each post takes one whole token.
 */
#include "server/rate_limiter.h"

#include <algorithm>

namespace lumen {

double RateLimiter::refilled(const Bucket& bucket, Clock::time_point now) const {
  const double hours = std::chrono::duration<double, std::ratio<3600>>(now - bucket.filled).count();
  // Example: burst 10, perHour 60, a bucket left at 2 posts three minutes ago now holds 2 + 0.05 ×
  // 60 = 5. A time earlier than `filled` adds nothing.
  return std::min(limit_.burst, bucket.posts + std::max(0.0, hours) * limit_.perHour);
}

bool RateLimiter::take(const std::string& sender, Clock::time_point now) {
  std::lock_guard lock(mutex_);
  if (buckets_.size() >= forgetAbove) {
    // A bucket that has refilled to `burst` matches a new sender's bucket, so dropping it changes
    // no answer.
    std::erase_if(buckets_, [&](const auto& entry) { return refilled(entry.second, now) >= limit_.burst; });
  }
  // A new sender starts with a full bucket.
  auto [it, added] = buckets_.try_emplace(sender, Bucket{limit_.burst, now});
  Bucket& bucket = it->second;
  bucket.posts = refilled(bucket, now);
  bucket.filled = now;
  if (bucket.posts < 1) return false;
  bucket.posts -= 1;
  return true;
}

}  // namespace lumen
