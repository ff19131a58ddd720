#pragma once

#include <chrono>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_map>

namespace flarewisp::server {

/// Settings of a per-client token bucket.
struct RateLimitDef {
  double perSecond = 2.0;  ///< Sustained requests per second per client; 0 or less disables the limit.
  double burst = 20.0;     ///< Requests a client may make at once after being idle.
};

/// Token buckets keyed by client address. Thread-safe.
class RateLimiter {
 public:
  using Clock = std::chrono::steady_clock;

  explicit RateLimiter(RateLimitDef def) : _def(def) {}

  /// Takes one token from `client`'s bucket; false when the bucket is empty.
  bool Allow(std::string_view client, Clock::time_point now = Clock::now()) { return Take(client, now) == 0; }

  /// Takes one token from `client`'s bucket and returns 0; with the bucket empty, takes nothing
  /// and returns the seconds until it holds a token again.
  double Take(std::string_view client, Clock::time_point now = Clock::now());

  /// Number of clients currently tracked (buckets idle long enough to be full are dropped).
  std::size_t TrackedClients() const;

 private:
  struct Bucket {
    double tokens;
    Clock::time_point updated;
  };

  void PruneFullBuckets(Clock::time_point now);

  RateLimitDef _def;
  mutable std::mutex _mutex;
  std::unordered_map<std::string, Bucket> _buckets;
  Clock::time_point _lastPrune{};
};

}  // namespace flarewisp::server
