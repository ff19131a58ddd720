#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "server/PlayerRecord.h"

namespace flarewisp::server {

/// Raised by a store when the database cannot answer; the service turns it into a 503.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// Where the players live. One record per player; implementations are safe to call from
/// many threads at once and commit every write before returning.
class Store {
 public:
  virtual ~Store() = default;

  /// The player's record, or nothing when the store has never seen the userID.
  virtual std::optional<PlayerRecord> FindPlayer(std::string_view userID) = 0;

  /// Creates or updates the record: the name follows this submission, the best score and
  /// the games-played count keep the larger value. A new best score records when it was
  /// reached, so that ties rank the earlier achiever first. Returns the stored record.
  virtual PlayerRecord Submit(const ScoreSubmission& submission) = 0;

  /// The best `count` players, best score first, ties to whoever reached the score first.
  /// Read from the ranking index.
  virtual std::vector<PlayerRecord> TopPlayers(int count) = 0;

  /// Hands the runs of one session of the game (`session`, a key made of its seeds) to `userID`
  /// unless another player was handed them first; returns the player who holds them now. Kept
  /// in the database, so a record taken from another player is known after a restart too.
  virtual std::string ClaimRunSession(std::string_view session, std::string_view userID) = 0;

  /// Keeps `record` (base64url) as the run of the player's best when `score` is above the run
  /// kept so far (or none is).
  virtual void KeepRun(std::string_view userID, std::int64_t score, std::string_view record) = 0;

  /// The run kept for the player, or nothing.
  virtual std::optional<StoredRun> FindRun(std::string_view userID) = 0;

  /// The players among the best `count` who have a run kept, with its score.
  virtual std::vector<std::pair<std::string, std::int64_t>> TopRunScores(int count) = 0;

  /// Number of players on the board.
  virtual std::int64_t PlayerCount() = 0;

  /// Bulk-loads `count` synthetic players "seed-<n>" for n in [first, first + count),
  /// for benchmarks. Existing ids are left alone.
  virtual void SeedSyntheticPlayers(std::int64_t first, std::int64_t count) = 0;

  /// A short name for logs and metrics ("sqlite", "postgres").
  virtual std::string Kind() const = 0;

  /// How many requests should wait on the store at once when the operator does not say
  /// (0: the service's own default, from the cores).
  virtual int PreferredWaiters() const { return 0; }

  /// Called for each committed write, this process's and other processes' on the same
  /// database, with the player and the stored best score; an empty userID means anything
  /// may have changed (notifications were lost, e.g. while reconnecting).
  using WriteWatcher = std::function<void(const std::string& userID, std::int64_t bestScore)>;

  /// Called with false when announcements of other processes' writes may be missed from now
  /// on (the listening connection was lost or fell silent), and with true once they are heard
  /// again. In between, nothing cached from the store can be trusted.
  using ListeningWatcher = std::function<void(bool listening)>;

  /// Starts telling `watcher` about writes made by other processes sharing the database,
  /// from a thread of the store's own. Stores that one process owns alone have nothing to
  /// report and ignore this.
  virtual void WatchWrites(WriteWatcher watcher, ListeningWatcher listening) {
    (void)watcher;
    (void)listening;
  }

  /// Stops the watching; the watchers are not called after this returns.
  virtual void StopWatching() {}

  /// How the store's links to the database fare, for /healthz and /metrics.
  struct Health {
    bool hasListener = false;  ///< The store listens for other processes' writes.
    bool listening = false;    ///< ... and hears them now.
    std::uint64_t listenerReconnects = 0;
    std::uint64_t retries = 0;           ///< Statements repeated on a fresh connection after a broken one.
    std::uint64_t announceFailures = 0;  ///< Writes whose announcement could not be sent in time.
  };
  virtual Health LinkHealth() const { return {}; }

  /// Waits at most `timeout` for the store to hear other processes' writes; whether it does
  /// (always, for a store without a listener).
  virtual bool WaitListening(std::chrono::milliseconds timeout) {
    (void)timeout;
    return true;
  }
};

/// Score given to synthetic player n, the same in every store.
inline std::int64_t SyntheticScore(std::int64_t n) {
  return static_cast<std::int64_t>((static_cast<std::uint64_t>(n) * 2654435761ULL) % 1000003ULL);
}

/// Opens the store named by `url`: "sqlite:PATH" or "postgres://..." / "postgresql://...".
/// Throws StoreError when it cannot.
std::unique_ptr<Store> OpenStore(const std::string& url);

}  // namespace flarewisp::server
