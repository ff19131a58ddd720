/*
 * Keeps finished leaderboard bodies in memory, one per count, and forgets those a write may
 * change. The shared entries sit behind a mutex; Find() first looks in a per-thread copy, which
 * holds as long as the generation number has not moved. A builder takes WriteMark(), reads the
 * store, then calls Keep(), which refuses the body if the write counter moved meanwhile. Writes
 * and clears go through DropAffected(), which moves both counters.
 */
#include "server/LeaderboardCache.h"

namespace flarewisp::server {

namespace {

// Numbers handed out start at 1, so a fresh ThreadCopy, with instance 0, matches no cache.
std::atomic<std::uint64_t> gInstances{0};

/// Each event loop keeps its own copy of the bodies, valid while the generation holds.
struct ThreadCopy {
  std::uint64_t instance = 0;
  std::uint64_t generation = 0;
  std::array<std::shared_ptr<const std::string>, LeaderboardCache::kMaxCount + 1> bodies;
};

thread_local ThreadCopy tCopy;

}  // namespace

LeaderboardCache::LeaderboardCache() : _instance(++gInstances) {}

std::uint64_t LeaderboardCache::Hits() const {
  std::uint64_t total = 0;
  for (const Counter& counter : _hits) total += counter.value.load(std::memory_order_relaxed);
  return total;
}

const std::string* LeaderboardCache::Find(int count) {
  if (count < 1 || count > kMaxCount) return nullptr;
  if (_suspended.load(std::memory_order_acquire)) {
    _misses.fetch_add(1, std::memory_order_relaxed);
    return nullptr;
  }
  const std::uint64_t generation = _generation.load(std::memory_order_acquire);
  ThreadCopy& copy = tCopy;
  if (copy.instance != _instance || copy.generation != generation) {
    copy.bodies = {};
    copy.instance = _instance;
    copy.generation = generation;
  }
  if (!copy.bodies[count]) {
    std::lock_guard lock(_mutex);
    // Drops bump the generation under this same mutex, so an equal number proves the entry belongs
    // to the generation the copy is labelled with.
    if (_entries[count] && _generation.load(std::memory_order_relaxed) == generation) {
      copy.bodies[count] = _entries[count]->body;
    }
  }
  if (copy.bodies[count]) {
    static std::atomic<std::size_t> nextSlot{0};
    // The 33rd thread gets 32 % 32 = 0 and shares the first one's slot, which the atomic add
    // allows.
    thread_local const std::size_t slot = nextSlot++ % 32;
    _hits[slot].value.fetch_add(1, std::memory_order_relaxed);
  } else {
    _misses.fetch_add(1, std::memory_order_relaxed);
  }
  return copy.bodies[count].get();
}

void LeaderboardCache::Keep(int count, std::uint64_t mark, std::shared_ptr<const std::string> body,
                            const std::vector<PlayerRecord>& players) {
  if (count < 1 || count > kMaxCount) return;
  auto entry = std::make_shared<Entry>();
  entry->body = std::move(body);
  // With count 10 and 7 players the board is not full, so the next write drops it whatever its
  // score.
  entry->full = static_cast<int>(players.size()) >= count;
  entry->lowestScore = players.empty() ? 0 : players.back().bestScore;
  for (const PlayerRecord& player : players) entry->players.insert(player.userID);
  std::lock_guard lock(_mutex);
  // A write since the store was read may be missing from these players.
  if (_writes.load(std::memory_order_acquire) != mark || _suspended.load(std::memory_order_relaxed)) return;
  _entries[count] = std::move(entry);
}

void LeaderboardCache::OnWrite(std::string_view userID, std::int64_t bestScore) {
  DropAffected(userID, bestScore, false);
}

void LeaderboardCache::Clear() { DropAffected({}, 0, true); }

void LeaderboardCache::Suspend() {
  // Set before the clear, or a Keep() between the two steps could leave an entry behind.
  _suspended.store(true, std::memory_order_release);
  Clear();
}

void LeaderboardCache::Resume() {
  // Clearing counts as a write, so a reply read before this is not kept.
  Clear();
  _suspended.store(false, std::memory_order_release);
}

void LeaderboardCache::DropAffected(std::string_view userID, std::int64_t bestScore, bool all) {
  std::lock_guard lock(_mutex);
  // Counted even if no entry is dropped, since a reply being built now may lack this write.
  _writes.fetch_add(1, std::memory_order_acq_rel);
  bool dropped = false;
  const std::string id(userID);
  // A full board ending at 500 survives a 400 from a player not on it, but not a 500.
  for (auto& entry : _entries) {
    if (!entry) continue;
    // A score equal to the last place's ranks below it (reached later); >= keeps the rule simple and safe.
    if (all || !entry->full || bestScore >= entry->lowestScore || entry->players.count(id) != 0) {
      entry.reset();
      dropped = true;
    }
  }
  if (dropped) _generation.fetch_add(1, std::memory_order_acq_rel);
}

}  // namespace flarewisp::server
