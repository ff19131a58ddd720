// The SQLite store's schema steps and their runner.
#include <sqlite3.h>

#include "server/SchemaMigrations.h"
#include "server/Store.h"

namespace flarewisp::server::SchemaMigrations {

// Step 1 tolerates tables that already exist, so a file that holds players but no recorded version
// still passes it. Step 2 uses plain CREATE TABLE and would fail on a second run, so it relies on
// the recorded version to be skipped.
const std::vector<Migration>& Sqlite() {
  static const std::vector<Migration> steps = {
      {1, "players and their ranking index", R"sql(
CREATE TABLE IF NOT EXISTS players (
  user_id      TEXT PRIMARY KEY NOT NULL,
  user_name    TEXT NOT NULL,
  best_score   INTEGER NOT NULL,
  games_played INTEGER NOT NULL,
  best_seq     INTEGER NOT NULL
);
CREATE INDEX IF NOT EXISTS players_rank ON players (best_score DESC, best_seq ASC);
)sql"},
      {2, "the run of each player's best and who owns each session's runs", R"sql(
CREATE TABLE runs (
  user_id TEXT PRIMARY KEY NOT NULL,
  score   INTEGER NOT NULL,
  record  TEXT NOT NULL
);
CREATE TABLE run_sessions (
  session TEXT PRIMARY KEY NOT NULL,
  user_id TEXT NOT NULL
);
)sql"},
  };
  return steps;
}

namespace {

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
    // The text is copied first because sqlite3_free releases the buffer it points to.
    const std::string message = error ? error : sqlite3_errmsg(db);
    sqlite3_free(error);
    throw StoreError("sqlite: schema: " + message);
  }
}

int ReadVersion(sqlite3* db) {
  sqlite3_stmt* stmt = nullptr;
  if (sqlite3_prepare_v2(db, "SELECT max(version) FROM schema_version", -1, &stmt, nullptr) != SQLITE_OK) {
    // No table yet: nothing recorded.
    return 0;
  }
  // max() over an empty table still yields one row holding NULL, which reads as 0, so an empty
  // table and a missing one both mean version 0.
  int version = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  return version;
}

}  // namespace

int SqliteVersion(sqlite3* db) { return ReadVersion(db); }

MigrationReport MigrateSqlite(sqlite3* db, const std::vector<Migration>& steps) {
  // IMMEDIATE: a second service starting on the same file waits here instead of racing.
  Exec(db, "BEGIN IMMEDIATE");
  // The version table and the steps share one transaction, so a failing step leaves the file at
  // the schema it had before.
  try {
    Exec(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    const MigrationReport report =
        ApplySteps("sqlite", ReadVersion(db), steps, [db](const std::string& sql) { Exec(db, sql); });
    Exec(db, "COMMIT");
    return report;
  } catch (...) {
    // Called directly instead of through Exec, so that a failing rollback can't replace the
    // exception being rethrown.
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace flarewisp::server::SchemaMigrations
