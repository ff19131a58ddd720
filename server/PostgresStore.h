#pragma once

#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "server/Store.h"

namespace flarewisp::server {

/// The store for deployments that outgrow one machine: PostgreSQL through libpqxx, with a
/// fixed pool of connections. Several service instances may share one database; the
/// achievement order comes from a database sequence, so ties rank the same on all of them.
class PostgresStore final : public Store {
 public:
  /// Connects `connections` times to `url` (a libpq URI) and creates the schema if needed.
  /// Throws StoreError.
  explicit PostgresStore(const std::string& url, int connections = 16);
  ~PostgresStore() override;

  std::optional<PlayerRecord> FindPlayer(std::string_view userID) override;
  PlayerRecord Submit(const ScoreSubmission& submission) override;
  std::vector<PlayerRecord> TopPlayers(int count) override;
  std::int64_t PlayerCount() override;
  void SeedSyntheticPlayers(std::int64_t first, std::int64_t count) override;
  std::string Kind() const override { return "postgres"; }
  void WatchWrites(WriteWatcher watcher) override;
  void StopWatching() override;

  /// The channel every write is announced on (followed by "_" and the schema, so boards in
  /// separate schemas stay apart), with "userID bestScore" as payload.
  static constexpr const char* kWriteChannel = "flarewisp_board";

  /// The plan PostgreSQL picks for the top-N query (sequential scans disabled, to show
  /// that an index can serve it), for checking that it reads the index.
  std::string TopPlayersPlan();

 private:
  class Lease;
  struct Connection;

  std::unique_ptr<Connection> Connect();
  void Listen(WriteWatcher watcher, std::promise<void>& ready);

  std::string _url;
  std::mutex _mutex;
  std::condition_variable _available;
  std::vector<std::unique_ptr<Connection>> _idle;

  std::atomic<bool> _watching{false};
  std::thread _listener;
};

}  // namespace flarewisp::server
