/*
 * Keeps players, their best runs and the owners of run sessions in one SQLite file. Reads borrow a
 * connection through ReaderLease and can run side by side, while writes share one connection under
 * _writerMutex. Submit callers queue up, and one of them hands the whole queue to WriteBatch,
 * which runs SubmitOne for each entry while later callers keep queueing. Prepared statements are
 * cached per connection and reset when the method using them leaves scope.
 */
#include "server/SqliteStore.h"

#include <sqlite3.h>

#include <chrono>

#include "server/SchemaMigrations.h"

namespace flarewisp::server {

namespace {

constexpr const char* kFind = "SELECT user_id, user_name, best_score, games_played FROM players WHERE user_id = ?1";

// Every right-hand side reads the row as it was before the update, so the order of the
// assignments does not matter.
constexpr const char* kSubmit = R"sql(
INSERT INTO players (user_id, user_name, best_score, games_played, best_seq)
VALUES (?1, ?2, ?3, ?4, ?5)
ON CONFLICT (user_id) DO UPDATE SET
  user_name    = excluded.user_name,
  best_seq     = CASE WHEN excluded.best_score > players.best_score THEN excluded.best_seq ELSE players.best_seq END,
  best_score   = max(players.best_score, excluded.best_score),
  games_played = max(players.games_played, excluded.games_played)
RETURNING user_id, user_name, best_score, games_played
)sql";

// Equal scores rank by the lower best_seq, and kSubmit changes that stamp only for a strictly
// higher score. With 900 reached by A at stamp 10 and by B at stamp 20, A stays ahead even after
// submitting 900 again. The sort order matches the players_rank index.
constexpr const char* kTop =
    "SELECT user_id, user_name, best_score, games_played FROM players "
    "ORDER BY best_score DESC, best_seq ASC LIMIT ?1";

// A session already held keeps its owner; the row is returned either way.
constexpr const char* kClaimSession = R"sql(
INSERT INTO run_sessions (session, user_id) VALUES (?1, ?2)
ON CONFLICT (session) DO UPDATE SET user_id = run_sessions.user_id
RETURNING user_id
)sql";

// Only a strictly higher score replaces the stored run: with 500 stored, another 500 is ignored
// and 501 wins. An ignored run still finishes as SQLITE_DONE, so KeepRun reports no error for it.
constexpr const char* kKeepRun = R"sql(
INSERT INTO runs (user_id, score, record) VALUES (?1, ?2, ?3)
ON CONFLICT (user_id) DO UPDATE SET score = excluded.score, record = excluded.record
WHERE excluded.score > runs.score
)sql";

constexpr const char* kFindRun = "SELECT score, record FROM runs WHERE user_id = ?1";

// The limit applies to players before the join, so players without a stored run take up places and
// fewer than ?1 rows may come back. The outer query has no ORDER BY, so callers can't rely on rank
// order.
constexpr const char* kTopRunScores = R"sql(
SELECT r.user_id, r.score FROM runs r
JOIN (SELECT user_id FROM players ORDER BY best_score DESC, best_seq ASC LIMIT ?1) t ON t.user_id = r.user_id
)sql";

constexpr const char* kCount = "SELECT count(*) FROM players";

// Seeding a range again leaves the existing rows as they are.
constexpr const char* kSeed =
    "INSERT INTO players (user_id, user_name, best_score, games_played, best_seq) "
    "VALUES (?1, ?2, ?3, ?4, ?5) ON CONFLICT (user_id) DO NOTHING";

// Call this straight after the failing call, because sqlite3_errmsg describes the connection's
// latest one.
[[noreturn]] void Fail(sqlite3* db, const std::string& what) {
  throw StoreError("sqlite: " + what + ": " + (db ? sqlite3_errmsg(db) : "out of memory"));
}

}  // namespace

/// One SQLite connection with its prepared statements. Not thread-safe: the store hands it
/// to one thread at a time.
class SqliteStore::Connection {
 public:
  Connection(const std::string& path, bool writer) {
    // NOMUTEX turns off SQLite's own locking of the connection, so callers must serialise its use:
    // _writerMutex does so for the writer and ReaderLease for readers. Only the writer may create
    // the file.
    const int flags = SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX | (writer ? SQLITE_OPEN_CREATE : 0);
    if (sqlite3_open_v2(path.c_str(), &_db, flags, nullptr) != SQLITE_OK) {
      std::string message = "cannot open " + path;
      if (_db) message += std::string(": ") + sqlite3_errmsg(_db);
      // SQLite usually hands back a handle even when opening fails, and it must still be closed.
      // The message is built first because it reads from that handle.
      sqlite3_close(_db);
      _db = nullptr;
      throw StoreError("sqlite: " + message);
    }
    // A statement that meets another connection's lock retries for up to 5 seconds before it fails
    // as busy.
    sqlite3_busy_timeout(_db, 5000);
    try {
      Exec("PRAGMA foreign_keys = ON");
      if (writer) {
        // WAL mode is recorded in the file itself, so readers needn't set it.
        Exec("PRAGMA journal_mode = WAL");
        SchemaMigrations::MigrateSqlite(_db);
      }
      Exec("PRAGMA synchronous = FULL");
    } catch (...) {
      // No destructor runs for a constructor that throws (e.g. a refused schema).
      sqlite3_close(_db);
      _db = nullptr;
      throw;
    }
  }
  ~Connection() {
    // Statements go first: sqlite3_close refuses to close a connection that still has unfinalized
    // ones.
    for (sqlite3_stmt* s : _statements) sqlite3_finalize(s);
    sqlite3_close(_db);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void Exec(const char* sql) {
    char* error = nullptr;
    if (sqlite3_exec(_db, sql, nullptr, nullptr, &error) != SQLITE_OK) {
      const std::string message = error ? error : "unknown error";
      sqlite3_free(error);
      throw StoreError(std::string("sqlite: ") + message);
    }
  }

  /// The cached prepared statement for `sql`, reset and with its bindings cleared.
  sqlite3_stmt* Statement(const char* sql) {
    // The cache compares pointers, not text, so `sql` must be a constant whose address stays valid
    // and unchanged. Asking twice for the same SQL gives the same statement, so one connection
    // can't run it in two nested uses.
    for (std::size_t i = 0; i < _sources.size(); ++i) {
      if (_sources[i] == sql) {
        sqlite3_reset(_statements[i]);
        // A reset keeps the old bindings; clearing them makes a forgotten parameter NULL instead
        // of a value from the previous call.
        sqlite3_clear_bindings(_statements[i]);
        return _statements[i];
      }
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v3(_db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr) != SQLITE_OK) {
      Fail(_db, "prepare");
    }
    _sources.push_back(sql);
    _statements.push_back(stmt);
    return stmt;
  }

  sqlite3* Handle() const { return _db; }

 private:
  sqlite3* _db = nullptr;
  // Runs parallel to _statements: entry i is the SQL pointer that statement i was prepared from.
  std::vector<const char*> _sources;
  std::vector<sqlite3_stmt*> _statements;
};

// Takes an idle connection, or opens a new one when none is left, and returns it to the pool on
// destruction. The pool therefore grows to the peak number of simultaneous reads and doesn't
// shrink: 10 reads at once on 8 idle connections leave 10 idle afterwards.
class SqliteStore::ReaderLease {
 public:
  explicit ReaderLease(SqliteStore& store) : _store(store) {
    {
      std::lock_guard lock(_store._readersMutex);
      if (!_store._idleReaders.empty()) {
        _connection = std::move(_store._idleReaders.back());
        _store._idleReaders.pop_back();
      }
    }
    // Opened outside the lock, so a slow open doesn't hold up other readers. If it throws, the
    // destructor doesn't run and no null connection enters the pool.
    if (!_connection) _connection = std::make_unique<Connection>(_store._path, false);
  }
  ~ReaderLease() {
    std::lock_guard lock(_store._readersMutex);
    _store._idleReaders.push_back(std::move(_connection));
  }
  Connection& operator*() { return *_connection; }
  Connection* operator->() { return _connection.get(); }

 private:
  SqliteStore& _store;
  std::unique_ptr<Connection> _connection;
};

namespace {

void BindText(sqlite3* db, sqlite3_stmt* stmt, int index, std::string_view text) {
  // SQLITE_TRANSIENT makes SQLite copy the text, which is needed for temporaries such as the
  // "seed-" strings that die right after the bind.
  if (sqlite3_bind_text(stmt, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT) != SQLITE_OK) {
    Fail(db, "bind");
  }
}

void BindInt(sqlite3* db, sqlite3_stmt* stmt, int index, std::int64_t value) {
  if (sqlite3_bind_int64(stmt, index, value) != SQLITE_OK) Fail(db, "bind");
}

std::string ColumnText(sqlite3_stmt* stmt, int column) {
  const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, column));
  // Copied because SQLite's pointer is valid only until the next step or reset. NULL becomes an
  // empty string.
  return text ? std::string(text, static_cast<std::size_t>(sqlite3_column_bytes(stmt, column))) : std::string();
}

// Reads columns by position, so kFind, kTop and the RETURNING list of kSubmit must keep the same
// four columns in the same order.
PlayerRecord ReadRecord(sqlite3_stmt* stmt) {
  PlayerRecord record;
  record.userID = ColumnText(stmt, 0);
  record.userName = ColumnText(stmt, 1);
  record.bestScore = sqlite3_column_int64(stmt, 2);
  record.gamesPlayed = sqlite3_column_int64(stmt, 3);
  return record;
}

/// Resets a statement when leaving scope, so it holds no read snapshot between calls.
struct StatementReset {
  sqlite3_stmt* stmt;
  ~StatementReset() { sqlite3_reset(stmt); }
};

}  // namespace

SqliteStore::SqliteStore(const std::string& path, int readers) : _path(path) {
  // The writer must come first: it creates the file and the schema that the readers expect to
  // find.
  _writer = std::make_unique<Connection>(_path, true);
  for (int i = 0; i < readers; ++i) _idleReaders.push_back(std::make_unique<Connection>(_path, false));
}

// Defined here because destroying the unique_ptr members needs the complete Connection type.
SqliteStore::~SqliteStore() = default;

std::int64_t SqliteStore::NextAchievementStamp() {
  // Microseconds since the epoch, forced strictly increasing within this process.
  const auto now =
      std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::system_clock::now().time_since_epoch())
          .count();
  // When the clock stalls or steps back, the stamp still advances: after 1000, a clock reading of
  // 990 gives 1001, and one of 1500 gives 1500. Callers must hold _writerMutex.
  _lastStamp = now > _lastStamp ? now : _lastStamp + 1;
  return _lastStamp;
}

std::optional<PlayerRecord> SqliteStore::FindPlayer(std::string_view userID) {
  ReaderLease connection(*this);
  sqlite3_stmt* stmt = connection->Statement(kFind);
  // Declared after the lease so that it is destroyed first: the statement is reset before another
  // thread can borrow the connection.
  StatementReset reset{stmt};
  BindText(connection->Handle(), stmt, 1, userID);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return ReadRecord(stmt);
  if (rc == SQLITE_DONE) return std::nullopt;
  Fail(connection->Handle(), "find player");
}

PlayerRecord SqliteStore::Submit(const ScoreSubmission& submission) {
  // The queue holds a pointer to this stack object, which stays valid because the loop below
  // doesn't end until the entry is done.
  PendingSubmit mine{&submission, {}, nullptr, false};
  std::unique_lock lock(_queueMutex);
  _queue.push_back(&mine);
  while (!mine.done) {
    if (_writing) {
      // On waking, the loop checks again: either a batch included this entry, or this caller may
      // have to write the next one. If B and C queue while A commits, whichever wakes first writes
      // both.
      _batchDone.wait(lock);
      continue;
    }
    // Nobody is committing: this caller commits everything queued so far, its own included.
    _writing = true;
    std::vector<PendingSubmit*> batch;
    // An entry that isn't done while nobody is writing must still be queued, so the batch is sure
    // to contain this caller's own.
    batch.swap(_queue);
    lock.unlock();
    // Runs without _queueMutex so that others can queue during the disk sync. Failures must come
    // back through the entries, because _writing is cleared only after this returns.
    WriteBatch(batch);
    lock.lock();
    _writing = false;
    for (PendingSubmit* pending : batch) pending->done = true;
    _batchDone.notify_all();
  }
  // Each caller sees only the error of its own submission.
  if (mine.error) std::rethrow_exception(mine.error);
  return mine.result;
}

// Tries the batch as one transaction and falls back to separate commits if anything in it fails.
// With three submits where the second fails, all three are undone, then the first and third commit
// alone and the second keeps its exception. A single submit skips BEGIN and COMMIT, since its
// statement commits by itself.
void SqliteStore::WriteBatch(const std::vector<PendingSubmit*>& batch) {
  std::lock_guard lock(_writerMutex);
  const auto eachAlone = [&] {
    for (PendingSubmit* pending : batch) {
      try {
        pending->result = SubmitOne(*pending->submission);
      } catch (...) {
        pending->error = std::current_exception();
      }
    }
  };
  if (batch.size() == 1) {
    eachAlone();
    return;
  }
  try {
    _writer->Exec("BEGIN IMMEDIATE");
    for (PendingSubmit* pending : batch) pending->result = SubmitOne(*pending->submission);
    _writer->Exec("COMMIT");
  } catch (...) {
    // Keep one bad write from failing its neighbours: undo the batch, then commit one by one.
    sqlite3_exec(_writer->Handle(), "ROLLBACK", nullptr, nullptr, nullptr);
    eachAlone();
  }
}

// Returns the merged row, not the submission: with a best of 700 and 12 games stored, submitting
// 500 and 13 returns 700 and 13.
PlayerRecord SqliteStore::SubmitOne(const ScoreSubmission& submission) {
  sqlite3* db = _writer->Handle();
  sqlite3_stmt* stmt = _writer->Statement(kSubmit);
  StatementReset reset{stmt};
  BindText(db, stmt, 1, submission.userID);
  BindText(db, stmt, 2, submission.userName);
  BindInt(db, stmt, 3, submission.bestScore);
  BindInt(db, stmt, 4, submission.gamesPlayed);
  BindInt(db, stmt, 5, NextAchievementStamp());
  if (sqlite3_step(stmt) != SQLITE_ROW) Fail(db, "submit");
  PlayerRecord record = ReadRecord(stmt);
  // Outside a batch the statement commits when it runs to completion.
  if (sqlite3_step(stmt) != SQLITE_DONE) Fail(db, "submit");
  return record;
}

std::vector<PlayerRecord> SqliteStore::TopPlayers(int count) {
  ReaderLease connection(*this);
  sqlite3_stmt* stmt = connection->Statement(kTop);
  StatementReset reset{stmt};
  BindInt(connection->Handle(), stmt, 1, count);
  std::vector<PlayerRecord> records;
  // Clamped because a negative count cast to size_t would request an enormous block.
  records.reserve(static_cast<std::size_t>(count > 0 ? count : 0));
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) records.push_back(ReadRecord(stmt));
  if (rc != SQLITE_DONE) Fail(connection->Handle(), "top players");
  return records;
}

// Returns `userID` if the session was free or already theirs, otherwise the earlier owner, so the
// caller must compare. The conflict branch writes the owner back unchanged because DO NOTHING
// would return no row.
std::string SqliteStore::ClaimRunSession(std::string_view session, std::string_view userID) {
  std::lock_guard lock(_writerMutex);
  sqlite3* db = _writer->Handle();
  sqlite3_stmt* stmt = _writer->Statement(kClaimSession);
  StatementReset reset{stmt};
  BindText(db, stmt, 1, session);
  BindText(db, stmt, 2, userID);
  if (sqlite3_step(stmt) != SQLITE_ROW) Fail(db, "claim run session");
  std::string owner = ColumnText(stmt, 0);
  if (sqlite3_step(stmt) != SQLITE_DONE) Fail(db, "claim run session");
  return owner;
}

void SqliteStore::KeepRun(std::string_view userID, std::int64_t score, std::string_view record) {
  std::lock_guard lock(_writerMutex);
  sqlite3* db = _writer->Handle();
  sqlite3_stmt* stmt = _writer->Statement(kKeepRun);
  StatementReset reset{stmt};
  BindText(db, stmt, 1, userID);
  BindInt(db, stmt, 2, score);
  BindText(db, stmt, 3, record);
  if (sqlite3_step(stmt) != SQLITE_DONE) Fail(db, "keep run");
}

std::optional<StoredRun> SqliteStore::FindRun(std::string_view userID) {
  ReaderLease connection(*this);
  sqlite3_stmt* stmt = connection->Statement(kFindRun);
  StatementReset reset{stmt};
  BindText(connection->Handle(), stmt, 1, userID);
  const int rc = sqlite3_step(stmt);
  if (rc == SQLITE_ROW) return StoredRun{sqlite3_column_int64(stmt, 0), ColumnText(stmt, 1)};
  if (rc == SQLITE_DONE) return std::nullopt;
  Fail(connection->Handle(), "find run");
}

std::vector<std::pair<std::string, std::int64_t>> SqliteStore::TopRunScores(int count) {
  ReaderLease connection(*this);
  sqlite3_stmt* stmt = connection->Statement(kTopRunScores);
  StatementReset reset{stmt};
  BindInt(connection->Handle(), stmt, 1, count);
  std::vector<std::pair<std::string, std::int64_t>> scores;
  int rc;
  while ((rc = sqlite3_step(stmt)) == SQLITE_ROW)
    scores.emplace_back(ColumnText(stmt, 0), sqlite3_column_int64(stmt, 1));
  if (rc != SQLITE_DONE) Fail(connection->Handle(), "top run scores");
  return scores;
}

std::int64_t SqliteStore::PlayerCount() {
  ReaderLease connection(*this);
  sqlite3_stmt* stmt = connection->Statement(kCount);
  StatementReset reset{stmt};
  // count(*) yields a row even for an empty table, so no row means a failure.
  if (sqlite3_step(stmt) != SQLITE_ROW) Fail(connection->Handle(), "count");
  return sqlite3_column_int64(stmt, 0);
}

// Inserts the numbers from `first` up to but not including `first + count` in one transaction, so
// a failure leaves none of them. The writer is held throughout, and submits wait until it ends.
void SqliteStore::SeedSyntheticPlayers(std::int64_t first, std::int64_t count) {
  std::lock_guard lock(_writerMutex);
  sqlite3* db = _writer->Handle();
  _writer->Exec("BEGIN IMMEDIATE");
  try {
    for (std::int64_t n = first; n < first + count; ++n) {
      sqlite3_stmt* stmt = _writer->Statement(kSeed);
      StatementReset reset{stmt};
      BindText(db, stmt, 1, "seed-" + std::to_string(n));
      BindText(db, stmt, 2, "Player " + std::to_string(n));
      BindInt(db, stmt, 3, SyntheticScore(n));
      // Cycles through 1 to 100: n = 99 gives 100 and n = 100 gives 1.
      BindInt(db, stmt, 4, n % 100 + 1);
      BindInt(db, stmt, 5, NextAchievementStamp());
      if (sqlite3_step(stmt) != SQLITE_DONE) Fail(db, "seed");
    }
    _writer->Exec("COMMIT");
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

std::string SqliteStore::TopPlayersPlan() {
  ReaderLease connection(*this);
  // Repeats the text of kTop, so the two must change together for the plan to describe the real
  // query.
  sqlite3_stmt* stmt = connection->Statement(
      "EXPLAIN QUERY PLAN SELECT user_id, user_name, best_score, games_played FROM players "
      "ORDER BY best_score DESC, best_seq ASC LIMIT ?1");
  StatementReset reset{stmt};
  BindInt(connection->Handle(), stmt, 1, 10);
  std::string plan;
  while (sqlite3_step(stmt) == SQLITE_ROW) {
    // Column 3 of EXPLAIN QUERY PLAN holds the readable description of the step.
    plan += ColumnText(stmt, 3);
    plan += '\n';
  }
  return plan;
}

}  // namespace flarewisp::server
