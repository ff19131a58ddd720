#include "server/PostgresStore.h"

#include <pqxx/pqxx>

#include <chrono>
#include <cstdlib>
#include <future>

#include "server/SchemaMigrations.h"

namespace flarewisp::server {

namespace {

constexpr const char* kFind = "SELECT user_id, user_name, best_score, games_played FROM players WHERE user_id = $1";

// The write and its announcement to the other servers commit together, in one round trip.
constexpr const char* kSubmit = R"sql(
WITH up AS (
INSERT INTO players AS p (user_id, user_name, best_score, games_played, best_seq)
VALUES ($1, $2, $3, $4, nextval('players_best_seq'))
ON CONFLICT (user_id) DO UPDATE SET
  user_name    = EXCLUDED.user_name,
  best_seq     = CASE WHEN EXCLUDED.best_score > p.best_score THEN EXCLUDED.best_seq ELSE p.best_seq END,
  best_score   = GREATEST(p.best_score, EXCLUDED.best_score),
  games_played = GREATEST(p.games_played, EXCLUDED.games_played)
RETURNING user_id, user_name, best_score, games_played
)
SELECT user_id, user_name, best_score, games_played,
       pg_notify('flarewisp_board_' || current_schema(), user_id || ' ' || best_score)
FROM up
)sql";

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

/// Runs `body` and turns libpqxx's exceptions into StoreError, without the connection text
/// (which may carry a password).
template <typename Body>
auto Guarded(const char* what, Body&& body) -> decltype(body()) {
  try {
    return body();
  } catch (const pqxx::sql_error& e) {
    throw StoreError(std::string("postgres: ") + what + ": " + e.what());
  } catch (const pqxx::broken_connection&) {
    throw StoreError(std::string("postgres: ") + what + ": connection lost");
  } catch (const pqxx::failure& e) {
    throw StoreError(std::string("postgres: ") + what + ": " + e.what());
  }
}

}  // namespace

struct PostgresStore::Connection {
  explicit Connection(const std::string& url) : db(url) {}
  pqxx::connection db;
};

/// Borrows one pooled connection; a broken one is replaced on return.
class PostgresStore::Lease {
 public:
  explicit Lease(PostgresStore& store) : _store(store) {
    std::unique_lock lock(_store._mutex);
    _store._available.wait(lock, [&] { return !_store._idle.empty(); });
    _connection = std::move(_store._idle.back());
    _store._idle.pop_back();
  }
  ~Lease() {
    if (!_connection->db.is_open()) {
      try {
        _connection = _store.Connect();
      } catch (...) {
        // Keep the closed one: libpqxx reconnects it on its next use.
      }
    }
    {
      std::lock_guard lock(_store._mutex);
      _store._idle.push_back(std::move(_connection));
    }
    _store._available.notify_one();
  }
  pqxx::connection& operator*() { return _connection->db; }

 private:
  PostgresStore& _store;
  std::unique_ptr<Connection> _connection;
};

PostgresStore::PostgresStore(const std::string& url, int connections) : _url(url) {
  auto first = Guarded("connect", [&] { return Connect(); });
  Guarded("schema", [&] { return SchemaMigrations::MigratePostgres(first->db); });
  _idle.push_back(std::move(first));
  for (int i = 1; i < connections; ++i) _idle.push_back(Guarded("connect", [&] { return Connect(); }));
}

PostgresStore::~PostgresStore() { StopWatching(); }

namespace {

/// Hands each announcement of a write to the watcher.
class WriteReceiver final : public pqxx::notification_receiver {
 public:
  WriteReceiver(pqxx::connection_base& connection, const std::string& channel, const Store::WriteWatcher& watcher)
      : pqxx::notification_receiver(connection, channel), _watcher(watcher) {}

  void operator()(const std::string& payload, int) override {
    const std::size_t space = payload.rfind(' ');
    if (space == std::string::npos) return _watcher({}, 0);
    char* end = nullptr;
    const long long score = std::strtoll(payload.c_str() + space + 1, &end, 10);
    _watcher(payload.substr(0, space), score);
  }

 private:
  const Store::WriteWatcher& _watcher;
};

}  // namespace

void PostgresStore::WatchWrites(WriteWatcher watcher) {
  StopWatching();
  _watching = true;
  auto ready = std::make_shared<std::promise<void>>();
  std::future<void> listening = ready->get_future();
  _listener = std::thread([this, watcher = std::move(watcher), ready] { Listen(watcher, *ready); });
  // Replies cached before the listener is in place could miss a write, so wait for it (bounded).
  listening.wait_for(std::chrono::seconds(5));
}

void PostgresStore::StopWatching() {
  _watching = false;
  if (_listener.joinable()) _listener.join();
}

void PostgresStore::Listen(WriteWatcher watcher, std::promise<void>& ready) {
  bool missedSome = false;
  bool told = false;
  const auto tell = [&] {
    if (!told) ready.set_value();
    told = true;
  };
  while (_watching) {
    try {
      pqxx::connection connection(_url);
      std::string channel = PostgresStore::kWriteChannel;
      {
        pqxx::nontransaction txn(connection);
        channel += "_" + txn.exec("SELECT current_schema()").at(0).at(0).as<std::string>();
      }
      WriteReceiver receiver(connection, channel, watcher);
      // Writes made while this listener was away are unknown: start from a clean slate.
      if (missedSome) watcher({}, 0);
      missedSome = true;
      tell();
      while (_watching) connection.await_notification(0, 200 * 1000);
    } catch (const std::exception&) {
      tell();
      // Lost the database: try again shortly; the cache is cleared once back.
      for (int i = 0; i < 5 && _watching; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
  }
}

std::unique_ptr<PostgresStore::Connection> PostgresStore::Connect() {
  try {
    auto connection = std::make_unique<Connection>(_url);
    connection->db.prepare("find", kFind);
    connection->db.prepare("submit", kSubmit);
    connection->db.prepare("top", kTop);
    return connection;
  } catch (const pqxx::broken_connection&) {
    throw StoreError("postgres: cannot connect");
  }
}

std::optional<PlayerRecord> PostgresStore::FindPlayer(std::string_view userID) {
  Lease connection(*this);
  return Guarded("find player", [&]() -> std::optional<PlayerRecord> {
    pqxx::nontransaction txn(*connection);
    const pqxx::result rows = txn.exec_prepared("find", std::string(userID));
    if (rows.empty()) return std::nullopt;
    return ReadRecord(rows[0]);
  });
}

PlayerRecord PostgresStore::Submit(const ScoreSubmission& submission) {
  Lease connection(*this);
  return Guarded("submit", [&] {
    // One statement in autocommit: it is committed when the reply arrives, in one round trip.
    pqxx::nontransaction txn(*connection);
    const pqxx::result rows = txn.exec_prepared("submit", submission.userID, submission.userName, submission.bestScore,
                                                submission.gamesPlayed);
    return ReadRecord(rows.at(0));
  });
}

std::vector<PlayerRecord> PostgresStore::TopPlayers(int count) {
  Lease connection(*this);
  return Guarded("top players", [&] {
    pqxx::nontransaction txn(*connection);
    const pqxx::result rows = txn.exec_prepared("top", count);
    std::vector<PlayerRecord> records;
    records.reserve(rows.size());
    for (const auto& row : rows) records.push_back(ReadRecord(row));
    return records;
  });
}

std::int64_t PostgresStore::PlayerCount() {
  Lease connection(*this);
  return Guarded("count", [&] {
    pqxx::nontransaction txn(*connection);
    return txn.exec("SELECT count(*) FROM players").at(0).at(0).as<std::int64_t>();
  });
}

void PostgresStore::SeedSyntheticPlayers(std::int64_t first, std::int64_t count) {
  Lease connection(*this);
  constexpr std::int64_t kBatch = 200000;
  for (std::int64_t from = first; from < first + count; from += kBatch) {
    const std::int64_t to = std::min(first + count, from + kBatch) - 1;
    Guarded("seed", [&] {
      pqxx::work txn(*connection);
      txn.exec_params(kSeed, from, to);
      txn.commit();
      return 0;
    });
  }
  Guarded("analyze", [&] {
    pqxx::nontransaction txn(*connection);
    txn.exec("ANALYZE players");
    return 0;
  });
}

std::string PostgresStore::TopPlayersPlan() {
  Lease connection(*this);
  return Guarded("plan", [&] {
    pqxx::work txn(*connection);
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
