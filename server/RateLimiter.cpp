/*
 * Refills each client's bucket lazily from the time elapsed at its next request, under one mutex,
 * and sweeps out idle buckets during those same calls.
 */
#include "server/RateLimiter.h"

#include <algorithm>

namespace flarewisp::server {

double RateLimiter::Take(std::string_view client, Clock::time_point now) {
  if (_def.perSecond <= 0) return 0;
  std::lock_guard lock(_mutex);
  if (now - _lastPrune > std::chrono::seconds(60)) PruneFullBuckets(now);
  auto it = _buckets.find(std::string(client));
  if (it == _buckets.end()) it = _buckets.emplace(std::string(client), Bucket{_def.burst, now}).first;
  Bucket& bucket = it->second;
  const double elapsed = std::chrono::duration<double>(now - bucket.updated).count();
  bucket.tokens = std::min(_def.burst, bucket.tokens + std::max(0.0, elapsed) * _def.perSecond);
  // Never moves back, so a caller arriving with an older `now` can't get the same interval
  // credited twice.
  bucket.updated = std::max(bucket.updated, now);
  // With 0.5 tokens at 2 per second the wait is 0.25 s.
  if (bucket.tokens < 1.0) return (1.0 - bucket.tokens) / _def.perSecond;
  bucket.tokens -= 1.0;
  return 0;
}

std::size_t RateLimiter::TrackedClients() const {
  std::lock_guard lock(_mutex);
  return _buckets.size();
}

// Call with _mutex held and perSecond above zero, since it divides by it; Take ensures both.
void RateLimiter::PruneFullBuckets(Clock::time_point now) {
  // A bucket that would have refilled by now carries no state worth keeping.
  const double refill = _def.burst / _def.perSecond;
  for (auto it = _buckets.begin(); it != _buckets.end();) {
    if (std::chrono::duration<double>(now - it->second.updated).count() >= refill)
      it = _buckets.erase(it);
    else
      ++it;
  }
  _lastPrune = now;
}

}  // namespace flarewisp::server
