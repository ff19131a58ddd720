#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "server/PlayerRecord.h"

namespace flarewisp::server {

/// The leaderboard replies, one per `count`, built once from the store and served from
/// memory until a write may change them. A write that is committed is applied here before
/// its reply goes out, so the next read shows it. Replies read while a write was under way
/// are not kept, so a stale board is never cached. Thread-safe; reads on the hot path touch
/// only a per-thread copy and one shared counter.
class LeaderboardCache {
 public:
  static constexpr int kMaxCount = 100;

  LeaderboardCache();

  /// The reply body for `count` (1..kMaxCount), or null when it has to be built. The text
  /// stays valid on this thread until its next call of Find(); copy it before then. (A plain
  /// pointer: handing out shared pointers would make every loop touch one reference count.)
  const std::string* Find(int count);

  /// Taken before reading the store for a reply that Keep() may then cache.
  std::uint64_t WriteMark() const { return _writes.load(std::memory_order_acquire); }

  /// Caches `body`, built from `players` (the store's top `count`), unless a write has
  /// happened since `mark` was taken.
  void Keep(int count, std::uint64_t mark, std::shared_ptr<const std::string> body,
            const std::vector<PlayerRecord>& players);

  /// After a write committed `userID` with best score `bestScore` (here or on another server):
  /// drops the replies it may change.
  void OnWrite(std::string_view userID, std::int64_t bestScore);

  /// Drops every reply (for example when notifications from other servers were lost).
  void Clear();

  /// While other servers' writes may go unheard: drops every reply, serves none and keeps
  /// none, so every read goes to the store.
  void Suspend();

  /// Writes are heard again: replies are kept again, but none built from a read that began
  /// before now.
  void Resume();

  bool Suspended() const { return _suspended.load(std::memory_order_acquire); }

  /// Replies served from memory and built from the store, for /metrics.
  std::uint64_t Hits() const;
  std::uint64_t Misses() const { return _misses.load(std::memory_order_relaxed); }

 private:
  struct Entry {
    std::shared_ptr<const std::string> body;
    bool full = false;             ///< The board had at least `count` players.
    std::int64_t lowestScore = 0;  ///< The last place's score.
    std::unordered_set<std::string> players;
  };

  void DropAffected(std::string_view userID, std::int64_t bestScore, bool all);

  const std::uint64_t _instance;
  std::mutex _mutex;
  std::array<std::shared_ptr<const Entry>, kMaxCount + 1> _entries;
  std::atomic<std::uint64_t> _generation{1};  ///< Bumped whenever an entry is dropped.
  std::atomic<std::uint64_t> _writes{0};      ///< Bumped on every write.
  std::atomic<bool> _suspended{false};
  /// Hits are counted per thread slot, so the loops do not share one counter's cache line.
  struct alignas(64) Counter {
    std::atomic<std::uint64_t> value{0};
  };
  std::array<Counter, 32> _hits;
  std::atomic<std::uint64_t> _misses{0};
};

}  // namespace flarewisp::server
