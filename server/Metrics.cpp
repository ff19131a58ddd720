#include "server/Metrics.h"

#include <fmt/format.h>

namespace flarewisp::server {

void Metrics::Record(const std::string& endpoint, int status, double seconds) {
    std::lock_guard lock(mutex_);
    ++requests_[{endpoint, status}];
    Histogram& h = latency_[endpoint];
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
        if (seconds <= kBuckets[i]) ++h.counts[i];
    }
    ++h.total;
    h.sum += seconds;
}

std::string Metrics::Render(std::int64_t players) const {
    std::string out;
    std::lock_guard lock(mutex_);
    out += "# HELP flarewisp_http_requests_total Requests answered, by endpoint and status.\n";
    out += "# TYPE flarewisp_http_requests_total counter\n";
    for (const auto& [key, count] : requests_) {
        out += fmt::format("flarewisp_http_requests_total{{endpoint=\"{}\",status=\"{}\"}} {}\n", key.first, key.second, count);
    }
    out += "# HELP flarewisp_http_request_duration_seconds Time from request headers to response, by endpoint.\n";
    out += "# TYPE flarewisp_http_request_duration_seconds histogram\n";
    for (const auto& [endpoint, h] : latency_) {
        for (std::size_t i = 0; i < kBuckets.size(); ++i) {
            out += fmt::format("flarewisp_http_request_duration_seconds_bucket{{endpoint=\"{}\",le=\"{}\"}} {}\n",
                               endpoint, kBuckets[i], h.counts[i]);
        }
        out += fmt::format("flarewisp_http_request_duration_seconds_bucket{{endpoint=\"{}\",le=\"+Inf\"}} {}\n", endpoint, h.total);
        out += fmt::format("flarewisp_http_request_duration_seconds_sum{{endpoint=\"{}\"}} {}\n", endpoint, h.sum);
        out += fmt::format("flarewisp_http_request_duration_seconds_count{{endpoint=\"{}\"}} {}\n", endpoint, h.total);
    }
    if (players >= 0) {
        out += "# HELP flarewisp_players Players on the board.\n";
        out += "# TYPE flarewisp_players gauge\n";
        out += fmt::format("flarewisp_players {}\n", players);
    }
    return out;
}

} // namespace flarewisp::server
