#include "server/RateLimiter.h"

#include <algorithm>

namespace flarewisp::server {

bool RateLimiter::Allow(std::string_view client, Clock::time_point now) {
    if (def_.perSecond <= 0) return true;
    std::lock_guard lock(mutex_);
    if (now - lastPrune_ > std::chrono::seconds(60)) PruneFullBuckets(now);
    auto it = buckets_.find(std::string(client));
    if (it == buckets_.end()) it = buckets_.emplace(std::string(client), Bucket{def_.burst, now}).first;
    Bucket& bucket = it->second;
    const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
    bucket.tokens = std::min(def_.burst, bucket.tokens + std::max(0.0, elapsed) * def_.perSecond);
    bucket.updated = std::max(bucket.updated, now);
    if (bucket.tokens < 1.0) return false;
    bucket.tokens -= 1.0;
    return true;
}

std::size_t RateLimiter::TrackedClients() const {
    std::lock_guard lock(mutex_);
    return buckets_.size();
}

void RateLimiter::PruneFullBuckets(Clock::time_point now) {
    // A bucket that would have refilled by now carries no state worth keeping.
    const double refill = def_.burst / def_.perSecond;
    for (auto it = buckets_.begin(); it != buckets_.end();) {
        if (std::chrono::duration<double>(now - it->second.updated).count() >= refill) it = buckets_.erase(it);
        else ++it;
    }
    lastPrune_ = now;
}

} // namespace flarewisp::server
