// The PostgreSQL store's schema steps and their runner.
#include <pqxx/pqxx>

#include "server/SchemaMigrations.h"
#include "server/Store.h"

namespace flarewisp::server::SchemaMigrations {

const std::vector<Migration>& Postgres() {
  static const std::vector<Migration> steps = {
      {1, "players, their ranking index and the achievement sequence", R"sql(
CREATE SEQUENCE IF NOT EXISTS players_best_seq;
CREATE TABLE IF NOT EXISTS players (
  user_id      TEXT PRIMARY KEY,
  user_name    TEXT NOT NULL,
  best_score   BIGINT NOT NULL,
  games_played BIGINT NOT NULL,
  best_seq     BIGINT NOT NULL
);
CREATE INDEX IF NOT EXISTS players_rank ON players (best_score DESC, best_seq ASC);
)sql"},
      {2, "the run of each player's best and who owns each session's runs", R"sql(
CREATE TABLE runs (
  user_id TEXT PRIMARY KEY,
  score   BIGINT NOT NULL,
  record  TEXT NOT NULL
);
CREATE TABLE run_sessions (
  session TEXT PRIMARY KEY,
  user_id TEXT NOT NULL
);
)sql"},
  };
  return steps;
}

MigrationReport MigratePostgres(pqxx::connection_base& db, const std::vector<Migration>& steps) {
  // One transaction; a failed step rolls back every step of this run.
  pqxx::work txn(db);
  // Service instances starting together take turns (the lock ends with the transaction).
  txn.exec("SELECT pg_advisory_xact_lock(7341029)");
  txn.exec("CREATE TABLE IF NOT EXISTS schema_version (version INTEGER NOT NULL)");
  const pqxx::result current = txn.exec("SELECT coalesce(max(version), 0) FROM schema_version");
  const MigrationReport report =
      ApplySteps("postgres", current.at(0).at(0).as<int>(), steps, [&](const std::string& sql) { txn.exec(sql); });
  txn.commit();
  return report;
}

}  // namespace flarewisp::server::SchemaMigrations
