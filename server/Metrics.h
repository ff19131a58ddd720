#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <utility>

namespace flarewisp::server {

/// Request counters and latency histograms per endpoint, written out in the Prometheus text
/// format. Thread-safe.
class Metrics {
 public:
  /// Upper bounds of the latency buckets, in seconds.
  static constexpr std::array<double, 12> kBuckets = {0.0005, 0.001, 0.0025, 0.005, 0.01, 0.025,
                                                      0.05,   0.1,   0.25,   0.5,   1.0,  2.5};

  /// Counts one request to `endpoint` answered with `status` after `seconds`.
  void Record(std::string_view endpoint, int status, double seconds);

  /// Why an insert was refused, for flarewisp_insert_refusals_total.
  enum class Refusal { PlayerRate, AddressRate, Token, Invalid, Busy };

  /// Counts one refused insert.
  void RecordRefusal(Refusal cause);
  /// Counts one run.php request refused for its address's rate, for flarewisp_run_refusals_total.
  void RecordRunRefusal();

  /// The exposition text. `players` is the current number of players (negative: unknown).
  std::string Render(std::int64_t players) const;

 private:
  struct Histogram {
    std::array<std::uint64_t, kBuckets.size()> counts{};
    std::uint64_t total = 0;
    double sum = 0;
  };

  /// The event loops record at once; each thread writes to its own shard, so they never
  /// wait on each other. Render() adds the shards up.
  struct EndpointStats {
    std::map<int, std::uint64_t> statuses;
    Histogram latency;
  };
  struct Shard {
    mutable std::mutex mutex;
    std::map<std::string, EndpointStats, std::less<>> endpoints;
  };
  static constexpr std::size_t kShards = 32;

  std::array<Shard, kShards> _shards;
  std::array<std::atomic<std::uint64_t>, 5> _refusals{};
  std::atomic<std::uint64_t> _runRefusals{0};
};

}  // namespace flarewisp::server
