// The SQLite store's schema steps and their runner.
#include <sqlite3.h>

#include "server/SchemaMigrations.h"
#include "server/Store.h"

namespace flarewisp::server::SchemaMigrations {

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
  };
  return steps;
}

namespace {

void Exec(sqlite3* db, const std::string& sql) {
  char* error = nullptr;
  if (sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error) != SQLITE_OK) {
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
  int version = 0;
  if (sqlite3_step(stmt) == SQLITE_ROW) version = sqlite3_column_int(stmt, 0);
  sqlite3_finalize(stmt);
  return version;
}

}  // namespace

int SqliteVersion(sqlite3* db) { return ReadVersion(db); }

MigrationReport MigrateSqlite(sqlite3* db, const std::vector<Migration>& steps) {
  const int latest = steps.empty() ? 0 : steps.back().version;
  // IMMEDIATE: a second service starting on the same file waits here instead of racing.
  Exec(db, "BEGIN IMMEDIATE");
  try {
    Exec(db, "CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
    MigrationReport report;
    report.from = report.to = ReadVersion(db);
    if (report.from > latest) {
      throw StoreError("sqlite: schema: the database is at version " + std::to_string(report.from) +
                       ", newer than this program's " + std::to_string(latest) + "; run a newer flarewisp-server");
    }
    for (const Migration& step : steps) {
      if (step.version <= report.to) continue;
      Exec(db, step.sql);
      report.to = step.version;
    }
    if (report.to != report.from) {
      Exec(db, "DELETE FROM schema_version");
      Exec(db, "INSERT INTO schema_version (version) VALUES (" + std::to_string(report.to) + ")");
    }
    Exec(db, "COMMIT");
    return report;
  } catch (...) {
    sqlite3_exec(db, "ROLLBACK", nullptr, nullptr, nullptr);
    throw;
  }
}

}  // namespace flarewisp::server::SchemaMigrations
