// Inserts that arrive together on PostgreSQL are written together, one statement for many: what
// each one replies and what the database keeps must be what one-at-a-time writing would give.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <random>
#include <thread>

#include "PostgresTestDatabase.h"
#include "server/PostgresStore.h"

namespace flarewisp::server {
namespace {

// Two servers on one database, many threads each, all writing the same few players in
// different orders: batches share rows across servers (the order rows are locked in decides
// whether they deadlock) and hold the same player more than once within one server.
TEST(PostgresWrites, ConcurrentInsertsOnTwoServersKeepEveryPlayersBestAndReplyWithTheirOwnMerge) {
  if (!test::PostgresTestDatabase::ServerUrl()) GTEST_SKIP() << "FLAREWISP_TEST_POSTGRES is not set";
  test::PostgresTestDatabase database;
  PostgresStore first(database.Url(), 8);
  PostgresStore second(database.Url(), 8);

  constexpr int kThreadsPerServer = 12;
  constexpr int kPlayers = 20;
  constexpr int kRounds = 15;
  std::mutex mutex;
  std::map<std::string, std::int64_t> bestSent;
  std::map<std::string, std::int64_t> gamesSent;
  std::atomic<int> failures{0};
  std::atomic<int> badReplies{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 2 * kThreadsPerServer; ++t) {
    PostgresStore& store = t % 2 ? second : first;
    threads.emplace_back([&, t] {
      std::mt19937 random(t);
      std::vector<int> order(kPlayers);
      for (int p = 0; p < kPlayers; ++p) order[p] = p;
      for (int round = 0; round < kRounds; ++round) {
        std::shuffle(order.begin(), order.end(), random);
        for (const int p : order) {
          const ScoreSubmission submission{"p" + std::to_string(p), "Player " + std::to_string(p),
                                           static_cast<std::int64_t>(random() % 100000),
                                           static_cast<std::int64_t>(t * 1000 + round)};
          try {
            const PlayerRecord reply = store.Submit(submission);
            // The stored record after this insert's merge: never below what it sent.
            if (reply.userID != submission.userID || reply.userName != submission.userName ||
                reply.bestScore < submission.bestScore || reply.gamesPlayed < submission.gamesPlayed) {
              ++badReplies;
            }
          } catch (const StoreError&) {
            ++failures;
          }
          std::lock_guard lock(mutex);
          bestSent[submission.userID] = std::max(bestSent[submission.userID], submission.bestScore);
          gamesSent[submission.userID] = std::max(gamesSent[submission.userID], submission.gamesPlayed);
        }
      }
    });
  }
  for (auto& thread : threads) thread.join();

  EXPECT_EQ(failures.load(), 0);
  EXPECT_EQ(badReplies.load(), 0);
  EXPECT_EQ(first.PlayerCount(), kPlayers);
  for (const auto& [id, best] : bestSent) {
    const auto stored = second.FindPlayer(id);
    ASSERT_TRUE(stored) << id;
    EXPECT_EQ(stored->bestScore, best) << id;
    EXPECT_EQ(stored->gamesPlayed, gamesSent[id]) << id;
  }
}

}  // namespace
}  // namespace flarewisp::server
