#pragma once

#include <condition_variable>
#include <cstdint>
#include <exception>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "server/Store.h"

struct sqlite3;
struct sqlite3_stmt;

namespace flarewisp::server {

/// The default store: one SQLite file in WAL mode. One writer connection (SQLite allows a
/// single writer anyway) and a small pool of reader connections that run alongside it.
/// Commits use synchronous=FULL, so an acknowledged write survives a power cut. Submits that
/// arrive while a commit is under way are grouped into the next transaction (group commit),
/// so many players share one disk sync; each caller returns only after its commit.
class SqliteStore final : public Store {
 public:
  /// Opens or creates the file at `path` and its schema. Throws StoreError.
  explicit SqliteStore(const std::string& path, int readers = 8);
  ~SqliteStore() override;

  std::optional<PlayerRecord> FindPlayer(std::string_view userID) override;
  PlayerRecord Submit(const ScoreSubmission& submission) override;
  std::vector<PlayerRecord> TopPlayers(int count) override;
  std::string ClaimRunSession(std::string_view session, std::string_view userID) override;
  void KeepRun(std::string_view userID, std::int64_t score, std::string_view record) override;
  std::optional<StoredRun> FindRun(std::string_view userID) override;
  std::vector<std::pair<std::string, std::int64_t>> TopRunScores(int count) override;
  std::int64_t PlayerCount() override;
  void SeedSyntheticPlayers(std::int64_t first, std::int64_t count) override;
  std::string Kind() const override { return "sqlite"; }

  /// The plan SQLite picks for the top-N query, for checking that it reads the index.
  std::string TopPlayersPlan();

  class Connection;

 private:
  /// Borrows a reader connection for the duration of one query.
  class ReaderLease;

  /// One caller's submit waiting for the group commit.
  struct PendingSubmit {
    const ScoreSubmission* submission;
    PlayerRecord result;
    std::exception_ptr error;
    bool done = false;
  };

  std::int64_t NextAchievementStamp();
  PlayerRecord SubmitOne(const ScoreSubmission& submission);  ///< Needs _writerMutex.
  void WriteBatch(const std::vector<PendingSubmit*>& batch);

  std::string _path;
  std::mutex _writerMutex;
  std::unique_ptr<Connection> _writer;
  std::int64_t _lastStamp = 0;  ///< Guarded by _writerMutex.

  std::mutex _queueMutex;
  std::condition_variable _batchDone;
  std::vector<PendingSubmit*> _queue;  ///< Guarded by _queueMutex.
  bool _writing = false;               ///< A caller is committing a batch; guarded by _queueMutex.

  std::mutex _readersMutex;
  std::vector<std::unique_ptr<Connection>> _idleReaders;
};

}  // namespace flarewisp::server
