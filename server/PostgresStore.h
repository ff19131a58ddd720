#pragma once

#include <atomic>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/PostgresListener.h"
#include "server/Store.h"

namespace flarewisp::server {

/// The store for deployments that outgrow one machine: PostgreSQL through libpqxx, with a
/// fixed pool of connections. Several service instances may share one database; the
/// achievement order comes from a database sequence, so ties rank the same on all of them.
/// A pooled connection found broken (the database restarted, a link dropped) is replaced, and
/// the statement, which is safe to repeat, is run once more on the new one before giving up.
/// Submissions that arrive while others are being written wait and go together in one
/// statement, so one commit serves many inserts; each still returns only after its commit.
class PostgresStore final : public Store {
 public:
  /// Connects `connections` times to `url` (a libpq URI) and creates the schema if needed.
  /// Throws StoreError.
  explicit PostgresStore(const std::string& url, int connections = 16);
  ~PostgresStore() override;

  std::optional<PlayerRecord> FindPlayer(std::string_view userID) override;
  PlayerRecord Submit(const ScoreSubmission& submission) override;
  std::vector<PlayerRecord> TopPlayers(int count) override;
  std::string ClaimRunSession(std::string_view session, std::string_view userID) override;
  void KeepRun(std::string_view userID, std::int64_t score, std::string_view record) override;
  std::optional<StoredRun> FindRun(std::string_view userID) override;
  std::vector<std::pair<std::string, std::int64_t>> TopRunScores(int count) override;
  std::int64_t PlayerCount() override;
  void SeedSyntheticPlayers(std::int64_t first, std::int64_t count) override;
  std::string Kind() const override { return "postgres"; }
  /// Inserts under way at once are written together, so more of them waiting make larger
  /// batches (fewer commits), whatever the cores.
  int PreferredWaiters() const override { return 64; }
  void WatchWrites(WriteWatcher watcher, ListeningWatcher listening) override;
  void StopWatching() override;
  Health LinkHealth() const override;
  bool WaitListening(std::chrono::milliseconds timeout) override;

  /// The channel writes that can change a cached board are announced on (followed by "_" and
  /// the schema, so boards in separate schemas stay apart), as "userID bestScore" lines.
  static constexpr const char* kWriteChannel = "flarewisp_board";

  /// The statement that writes `count` submissions in one commit ($1..$4 the first one's id,
  /// name, score and games played, $5..$8 the next, ...), returning each one's record and
  /// whether it can change a cached list.
  static std::string SubmitStatement(std::size_t count);

  /// The plan PostgreSQL picks for the top-N query (sequential scans disabled, to show
  /// that an index can serve it), for checking that it reads the index.
  std::string TopPlayersPlan();

  /// The server process behind the listening connection (0 while there is none).
  int ListenerBackendPid() const;

 private:
  class Lease;
  struct Connection;
  struct Write;

  /// Under _writeMutex: the waiting submissions of the next batch, one per player, oldest first.
  std::vector<Write*> TakeBatch();
  /// Writes `batch` in one statement; every write gets its record or the error.
  void WriteBatch(const std::vector<Write*>& batch);

  std::unique_ptr<Connection> Connect();
  /// Runs `body` on a pooled connection, once more on a fresh one if the first was broken.
  template <typename Body>
  auto Run(const char* what, Body&& body);

  std::string _connInfo;
  std::mutex _mutex;
  std::condition_variable _available;
  /// Free connections; a null one is reconnected when next borrowed.
  std::vector<std::unique_ptr<Connection>> _idle;
  std::mutex _writeMutex;
  std::vector<Write*> _writes;  ///< Submissions waiting for a batch, oldest first.
  int _writers = 0;             ///< Batches being written.
  /// Batches written at once. Few: under load each batch grows instead, and batches that share
  /// players wait for each other's commit anyway (on the shared-database run four and eight did
  /// worse than two, and one did as well only with several servers); the rest of the pool
  /// serves reads.
  const int _maxWriters;
  std::atomic<std::uint64_t> _retries{0};
  std::atomic<std::uint64_t> _announceFailures{0};
  PostgresAnnouncer _announcer;

  mutable std::mutex _listenerMutex;
  std::shared_ptr<PostgresListener> _listener;
};

}  // namespace flarewisp::server
