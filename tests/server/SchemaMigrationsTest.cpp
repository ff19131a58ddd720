// Upgrading a store's schema at start: a database from before versions were recorded, steps
// added later, a failed step, and a database newer than the program.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <memory>

#include "PostgresTestDatabase.h"
#include "TempFolder.h"
#include "server/SchemaMigrations.h"
#include "server/Store.h"

namespace flarewisp::server {
namespace {

// The layout databases were written with before the schema had a version.
constexpr const char* kUnversionedSqlite = R"sql(
CREATE TABLE players (
  user_id      TEXT PRIMARY KEY NOT NULL,
  user_name    TEXT NOT NULL,
  best_score   INTEGER NOT NULL,
  games_played INTEGER NOT NULL,
  best_seq     INTEGER NOT NULL
);
CREATE INDEX players_rank ON players (best_score DESC, best_seq ASC);
INSERT INTO players VALUES ('old-1', 'Ada', 500, 7, 2), ('old-2', 'Bo', 900, 3, 1), ('old-3', 'Cy', 500, 1, 1);
)sql";

/// A plain SQLite connection to a file, for arranging and inspecting it behind the store's back.
class SqliteFile {
 public:
  explicit SqliteFile(const std::string& path) { EXPECT_EQ(sqlite3_open(path.c_str(), &_db), SQLITE_OK); }
  ~SqliteFile() { sqlite3_close(_db); }
  void Exec(const std::string& sql) {
    char* error = nullptr;
    ASSERT_EQ(sqlite3_exec(_db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  }
  bool HasTable(const std::string& name) {
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(_db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?1", -1, &stmt, nullptr);
    sqlite3_bind_text(stmt, 1, name.c_str(), -1, SQLITE_TRANSIENT);
    const bool found = sqlite3_step(stmt) == SQLITE_ROW;
    sqlite3_finalize(stmt);
    return found;
  }
  /// The first column of the first row of `sql`, as a number.
  int Number(const std::string& sql) {
    sqlite3_stmt* stmt = nullptr;
    EXPECT_EQ(sqlite3_prepare_v2(_db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(_db);
    const int value = sqlite3_step(stmt) == SQLITE_ROW ? sqlite3_column_int(stmt, 0) : -1;
    sqlite3_finalize(stmt);
    return value;
  }
  sqlite3* Handle() { return _db; }

 private:
  sqlite3* _db = nullptr;
};

std::vector<Migration> WithExtraSteps(std::vector<Migration> extra) {
  std::vector<Migration> steps = SchemaMigrations::Sqlite();
  steps.insert(steps.end(), extra.begin(), extra.end());
  return steps;
}

TEST(SchemaMigrations, AnUnversionedSqliteDatabaseIsAdoptedWithItsPlayersAndRanking) {
  test::TempFolder folder;
  const std::string path = folder.File("old.sqlite3");
  SqliteFile(path).Exec(kUnversionedSqlite);

  const auto store = OpenStore("sqlite:" + path);
  const auto top = store->TopPlayers(10);
  ASSERT_EQ(top.size(), 3u);
  EXPECT_EQ(top[0].userID, "old-2");
  EXPECT_EQ(top[1].userID, "old-3");  // reached 500 before old-1
  EXPECT_EQ(top[2].userID, "old-1");
  EXPECT_EQ(store->FindPlayer("old-1")->gamesPlayed, 7);
  // The adopted database keeps working: a new best is ranked after the earlier ones.
  store->Submit({"new-1", "Di", 500, 1});
  EXPECT_EQ(store->TopPlayers(10).back().userID, "new-1");

  SqliteFile file(path);
  EXPECT_EQ(SchemaMigrations::SqliteVersion(file.Handle()), SchemaMigrations::Sqlite().back().version);
}

TEST(SchemaMigrations, AVersionOneSqliteDatabaseGainsKeptRunsAndKeepsItsPlayers) {
  test::TempFolder folder;
  const std::string path = folder.File("v1.sqlite3");
  {
    SqliteFile file(path);
    const std::vector<Migration> first(SchemaMigrations::Sqlite().begin(), SchemaMigrations::Sqlite().begin() + 1);
    SchemaMigrations::MigrateSqlite(file.Handle(), first);
    file.Exec("INSERT INTO players VALUES ('old-1', 'Ada', 500, 7, 2), ('old-2', 'Bo', 900, 3, 1)");
    EXPECT_FALSE(file.HasTable("runs"));
  }
  const auto store = OpenStore("sqlite:" + path);
  const auto top = store->TopPlayers(10);
  ASSERT_EQ(top.size(), 2u);
  EXPECT_EQ(top[0].userID, "old-2");
  EXPECT_EQ(top[1].gamesPlayed, 7);
  store->KeepRun("old-2", 900, "run");
  EXPECT_EQ(store->TopRunScores(10).size(), 1u);
  EXPECT_EQ(store->ClaimRunSession("s", "old-2"), "old-2");
}

TEST(SchemaMigrations, AFreshSqliteDatabaseGetsTheLatestVersionAndAReopenChangesNothing) {
  test::TempFolder folder;
  const std::string path = folder.File("fresh.sqlite3");
  OpenStore("sqlite:" + path)->Submit({"p", "P", 1, 1});
  SqliteFile file(path);
  const int latest = SchemaMigrations::Sqlite().back().version;
  EXPECT_EQ(SchemaMigrations::SqliteVersion(file.Handle()), latest);
  const MigrationReport again = SchemaMigrations::MigrateSqlite(file.Handle());
  EXPECT_EQ(again.from, latest);
  EXPECT_EQ(again.to, latest);
}

TEST(SchemaMigrations, LaterStepsRunOnceInOrderOnAnOlderDatabase) {
  test::TempFolder folder;
  const std::string path = folder.File("steps.sqlite3");
  SqliteFile(path).Exec(kUnversionedSqlite);
  const int base = SchemaMigrations::Sqlite().back().version;
  const auto steps = WithExtraSteps({
      {base + 1, "a note per player", "ALTER TABLE players ADD COLUMN note TEXT NOT NULL DEFAULT ''"},
      {base + 2, "notes filled from names", "UPDATE players SET note = 'was ' || user_name"},
  });
  SqliteFile file(path);
  const MigrationReport report = SchemaMigrations::MigrateSqlite(file.Handle(), steps);
  EXPECT_EQ(report.from, 0);
  EXPECT_EQ(report.to, base + 2);
  // Run again: nothing left to do (the UPDATE would otherwise prepend a second "was").
  EXPECT_EQ(SchemaMigrations::MigrateSqlite(file.Handle(), steps).from, base + 2);
  EXPECT_EQ(file.Number("SELECT count(*) FROM players WHERE note = 'was ' || user_name"), 3);
}

TEST(SchemaMigrations, AFailedStepLeavesTheDatabaseAsItWas) {
  test::TempFolder folder;
  const std::string path = folder.File("failed.sqlite3");
  OpenStore("sqlite:" + path)->Submit({"p", "P", 10, 1});
  const int base = SchemaMigrations::Sqlite().back().version;
  const auto steps = WithExtraSteps({
      {base + 1, "a side table", "CREATE TABLE side (x INTEGER)"},
      {base + 2, "a broken step", "ALTER TABLE no_such_table ADD COLUMN y INTEGER"},
  });
  SqliteFile file(path);
  EXPECT_THROW(SchemaMigrations::MigrateSqlite(file.Handle(), steps), StoreError);
  EXPECT_EQ(SchemaMigrations::SqliteVersion(file.Handle()), base);
  EXPECT_FALSE(file.HasTable("side"));
  EXPECT_EQ(OpenStore("sqlite:" + path)->FindPlayer("p")->bestScore, 10);
}

TEST(SchemaMigrations, ADatabaseNewerThanTheProgramIsRefusedUntouched) {
  test::TempFolder folder;
  const std::string path = folder.File("newer.sqlite3");
  OpenStore("sqlite:" + path)->Submit({"p", "P", 10, 1});
  SqliteFile(path).Exec("UPDATE schema_version SET version = 99");
  try {
    OpenStore("sqlite:" + path);
    ADD_FAILURE() << "a newer database was opened";
  } catch (const StoreError& e) {
    EXPECT_NE(std::string(e.what()).find("newer than this program"), std::string::npos) << e.what();
  }
  SqliteFile file(path);
  EXPECT_EQ(SchemaMigrations::SqliteVersion(file.Handle()), 99);
}

TEST(SchemaMigrations, AnUnversionedPostgresDatabaseIsAdoptedAndANewerOneRefused) {
  if (!test::PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
  test::PostgresTestDatabase db;
  db.Exec("CREATE SEQUENCE players_best_seq");
  db.Exec(
      "CREATE TABLE players (user_id TEXT PRIMARY KEY, user_name TEXT NOT NULL, best_score BIGINT NOT NULL, "
      "games_played BIGINT NOT NULL, best_seq BIGINT NOT NULL)");
  db.Exec("CREATE INDEX players_rank ON players (best_score DESC, best_seq ASC)");
  db.Exec(
      "INSERT INTO players VALUES ('old-1', 'Ada', 500, 7, nextval('players_best_seq')), "
      "('old-2', 'Bo', 900, 3, nextval('players_best_seq'))");
  {
    const auto store = OpenStore(db.Url());
    const auto top = store->TopPlayers(10);
    ASSERT_EQ(top.size(), 2u);
    EXPECT_EQ(top[0].userID, "old-2");
    EXPECT_EQ(store->FindPlayer("old-1")->gamesPlayed, 7);
  }
  db.Exec("UPDATE schema_version SET version = 99");
  EXPECT_THROW(OpenStore(db.Url()), StoreError);
}

}  // namespace
}  // namespace flarewisp::server
