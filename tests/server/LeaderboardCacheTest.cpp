// The cached boards: what a write drops, what it keeps, and that a player reads their own
// write through the service.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "ServiceHarness.h"
#include "server/LeaderboardCache.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;

std::vector<PlayerRecord> Board(std::initializer_list<std::pair<const char*, std::int64_t>> players) {
  std::vector<PlayerRecord> out;
  for (const auto& [id, score] : players) out.push_back(PlayerRecord{id, id, score, 1});
  return out;
}

/// A cache holding the top three (full: scores 300, 200, 100) and the top ten (only three players).
class LeaderboardCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto board = Board({{"a", 300}, {"b", 200}, {"c", 100}});
    _cache.Keep(3, _cache.WriteMark(), std::make_shared<const std::string>("top3"), board);
    _cache.Keep(10, _cache.WriteMark(), std::make_shared<const std::string>("top10"), board);
  }
  bool Has(int count) { return _cache.Find(count) != nullptr; }

  LeaderboardCache _cache;
};

TEST_F(LeaderboardCacheTest, RepliesAreServedUntilAWriteMayChangeThem) {
  EXPECT_EQ(*_cache.Find(3), "top3");
  EXPECT_EQ(*_cache.Find(10), "top10");
  EXPECT_FALSE(Has(5));
  EXPECT_FALSE(Has(0));
  EXPECT_FALSE(Has(101));
}

TEST_F(LeaderboardCacheTest, WritesDropExactlyTheBoardsTheyCanChange) {
  struct Case {
    const char* what;
    const char* userID;
    std::int64_t score;
    bool keepsTop3;
  };
  const Case cases[] = {
      {"below the last place", "z", 99, true},
      {"level with the last place", "z", 100, false},
      {"into the board", "z", 250, false},
      {"a listed player, same score (a new name)", "b", 200, false},
      {"a listed player falling back", "c", 5, false},
  };
  for (const Case& c : cases) {
    SetUp();
    _cache.OnWrite(c.userID, c.score);
    EXPECT_EQ(Has(3), c.keepsTop3) << c.what;
    // The top ten is not full, so any new player changes it.
    EXPECT_FALSE(Has(10)) << c.what;
  }
}

TEST_F(LeaderboardCacheTest, ABoardReadWhileAWriteRanIsNotKept) {
  const std::uint64_t mark = _cache.WriteMark();
  _cache.OnWrite("z", 1);  // commits while the board below was being read
  _cache.Keep(5, mark, std::make_shared<const std::string>("stale"), Board({{"a", 300}}));
  EXPECT_FALSE(Has(5));
  _cache.Keep(5, _cache.WriteMark(), std::make_shared<const std::string>("fresh"), Board({{"a", 300}}));
  EXPECT_EQ(*_cache.Find(5), "fresh");
  _cache.Clear();
  EXPECT_FALSE(Has(5));
  EXPECT_FALSE(Has(3));
}

std::vector<std::string> TopIds(const test::ServiceHarness& service, int count) {
  const auto res = service.Api("leaderboards.php", {{"count", std::to_string(count)}});
  std::vector<std::string> ids;
  if (!res || res->status != 200) return ids;
  const json reply = json::parse(res->body);
  for (const auto& row : reply["data"]) ids.push_back(row["userID"]);
  return ids;
}

TEST(LeaderboardCacheService, APlayerReadsTheirOwnWriteAtOnce) {
  test::ServiceHarness service;
  std::vector<test::Login> players;
  for (int i = 0; i < 12; ++i) {
    players.push_back(service.SandboxLogin("P" + std::to_string(i)));
    ASSERT_EQ(service.Insert(players.back(), "P" + std::to_string(i), std::to_string(100 + i * 10), "1"), 200);
  }
  ASSERT_EQ(TopIds(service, 10).size(), 10u);
  ASSERT_EQ(TopIds(service, 10), TopIds(service, 10));  // now cached
  // A new best for the last player jumps to first place; the very next read shows it.
  ASSERT_EQ(service.Insert(players[0], "P0 renamed", "1000", "2"), 200);
  EXPECT_EQ(TopIds(service, 10).front(), players[0].userID);
  const auto res = service.Api("leaderboards.php", {{"count", "1"}});
  ASSERT_TRUE(res);
  EXPECT_EQ(json::parse(res->body)["data"][0]["userName"], "P0 renamed");
  // A rename of a player on the board shows too.
  ASSERT_EQ(service.Insert(players[11], "Eleven", "0", "3"), 200);
  bool found = false;
  const json board = json::parse(service.Api("leaderboards.php", {{"count", "10"}})->body);
  for (const auto& row : board["data"]) {
    if (row["userID"] == players[11].userID) found = row["userName"] == "Eleven" && row["gamesPlayed"] == 3;
  }
  EXPECT_TRUE(found);
}

}  // namespace
}  // namespace flarewisp::server
