#include "server/PostgresStore.h"

#include <fmt/format.h>
#include <poll.h>
#include <pqxx/pqxx>
#include <unistd.h>

#include <chrono>
#include <exception>
#include <unordered_map>

#include "server/LeaderboardCache.h"
#include "server/SchemaMigrations.h"

namespace flarewisp::server {

namespace {

constexpr const char* kFind = "SELECT user_id, user_name, best_score, games_played FROM players WHERE user_id = $1";

}  // namespace

// The writes of one batch of submissions (one player each; $1..$4 the first, $5..$8 the
// next, ...), in one statement and so one commit, and whether the other servers need to hear
// of each: only when it can change a cached list, that is when it changed the record at all
// (an unchanged record is not written) and its best score reaches the lowest of the longest
// list a server caches (LeaderboardCache::kMaxCount places; with fewer players than that, any
// write). Scores only rise, so the last place read from this statement's snapshot is at most
// the committed one: a concurrent write can only make this answer "yes" more often, never less.
// Rows are written in the order of their ids, so batches that share players lock them in the
// same order and wait for one another instead of deadlocking.
// A submission that changes nothing returns the record as read, raised to what was submitted.
std::string PostgresStore::SubmitStatement(std::size_t count) {
  std::string values;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t n = 4 * i;
    values +=
        fmt::format("{}(${}::text, ${}::text, ${}::bigint, ${}::bigint)", i ? ", " : "", n + 1, n + 2, n + 3, n + 4);
  }
  return fmt::format(R"sql(
WITH input (user_id, user_name, best_score, games_played) AS (VALUES {}),
up AS (
INSERT INTO players AS p (user_id, user_name, best_score, games_played, best_seq)
SELECT user_id, user_name, best_score, games_played, nextval('players_best_seq') FROM input ORDER BY user_id
ON CONFLICT (user_id) DO UPDATE SET
  user_name    = EXCLUDED.user_name,
  best_seq     = CASE WHEN EXCLUDED.best_score > p.best_score THEN EXCLUDED.best_seq ELSE p.best_seq END,
  best_score   = GREATEST(p.best_score, EXCLUDED.best_score),
  games_played = GREATEST(p.games_played, EXCLUDED.games_played)
WHERE p.user_name <> EXCLUDED.user_name OR EXCLUDED.best_score > p.best_score
   OR EXCLUDED.games_played > p.games_played
RETURNING user_id, user_name, best_score, games_played
),
last AS (
SELECT coalesce((SELECT r.best_score FROM players r
                 ORDER BY r.best_score DESC, r.best_seq ASC OFFSET 99 LIMIT 1), 0) AS score
)
SELECT up.user_id, up.user_name, up.best_score, up.games_played, up.best_score >= last.score
FROM up, last
UNION ALL
SELECT i.user_id, i.user_name, GREATEST(i.best_score, o.best_score), GREATEST(i.games_played, o.games_played), false
FROM input i LEFT JOIN players o ON o.user_id = i.user_id
WHERE NOT EXISTS (SELECT 1 FROM up WHERE up.user_id = i.user_id)
)sql",
                     values);
}

namespace {

constexpr const char* kTop =
    "SELECT user_id, user_name, best_score, games_played FROM players "
    "ORDER BY best_score DESC, best_seq ASC LIMIT $1";

// Same formula as SyntheticScore(): (n * 2654435761) mod 1000003.
constexpr const char* kSeed = R"sql(
INSERT INTO players (user_id, user_name, best_score, games_played, best_seq)
SELECT 'seed-' || n, 'Player ' || n, (n * 2654435761) % 1000003, n % 100 + 1, nextval('players_best_seq')
FROM generate_series($1::bigint, $2::bigint) AS n
ON CONFLICT (user_id) DO NOTHING
)sql";

PlayerRecord ReadRecord(const pqxx::row& row) {
  PlayerRecord record;
  record.userID = row[0].as<std::string>();
  record.userName = row[1].as<std::string>();
  record.bestScore = row[2].as<std::int64_t>();
  record.gamesPlayed = row[3].as<std::int64_t>();
  return record;
}

/// Whether `e` says the connection is gone rather than the statement wrong: the server shut
/// down or crashed (57P01, 57P02), or the link failed (class 08).
bool LostConnection(const pqxx::sql_error& e) {
  const std::string& state = e.sqlstate();
  return state.rfind("08", 0) == 0 || state == "57P01" || state == "57P02";
}

/// Whether an idle connection still looks usable: open, and nothing waiting to be read on it
/// (an idle connection is only ever sent something when the server is closing it).
bool LooksUsable(const pqxx::connection& db) {
  if (!db.is_open() || db.sock() < 0) return false;
  pollfd fd{db.sock(), POLLIN, 0};
  return poll(&fd, 1, 0) == 0;
}

constexpr auto kLeaseWait = std::chrono::seconds(10);

/// The most submissions one statement writes.
constexpr std::size_t kMaxBatch = 100;

const std::string& SubmitName(std::size_t count) {
  static const std::vector<std::string> names = [] {
    std::vector<std::string> all;
    for (std::size_t n = 0; n <= kMaxBatch; ++n) all.push_back("submit" + std::to_string(n));
    return all;
  }();
  return names.at(count);
}

const std::string& SubmitSql(std::size_t count) {
  static const std::vector<std::string> statements = [] {
    std::vector<std::string> all(1);
    for (std::size_t n = 1; n <= kMaxBatch; ++n) all.push_back(PostgresStore::SubmitStatement(n));
    return all;
  }();
  return statements.at(count);
}

}  // namespace

static_assert(LeaderboardCache::kMaxCount == 100, "kSubmit announces writes that reach the 100th place");

// How long an insert's reply waits for its announcement; the write is committed either way.
constexpr auto kAnnounceWait = std::chrono::seconds(1);

struct PostgresStore::Connection {
  explicit Connection(const std::string& info) : db(info) {}
  pqxx::connection db;
  // libpq would print the server's notices ("terminating connection ...") as bare text on
  // stderr, where every line is a JSON object; what matters reaches the log as store_error.
  pqxx::quiet_errorhandler quiet{db};
};

/// Borrows one pooled connection, waiting a bounded time for a free one. A connection that
/// broke is dropped and a new one opened when next needed.
class PostgresStore::Lease {
 public:
  explicit Lease(PostgresStore& store) : _store(store) {
    std::unique_lock lock(_store._mutex);
    if (!_store._available.wait_for(lock, kLeaseWait, [&] { return !_store._idle.empty(); })) {
      throw StoreError("postgres: every database connection stayed busy");
    }
    _connection = std::move(_store._idle.back());
    _store._idle.pop_back();
  }
  ~Lease() {
    {
      std::lock_guard lock(_store._mutex);
      _store._idle.push_back(std::move(_connection));
    }
    _store._available.notify_one();
  }
  Lease(const Lease&) = delete;
  Lease& operator=(const Lease&) = delete;

  /// The connection, (re)opened first when it is missing or looks broken. Throws StoreError.
  pqxx::connection& Ready() {
    if (!_connection || !LooksUsable(_connection->db)) {
      _connection.reset();
      _connection = _store.Connect();
    }
    return _connection->db;
  }

  void Drop() { _connection.reset(); }

 private:
  PostgresStore& _store;
  std::unique_ptr<Connection> _connection;
};

struct PostgresStore::Write {
  explicit Write(const ScoreSubmission& s) : submission(s) {}
  const ScoreSubmission& submission;
  PlayerRecord record;
  bool announce = false;
  std::exception_ptr error;
  bool done = false;  ///< Under _writeMutex.
  std::condition_variable wake;
};

PostgresStore::PostgresStore(const std::string& url, int connections)
    : _connInfo(PostgresConnInfo(url)), _maxWriters(std::max(1, connections / 8)), _announcer(_connInfo) {
  auto first = Connect();
  try {
    SchemaMigrations::MigratePostgres(first->db);
  } catch (const pqxx::broken_connection&) {
    throw StoreError("postgres: schema: connection lost");
  } catch (const pqxx::failure& e) {
    throw StoreError(std::string("postgres: schema: ") + e.what());
  }
  _idle.push_back(std::move(first));
  for (int i = 1; i < connections; ++i) _idle.push_back(Connect());
}

PostgresStore::~PostgresStore() { StopWatching(); }

template <typename Body>
auto PostgresStore::Run(const char* what, Body&& body) {
  Lease lease(*this);
  for (int attempt = 0;; ++attempt) {
    // libpqxx's errors become StoreError, without the connection text (it may carry a password).
    std::string error;
    bool broken = true;
    try {
      return body(lease.Ready());
    } catch (const pqxx::broken_connection&) {
      error = "connection lost";
    } catch (const pqxx::sql_error& e) {
      // A deadlock is not expected (batches lock their rows in one order), but if the database
      // finds one, the statement it cancelled is simply run again.
      broken = LostConnection(e);
      if (!broken && e.sqlstate() != "40P01") throw StoreError(std::string("postgres: ") + what + ": " + e.what());
      error = e.what();
    } catch (const pqxx::failure& e) {
      throw StoreError(std::string("postgres: ") + what + ": " + e.what());
    }
    // Every statement here gives the same result when run twice, so one that met a broken
    // connection is run again on a new one: a restarted database costs no failed request.
    if (broken) lease.Drop();
    if (attempt > 0) throw StoreError(std::string("postgres: ") + what + ": " + error);
    ++_retries;
  }
}

void PostgresStore::WatchWrites(WriteWatcher watcher, ListeningWatcher listening) {
  StopWatching();
  std::unique_ptr<PostgresListener> listener;
  {
    // The listener has its own name in pg_stat_activity, so an operator can tell it apart.
    const std::string name = "flarewisp-server listener " + std::to_string(getpid());
    listener = std::make_unique<PostgresListener>(PostgresConnInfo(_connInfo, {{"application_name", name}}),
                                                  std::move(watcher), std::move(listening));
  }
  // Replies cached before the listener hears anything could miss a write, so wait for it
  // (bounded; until then the cache is not used).
  listener->WaitListening(std::chrono::seconds(5));
  std::lock_guard lock(_listenerMutex);
  _listener = std::move(listener);
}

void PostgresStore::StopWatching() {
  std::shared_ptr<PostgresListener> listener;
  {
    std::lock_guard lock(_listenerMutex);
    listener = std::move(_listener);
  }
  // Stopped here, or by a health check still holding it a moment longer.
}

Store::Health PostgresStore::LinkHealth() const {
  Health health;
  health.retries = _retries.load();
  health.announceFailures = _announceFailures.load();
  std::lock_guard lock(_listenerMutex);
  if (_listener) {
    health.hasListener = true;
    health.listening = _listener->Listening();
    health.listenerReconnects = _listener->Reconnects();
  }
  return health;
}

bool PostgresStore::WaitListening(std::chrono::milliseconds timeout) {
  std::shared_ptr<PostgresListener> listener;
  {
    std::lock_guard lock(_listenerMutex);
    listener = _listener;
  }
  return !listener || listener->WaitListening(timeout);
}

int PostgresStore::ListenerBackendPid() const {
  std::lock_guard lock(_listenerMutex);
  return _listener ? _listener->BackendPid() : 0;
}

std::unique_ptr<PostgresStore::Connection> PostgresStore::Connect() {
  try {
    auto connection = std::make_unique<Connection>(_connInfo);
    connection->db.prepare("find", kFind);
    for (std::size_t n = 1; n <= kMaxBatch; ++n) connection->db.prepare(SubmitName(n), SubmitSql(n));
    connection->db.prepare("top", kTop);
    return connection;
  } catch (const pqxx::broken_connection&) {
    throw StoreError("postgres: cannot connect");
  } catch (const pqxx::failure& e) {
    throw StoreError(std::string("postgres: connect: ") + e.what());
  }
}

std::optional<PlayerRecord> PostgresStore::FindPlayer(std::string_view userID) {
  return Run("find player", [&](pqxx::connection& db) -> std::optional<PlayerRecord> {
    pqxx::nontransaction txn(db);
    const pqxx::result rows = txn.exec_prepared("find", std::string(userID));
    if (rows.empty()) return std::nullopt;
    return ReadRecord(rows[0]);
  });
}

PlayerRecord PostgresStore::Submit(const ScoreSubmission& submission) {
  Write write(submission);
  {
    // Whoever finds a writer's place free writes the waiting submissions, its own among them
    // unless more are waiting than one batch holds; the others sleep until theirs is written.
    std::unique_lock lock(_writeMutex);
    _writes.push_back(&write);
    while (!write.done) {
      if (_writers >= _maxWriters || _writes.empty()) {
        write.wake.wait(lock);
        continue;
      }
      ++_writers;
      const std::vector<Write*> batch = TakeBatch();
      lock.unlock();
      WriteBatch(batch);
      lock.lock();
      --_writers;
      for (Write* written : batch) {
        written->done = true;
        if (written != &write) written->wake.notify_one();
      }
      // The place is free again: the oldest waiting submission's thread takes the next batch.
      if (!_writes.empty()) _writes.front()->wake.notify_one();
    }
  }
  if (write.error) std::rethrow_exception(write.error);
  // The announcement is not part of the write: PostgreSQL commits notifying transactions one at
  // a time, so the announcer sends the writes of many inserts in one. The reply waits for it,
  // so whatever an acknowledged insert changed is on its way to the other servers.
  if (write.announce && !_announcer.Announce(write.record.userID, write.record.bestScore, kAnnounceWait)) {
    ++_announceFailures;
  }
  return write.record;
}

std::vector<PostgresStore::Write*> PostgresStore::TakeBatch() {
  // One statement cannot write a row twice: a second submission of a player waits for the next.
  std::vector<Write*> batch;
  std::vector<Write*> left;
  for (Write* write : _writes) {
    const bool taken = std::any_of(batch.begin(), batch.end(), [&](const Write* other) {
      return other->submission.userID == write->submission.userID;
    });
    (taken || batch.size() == kMaxBatch ? left : batch).push_back(write);
  }
  _writes.swap(left);
  return batch;
}

void PostgresStore::WriteBatch(const std::vector<Write*>& batch) {
  try {
    std::vector<std::string> params;
    params.reserve(4 * batch.size());
    for (const Write* write : batch) {
      params.push_back(write->submission.userID);
      params.push_back(write->submission.userName);
      params.push_back(std::to_string(write->submission.bestScore));
      params.push_back(std::to_string(write->submission.gamesPlayed));
    }
    // One statement in autocommit: it is committed when the reply arrives, in one round trip.
    const pqxx::result rows = Run("submit", [&](pqxx::connection& db) {
      pqxx::nontransaction txn(db);
      return txn.exec_prepared(SubmitName(batch.size()), pqxx::prepare::make_dynamic_params(params));
    });
    std::unordered_map<std::string, const pqxx::row> byUser;
    for (const auto& row : rows) byUser.emplace(row[0].as<std::string>(), row);
    for (Write* write : batch) {
      const auto found = byUser.find(write->submission.userID);
      if (found == byUser.end()) {
        write->error = std::make_exception_ptr(StoreError("postgres: submit: no record came back"));
        continue;
      }
      write->record = ReadRecord(found->second);
      write->announce = found->second[4].as<bool>();
    }
  } catch (...) {
    const std::exception_ptr error = std::current_exception();
    for (Write* write : batch) write->error = error;
  }
}

std::vector<PlayerRecord> PostgresStore::TopPlayers(int count) {
  return Run("top players", [&](pqxx::connection& db) {
    pqxx::nontransaction txn(db);
    const pqxx::result rows = txn.exec_prepared("top", count);
    std::vector<PlayerRecord> records;
    records.reserve(rows.size());
    for (const auto& row : rows) records.push_back(ReadRecord(row));
    return records;
  });
}

// The kept runs. Rarely written (a best that rose) and read (a watched run), so they are not
// prepared on every pooled connection. Each statement gives the same result when run twice.
std::string PostgresStore::ClaimRunSession(std::string_view session, std::string_view userID) {
  return Run("claim run session", [&](pqxx::connection& db) {
    pqxx::nontransaction txn(db);
    return txn
        .exec_params(
            "INSERT INTO run_sessions (session, user_id) VALUES ($1, $2) "
            "ON CONFLICT (session) DO UPDATE SET user_id = run_sessions.user_id RETURNING user_id",
            std::string(session), std::string(userID))
        .at(0)
        .at(0)
        .as<std::string>();
  });
}

void PostgresStore::KeepRun(std::string_view userID, std::int64_t score, std::string_view record) {
  Run("keep run", [&](pqxx::connection& db) {
    pqxx::nontransaction txn(db);
    txn.exec_params(
        "INSERT INTO runs (user_id, score, record) VALUES ($1, $2, $3) "
        "ON CONFLICT (user_id) DO UPDATE SET score = EXCLUDED.score, record = EXCLUDED.record "
        "WHERE EXCLUDED.score > runs.score",
        std::string(userID), score, std::string(record));
    return 0;
  });
}

std::optional<StoredRun> PostgresStore::FindRun(std::string_view userID) {
  return Run("find run", [&](pqxx::connection& db) -> std::optional<StoredRun> {
    pqxx::nontransaction txn(db);
    const pqxx::result rows = txn.exec_params("SELECT score, record FROM runs WHERE user_id = $1", std::string(userID));
    if (rows.empty()) return std::nullopt;
    return StoredRun{rows[0][0].as<std::int64_t>(), rows[0][1].as<std::string>()};
  });
}

std::vector<std::pair<std::string, std::int64_t>> PostgresStore::TopRunScores(int count) {
  return Run("top run scores", [&](pqxx::connection& db) {
    pqxx::nontransaction txn(db);
    const pqxx::result rows = txn.exec_params(
        "SELECT r.user_id, r.score FROM runs r JOIN (SELECT user_id FROM players "
        "ORDER BY best_score DESC, best_seq ASC LIMIT $1) t ON t.user_id = r.user_id",
        count);
    std::vector<std::pair<std::string, std::int64_t>> scores;
    for (const auto& row : rows) scores.emplace_back(row[0].as<std::string>(), row[1].as<std::int64_t>());
    return scores;
  });
}

std::int64_t PostgresStore::PlayerCount() {
  return Run("count", [&](pqxx::connection& db) {
    pqxx::nontransaction txn(db);
    return txn.exec("SELECT count(*) FROM players").at(0).at(0).as<std::int64_t>();
  });
}

void PostgresStore::SeedSyntheticPlayers(std::int64_t first, std::int64_t count) {
  constexpr std::int64_t kBatch = 200000;
  for (std::int64_t from = first; from < first + count; from += kBatch) {
    const std::int64_t to = std::min(first + count, from + kBatch) - 1;
    // Seeding leaves existing ids alone, so a batch may be repeated.
    Run("seed", [&](pqxx::connection& db) {
      pqxx::work txn(db);
      txn.exec_params(kSeed, from, to);
      txn.commit();
      return 0;
    });
  }
  Run("analyze", [&](pqxx::connection& db) {
    pqxx::nontransaction txn(db);
    txn.exec("ANALYZE players");
    return 0;
  });
}

std::string PostgresStore::TopPlayersPlan() {
  return Run("plan", [&](pqxx::connection& db) {
    pqxx::work txn(db);
    txn.exec("SET LOCAL enable_seqscan = off");
    const pqxx::result rows = txn.exec(
        "EXPLAIN SELECT user_id, user_name, best_score, games_played FROM players "
        "ORDER BY best_score DESC, best_seq ASC LIMIT 10");
    std::string plan;
    for (const auto& row : rows) plan += row[0].as<std::string>() + "\n";
    return plan;
  });
}

}  // namespace flarewisp::server
