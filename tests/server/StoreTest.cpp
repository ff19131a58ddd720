// The same behaviour is asked of both stores: a real SQLite file, and PostgreSQL when
// FLAREWISP_TEST_POSTGRES names a server.
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <thread>

#include "PostgresTestDatabase.h"
#include "TempFolder.h"
#include "server/PostgresStore.h"
#include "server/SqliteStore.h"

namespace flarewisp::server {
namespace {

// Members are destroyed in reverse order of declaration, so the store closes first and only then
// do the PostgreSQL database and the folder it lived in go away. Keep _store last.
class StoreTest : public ::testing::TestWithParam<std::string> {
 protected:
  void SetUp() override {
    if (GetParam() == "postgres") {
      // A skip in SetUp returns at once and keeps the test body from running, so no test touches
      // the _store that is still null here.
      if (!test::PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
      _postgres.emplace();
      _url = _postgres->Url();
    } else {
      _url = "sqlite:" + _folder.File("store.sqlite3");
    }
    _store = OpenStore(_url);
  }

  // The reset comes first because a plain assignment would open the new store while the old one
  // still existed. This way the new one sees only what was written out before the close.
  void Reopen() {
    _store.reset();
    _store = OpenStore(_url);
  }

  PlayerRecord Submit(const std::string& id, const std::string& name, std::int64_t score, std::int64_t games) {
    return _store->Submit({id, name, score, games});
  }

  // Keeps the order in which the store returns the players, so comparing the list checks the
  // ranking itself and not just who is in it.
  std::vector<std::string> TopIds(int count) {
    std::vector<std::string> ids;
    for (const auto& r : _store->TopPlayers(count)) ids.push_back(r.userID);
    return ids;
  }

  test::TempFolder _folder;
  std::optional<test::PostgresTestDatabase> _postgres;
  std::string _url;
  std::unique_ptr<Store> _store;
};

TEST_P(StoreTest, UnknownPlayerIsNotFound) {
  EXPECT_FALSE(_store->FindPlayer("nobody"));
  EXPECT_EQ(_store->PlayerCount(), 0);
  EXPECT_TRUE(_store->TopPlayers(10).empty());
}

TEST_P(StoreTest, SubmitCreatesThenMergesOneRecordPerPlayer) {
  const PlayerRecord first = Submit("p1", "Alice", 100, 3);
  EXPECT_EQ(first.userName, "Alice");
  EXPECT_EQ(first.bestScore, 100);
  EXPECT_EQ(first.gamesPlayed, 3);

  // Lower score and lower games count: both stay; the name follows the latest insert.
  const PlayerRecord second = Submit("p1", "Alicia", 40, 1);
  // The fields merge by different rules: 100 against 40 keeps 100, 3 games against 1 keeps 3, but
  // the name is replaced whatever the score is.
  EXPECT_EQ(second.userName, "Alicia");
  EXPECT_EQ(second.bestScore, 100);
  EXPECT_EQ(second.gamesPlayed, 3);

  const PlayerRecord third = Submit("p1", "Alicia", 250, 9);
  EXPECT_EQ(third.bestScore, 250);
  EXPECT_EQ(third.gamesPlayed, 9);

  const auto found = _store->FindPlayer("p1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bestScore, 250);
  EXPECT_EQ(found->userName, "Alicia");
  // Three submits for one id must leave one row, not three.
  EXPECT_EQ(_store->PlayerCount(), 1);
}

TEST_P(StoreTest, RanksBestFirstAndTiesToTheEarlierAchiever) {
  Submit("late", "Late", 500, 1);
  Submit("low", "Low", 10, 1);
  Submit("early", "Early", 700, 1);
  Submit("tie2", "Tie two", 600, 1);
  Submit("tie1", "Tie one", 300, 1);
  Submit("tie1", "Tie one", 600, 1);  // reaches 600 after tie2 did
  Submit("late", "Late", 600, 1);     // reaches 600 last
  // Four players tie or lead by when they reached their score, not by when they first appeared:
  // "late" is submitted first of all, yet it gets to 600 last and so ranks behind tie2 and tie1.
  EXPECT_EQ(TopIds(10), (std::vector<std::string>{"early", "tie2", "tie1", "late", "low"}));
  // The cut falls inside the group tied at 600, so the tie order also decides who makes a short
  // list.
  EXPECT_EQ(TopIds(2), (std::vector<std::string>{"early", "tie2"}));
}

// The third submit changes only the games count. If it also renewed the time of the score, "a"
// would drop behind "b".
TEST_P(StoreTest, RepeatingAnEqualScoreKeepsTheOriginalAchievementTime) {
  Submit("a", "A", 100, 1);
  Submit("b", "B", 100, 1);
  Submit("a", "A", 100, 2);  // same score again: still reached first
  EXPECT_EQ(TopIds(2), (std::vector<std::string>{"a", "b"}));
}

TEST_P(StoreTest, StoresNamesAndIdsVerbatim) {
  // The quote and the statement after it would end an SQL literal if the name were pasted into the
  // query, and the snowman takes several bytes in UTF-8. The name has to come back byte for byte.
  const std::string name = "Robert'); DROP TABLE players;-- ☃";
  Submit("x_-1", name, 1, 1);
  const auto found = _store->FindPlayer("x_-1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->userName, name);
  // Pasted between quotes this id would make a condition that is true for every row, and one row
  // exists by now, so finding nothing shows it was compared as plain data.
  EXPECT_FALSE(_store->FindPlayer("' OR '1'='1"));
}

TEST_P(StoreTest, KeepsEverythingAcrossAReopen) {
  Submit("p1", "Alice", 123, 4);
  Submit("p2", "Bob", 456, 5);
  Reopen();
  EXPECT_EQ(TopIds(10), (std::vector<std::string>{"p2", "p1"}));
  const auto found = _store->FindPlayer("p1");
  ASSERT_TRUE(found);
  EXPECT_EQ(found->bestScore, 123);
  EXPECT_EQ(found->gamesPlayed, 4);
  // The achievement order also survives: an equal score reached after the reopen ranks later.
  Submit("p3", "Carol", 456, 1);
  EXPECT_EQ(TopIds(10), (std::vector<std::string>{"p2", "p3", "p1"}));
}

TEST_P(StoreTest, KeepsTheBestRunAndTheFirstOwnerOfASessionAcrossAReopen) {
  // The call returns the owner of the session, not whether the claim worked: "bo" asks for s1 and
  // is told "ada".
  EXPECT_EQ(_store->ClaimRunSession("s1", "ada"), "ada");
  EXPECT_EQ(_store->ClaimRunSession("s1", "bo"), "ada");
  EXPECT_EQ(_store->ClaimRunSession("s2", "bo"), "bo");
  _store->KeepRun("ada", 300, "run-300");
  _store->KeepRun("ada", 200, "run-200");  // lower: the kept one stays
  _store->KeepRun("bo", 50, "run-50");
  Submit("ada", "Ada", 300, 1);
  Submit("bo", "Bo", 50, 1);
  Submit("cy", "Cy", 100, 1);
  Reopen();
  // A third player asks after the reopen, so the answer can come only from what was stored.
  EXPECT_EQ(_store->ClaimRunSession("s1", "cy"), "ada");
  const auto ada = _store->FindRun("ada");
  ASSERT_TRUE(ada);
  EXPECT_EQ(ada->score, 300);
  EXPECT_EQ(ada->record, "run-300");
  EXPECT_FALSE(_store->FindRun("cy"));
  // Of the best two (ada, cy), only ada has a run.
  const auto top = _store->TopRunScores(2);
  // "bo" has a run too, but his 50 ranks third behind 300 and 100. The count limits the players
  // first, and those without a run then drop out, which leaves one entry instead of two.
  ASSERT_EQ(top.size(), 1u);
  EXPECT_EQ(top[0], (std::pair<std::string, std::int64_t>("ada", 300)));
}

// Each thread writes its own ids, so the threads compete for the store but not for a record. That
// makes the end state exact: 8 * 40 = 320 players, whatever the interleaving.
TEST_P(StoreTest, ParallelSubmitsLoseNothing) {
  constexpr int kThreads = 8;
  constexpr int kPlayersPerThread = 40;
  constexpr int kRounds = 3;
  std::vector<std::thread> threads;
  std::atomic<int> failures{0};
  for (int t = 0; t < kThreads; ++t) {
    // t is copied because the loop goes on changing it while the thread runs; the rest is shared
    // by reference and outlives the join below.
    threads.emplace_back([&, t] {
      for (int round = 1; round <= kRounds; ++round) {
        for (int p = 0; p < kPlayersPerThread; ++p) {
          try {
            Submit("t" + std::to_string(t) + "p" + std::to_string(p), "Player", round * 10 + p, round);
          } catch (const StoreError&) {
            ++failures;
          }
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(_store->PlayerCount(), kThreads * kPlayersPerThread);
  for (int t = 0; t < kThreads; ++t) {
    for (int p = 0; p < kPlayersPerThread; ++p) {
      const auto found = _store->FindPlayer("t" + std::to_string(t) + "p" + std::to_string(p));
      ASSERT_TRUE(found);
      // Scores rise with each round, so the last round wins: player 39 sends 49, 59 and 69 and
      // must end at 69 with 3 games.
      EXPECT_EQ(found->bestScore, kRounds * 10 + p);
      EXPECT_EQ(found->gamesPlayed, kRounds);
    }
  }
}

TEST_P(StoreTest, SeedingAddsSyntheticPlayersOnceWithTheSharedScores) {
  _store->SeedSyntheticPlayers(1, 500);
  // The second argument is a count, so this covers 401 to 600. The 100 numbers seeded before are
  // not added again: 600 players, not 700.
  _store->SeedSyntheticPlayers(401, 200);  // overlaps 401..500
  EXPECT_EQ(_store->PlayerCount(), 600);
  const auto p7 = _store->FindPlayer("seed-7");
  ASSERT_TRUE(p7);
  EXPECT_EQ(p7->bestScore, SyntheticScore(7));
  EXPECT_EQ(p7->userName, "Player 7");
  const auto top = _store->TopPlayers(100);
  ASSERT_EQ(top.size(), 100u);
  for (std::size_t i = 1; i < top.size(); ++i) EXPECT_GE(top[i - 1].bestScore, top[i].bestScore);
}

TEST_P(StoreTest, TopPlayersReadsTheRankingIndex) {
  // With only a few rows a query planner may prefer to scan the table even when an index fits, so
  // the table is filled first.
  _store->SeedSyntheticPlayers(1, 2000);
  std::string plan;
  // Only the cast that matches the store fills the plan. If neither did, the plan would stay empty
  // and the first check below would fail.
  if (auto* sqlite = dynamic_cast<SqliteStore*>(_store.get())) plan = sqlite->TopPlayersPlan();
  if (auto* postgres = dynamic_cast<PostgresStore*>(_store.get())) plan = postgres->TopPlayersPlan();
  EXPECT_NE(plan.find("players_rank"), std::string::npos) << plan;
  // The two phrases belong to different databases: SQLite reports a sort as TEMP B-TREE, and
  // PostgreSQL reports a full table read as Seq Scan.
  EXPECT_EQ(plan.find("TEMP B-TREE"), std::string::npos) << plan;  // no sort of the whole table
  EXPECT_EQ(plan.find("Seq Scan"), std::string::npos) << plan;
}

// Without the naming function the two runs would be called 0 and 1 in the test report.
INSTANTIATE_TEST_SUITE_P(Stores, StoreTest, ::testing::Values("sqlite", "postgres"),
                         [](const auto& info) { return info.param; });

// One address for each way to fail: a scheme with no store, a missing path, and a folder that does
// not exist.
TEST(OpenStore, RefusesUnknownAddressesAndUnopenableFiles) {
  EXPECT_THROW(OpenStore("mysql://x"), StoreError);
  EXPECT_THROW(OpenStore("sqlite:"), StoreError);
  EXPECT_THROW(OpenStore("sqlite:/nonexistent-folder/x/y.sqlite3"), StoreError);
}

TEST(SqliteStore, UsesWriteAheadLogging) {
  test::TempFolder folder;
  const std::string path = folder.File("wal.sqlite3");
  SqliteStore store(path);
  store.Submit({"p", "P", 1, 1});
  // Checked while the store is still open, because SQLite normally deletes the -wal file when the
  // last connection closes.
  EXPECT_TRUE(std::ifstream(path + "-wal").good());
}

}  // namespace
}  // namespace flarewisp::server
