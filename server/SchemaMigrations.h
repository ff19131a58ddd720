#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

struct sqlite3;
namespace pqxx {
class connection_base;
}

namespace flarewisp::server {

/// One step of a store's schema: it brings a database from `version - 1` to `version`.
struct Migration {
  int version = 0;
  std::string description;
  std::string sql;
};

/// What a migration run found and did.
struct MigrationReport {
  int from = 0;  ///< the version the database had (0: none recorded)
  int to = 0;    ///< the version it has now
};

/// The store's schema as numbered steps, recorded in a one-row table `schema_version`. A service
/// runs the steps its database lacks when it opens the store, all in one transaction, so a failed
/// upgrade leaves the database as it was. A database newer than the program is refused rather than
/// written with an older idea of its tables.
///
/// Step 1 is the layout written before versions were recorded; every statement in it is
/// "IF NOT EXISTS", so such a database is adopted as version 1 with its data untouched.
/// New steps go at the end of the lists and are never edited once released.
namespace SchemaMigrations {

const std::vector<Migration>& Sqlite();
const std::vector<Migration>& Postgres();

/// The recorded version (0 when none is).
int SqliteVersion(sqlite3* db);

/// Brings the database up to the last of `steps`. Throws StoreError (and changes nothing) when a
/// step fails or the database is newer than `steps`.
MigrationReport MigrateSqlite(sqlite3* db, const std::vector<Migration>& steps = Sqlite());
MigrationReport MigratePostgres(pqxx::connection_base& db, const std::vector<Migration>& steps = Postgres());

/// What both runners do inside their store's transaction, from the recorded version `from`: runs
/// the steps the database lacks through `exec` and records the new version. Throws StoreError,
/// naming `store`, when the database is newer than `steps`.
MigrationReport ApplySteps(std::string_view store, int from, const std::vector<Migration>& steps,
                           const std::function<void(const std::string&)>& exec);

}  // namespace SchemaMigrations

}  // namespace flarewisp::server
