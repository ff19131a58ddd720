#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <string>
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
    void Record(const std::string& endpoint, int status, double seconds);

    /// The exposition text. `players` is the current number of players (negative: unknown).
    std::string Render(std::int64_t players) const;

private:
    struct Histogram {
        std::array<std::uint64_t, kBuckets.size()> counts{};
        std::uint64_t total = 0;
        double sum = 0;
    };

    mutable std::mutex mutex_;
    std::map<std::pair<std::string, int>, std::uint64_t> requests_;
    std::map<std::string, Histogram> latency_;
};

} // namespace flarewisp::server
