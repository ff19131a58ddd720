/*
 * Counts requests and refusals while the service runs and prints them as Prometheus text on
 * demand. Request data goes into shards, each with its own mutex, chosen by the calling thread;
 * refusals are plain atomic counters. Rendering merges the shards into sorted maps first and
 * formats afterwards, so no shard lock is held while text is built.
 */
#include "server/Metrics.h"

#include <fmt/format.h>

namespace flarewisp::server {

namespace {

// Numbers threads in the order they first record, then wraps: with 32 shards, threads 0 and 32
// share shard 0. Sharing costs waiting, not correctness, because the shard's mutex still guards
// it.
std::size_t ThisThreadShard(std::size_t shards) {
  static std::atomic<std::size_t> next{0};
  thread_local const std::size_t mine = next++;
  return mine % shards;
}

// Indexed by the numeric value of Refusal, so the order here must follow the enumerators, and
// _refusals needs one slot for each name.
constexpr const char* kRefusalNames[] = {"player_rate", "address_rate", "token", "invalid", "busy"};

}  // namespace

void Metrics::RecordRefusal(Refusal cause) {
  _refusals[static_cast<std::size_t>(cause)].fetch_add(1, std::memory_order_relaxed);
}

void Metrics::RecordRunRefusal() { _runRefusals.fetch_add(1, std::memory_order_relaxed); }

void Metrics::Record(std::string_view endpoint, int status, double seconds) {
  Shard& shard = _shards[ThisThreadShard(kShards)];
  std::lock_guard lock(shard.mutex);
  // The map's transparent comparator lets a string_view be looked up directly; a std::string is
  // built only for an endpoint new to this shard.
  auto it = shard.endpoints.find(endpoint);
  if (it == shard.endpoints.end()) it = shard.endpoints.emplace(std::string(endpoint), EndpointStats{}).first;
  ++it->second.statuses[status];
  Histogram& h = it->second.latency;
  // Buckets are cumulative, as Prometheus expects: 0.003 s skips the first three bounds and raises
  // the nine from 0.005 up. A request slower than 2.5 s raises none and shows only in the total.
  for (std::size_t i = 0; i < kBuckets.size(); ++i) {
    if (seconds <= kBuckets[i]) ++h.counts[i];
  }
  ++h.total;
  h.sum += seconds;
}

std::string Metrics::Render(std::int64_t players) const {
  std::map<std::pair<std::string, int>, std::uint64_t> requests;
  std::map<std::string, Histogram> latencies;
  // Shards are locked one after another, so requests recorded meanwhile may or may not be
  // included.
  for (const Shard& shard : _shards) {
    std::lock_guard lock(shard.mutex);
    for (const auto& [endpoint, stats] : shard.endpoints) {
      for (const auto& [status, count] : stats.statuses) requests[{endpoint, status}] += count;
      const Histogram& h = stats.latency;
      Histogram& sum = latencies[endpoint];
      for (std::size_t i = 0; i < kBuckets.size(); ++i) sum.counts[i] += h.counts[i];
      sum.total += h.total;
      sum.sum += h.sum;
    }
  }
  std::string out;
  out += "# HELP flarewisp_http_requests_total Requests answered, by endpoint and status.\n";
  out += "# TYPE flarewisp_http_requests_total counter\n";
  for (const auto& [key, count] : requests) {
    out += fmt::format("flarewisp_http_requests_total{{endpoint=\"{}\",status=\"{}\"}} {}\n", key.first, key.second,
                       count);
  }
  out +=
      "# HELP flarewisp_http_request_duration_seconds Time from the request's first byte to the reply written, by "
      "endpoint.\n";
  out += "# TYPE flarewisp_http_request_duration_seconds histogram\n";
  for (const auto& [endpoint, h] : latencies) {
    for (std::size_t i = 0; i < kBuckets.size(); ++i) {
      out += fmt::format("flarewisp_http_request_duration_seconds_bucket{{endpoint=\"{}\",le=\"{}\"}} {}\n", endpoint,
                         kBuckets[i], h.counts[i]);
    }
    // The +Inf bucket has to equal the count line, so both print the total.
    out += fmt::format("flarewisp_http_request_duration_seconds_bucket{{endpoint=\"{}\",le=\"+Inf\"}} {}\n", endpoint,
                       h.total);
    out += fmt::format("flarewisp_http_request_duration_seconds_sum{{endpoint=\"{}\"}} {}\n", endpoint, h.sum);
    out += fmt::format("flarewisp_http_request_duration_seconds_count{{endpoint=\"{}\"}} {}\n", endpoint, h.total);
  }
  out += "# HELP flarewisp_run_refusals_total Run requests refused, by cause.\n";
  out += "# TYPE flarewisp_run_refusals_total counter\n";
  out += fmt::format("flarewisp_run_refusals_total{{cause=\"address_rate\"}} {}\n", _runRefusals.load());
  out += "# HELP flarewisp_insert_refusals_total Inserts refused, by cause.\n";
  out += "# TYPE flarewisp_insert_refusals_total counter\n";
  for (std::size_t i = 0; i < _refusals.size(); ++i) {
    out += fmt::format("flarewisp_insert_refusals_total{{cause=\"{}\"}} {}\n", kRefusalNames[i], _refusals[i].load());
  }
  if (players >= 0) {
    out += "# HELP flarewisp_players Players on the board.\n";
    out += "# TYPE flarewisp_players gauge\n";
    out += fmt::format("flarewisp_players {}\n", players);
  }
  return out;
}

}  // namespace flarewisp::server
