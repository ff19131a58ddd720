// What a PostgreSQL write tells the other servers, and the settings every connection gets.
#include <gtest/gtest.h>
#include <pqxx/pqxx>

#include <vector>

#include "PostgresTestDatabase.h"
#include "server/PostgresListener.h"
#include "server/PostgresStore.h"

namespace flarewisp::server {
namespace {

/// Collects the announcements on one schema's board channel.
class Announcements final : public pqxx::notification_receiver {
 public:
  Announcements(pqxx::connection_base& connection, const std::string& channel)
      : pqxx::notification_receiver(connection, channel) {}
  // libpqxx calls this from within await_notification on the test's own thread, so the list needs
  // no lock. The ignored int is the process id of the backend that notified.
  void operator()(const std::string& payload, int) override { heard.push_back(payload); }
  std::vector<std::string> heard;
};

TEST(PostgresAnnouncements, OnlyWritesThatCanChangeACachedBoardAreAnnounced) {
  if (!test::PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
  test::PostgresTestDatabase database;
  PostgresStore store(database.Url(), 2);
  pqxx::connection listener(database.Url());
  std::string schema;
  {
    pqxx::nontransaction txn(listener);
    // This connection opens the same address as the store, so its current schema is the test's
    // private one. The scope ends the transaction before any waiting starts, because libpqxx
    // delivers no notifications while a transaction is open on the connection.
    schema = txn.exec("SELECT current_schema()").at(0).at(0).as<std::string>();
  }
  // The schema is part of the channel name, which keeps tests running in parallel on one server
  // from hearing each other. Listening has to begin before the first Submit, since PostgreSQL does
  // not replay earlier notifications to a late listener.
  Announcements announcements(listener, std::string(PostgresStore::kWriteChannel) + "_" + schema);
  const auto heard = [&] {
    // A notification is delivered when its write commits, before the write's reply.
    while (listener.await_notification(0, 200 * 1000) > 0) {}
    // Swapping empties the receiver's list, so each call returns just what came since the previous
    // one. The wait above ends after 200 ms of silence, which is also what every unannounced case
    // costs.
    std::vector<std::string> got;
    got.swap(announcements.heard);
    return got;
  };

  // Fewer players than the longest cached board: every write can change it.
  for (int i = 1; i <= 100; ++i) store.Submit({"p" + std::to_string(i), "P", 1000 + i, 1});
  // p1 to p100 now hold 1001 to 1100, so p1 is in last place and p50 has 1050.
  EXPECT_EQ(heard().size(), 100u);

  // The 100th place scores 1001 now.
  struct Case {
    const char* what;
    ScoreSubmission submission;
    bool announced;
  };
  // The cases run in order on one store and build on each other: the first stores "low" with 1000,
  // the second repeats it, and the fourth raises its games from 1 to 9 while it stays below 1001.
  // The p50 and p60 rows send scores under the stored 1050 and 1060, so just the name or the games
  // can change.
  const std::vector<Case> cases = {
      {"a newcomer below the last place", {"low", "Low", 1000, 1}, false},
      {"the same submission again", {"low", "Low", 1000, 1}, false},
      {"a lower score from a listed player", {"p50", "P", 10, 1}, false},
      {"more games from a player below the board", {"low", "Low", 5, 9}, false},
      {"a score tying the last place", {"tie", "Tie", 1001, 1}, true},
      {"a new name for a listed player", {"p50", "Renamed", 0, 0}, true},
      {"more games for a listed player", {"p60", "P", 0, 7}, true},
      {"a newcomer at the top", {"top", "Top", 5000, 1}, true},
  };
  for (const Case& c : cases) {
    store.Submit(c.submission);
    const auto got = heard();
    EXPECT_EQ(got.size(), c.announced ? 1u : 0u) << c.what;
    if (c.announced && !got.empty()) {
      // Just the start of the payload is compared, so this test leaves open what follows the user
      // id.
      EXPECT_EQ(got[0].substr(0, c.submission.userID.size()), c.submission.userID);
    }
  }
}

TEST(PostgresAnnouncements, AWriteThatChangesNothingStillRepliesWithTheStoredRecord) {
  if (!test::PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
  test::PostgresTestDatabase database;
  PostgresStore store(database.Url(), 2);
  store.Submit({"p", "Alice", 500, 9});
  // The name is the same and both numbers are lower, so the merge has nothing to change. A reply
  // built from the submission would show 100 and 2 instead of the stored 500 and 9.
  const PlayerRecord again = store.Submit({"p", "Alice", 100, 2});
  EXPECT_EQ(again.userName, "Alice");
  EXPECT_EQ(again.bestScore, 500);
  EXPECT_EQ(again.gamesPlayed, 9);
}

TEST(PostgresConnInfo, EveryConnectionGetsBoundedWaitsUnlessTheAddressSaysOtherwise) {
  struct Case {
    const char* what;
    std::string url;
    std::vector<std::pair<std::string, std::string>> overrides;
    std::vector<std::string> has;
    std::vector<std::string> hasNot;
  };
  // Settings come in three layers: defaults, then the address, then the overrides. In the second
  // case the address replaces 5 with 2 and 10 with 30, while keepalives_interval, which it does
  // not mention, keeps its default. The closing quote in each expected part stops '5' from
  // matching a longer value such as '50'.
  const std::vector<Case> cases = {
      {"defaults",
       "postgres://fw@db.internal:5433/board",
       {},
       {"host='db.internal'", "port='5433'", "dbname='board'", "connect_timeout='5'", "keepalives='1'",
        "keepalives_idle='10'", "tcp_user_timeout='10000'", "application_name='flarewisp-server'"},
       {}},
      {"the address's own settings win",
       "postgres://fw@db/board?connect_timeout=2&keepalives_idle=30",
       {},
       {"connect_timeout='2'", "keepalives_idle='30'", "keepalives_interval='3'"},
       {"connect_timeout='5'", "keepalives_idle='10'"}},
      {"overrides win over both",
       "postgres://fw@db/board?application_name=mine",
       {{"application_name", "listener 7"}},
       {"application_name='listener 7'"},
       {"application_name='mine'", "application_name='flarewisp-server'"}},
      {"key=value text with quotes", "host=db dbname='it\\'s'", {}, {"dbname='it\\'s'", "connect_timeout='5'"}, {}},
  };
  for (const Case& c : cases) {
    const std::string info = PostgresConnInfo(c.url, c.overrides);
    for (const std::string& part : c.has) EXPECT_NE(info.find(part), std::string::npos) << c.what << ": " << info;
    for (const std::string& part : c.hasNot) EXPECT_EQ(info.find(part), std::string::npos) << c.what << ": " << info;
  }
  // The bracket opens an IPv6 host that never ends, so the address cannot be parsed, and that has
  // to surface as a StoreError.
  EXPECT_THROW(PostgresConnInfo("postgres://[broken"), StoreError);
}

}  // namespace
}  // namespace flarewisp::server
