// A slow database never holds up an event loop: requests that need the store wait on the
// store's threads while the loop keeps answering from memory.
#include <gtest/gtest.h>
#include <httplib.h>

#include <atomic>
#include <future>
#include <thread>

#include "TempFolder.h"
#include "server/LeaderboardServer.h"
#include "server/SandboxTokens.h"
#include "server/Store.h"

namespace flarewisp::server {
namespace {

/// A real SQLite store whose player look-ups wait until the test lets them go, like a
/// database stuck on a lock.
class HeldStore final : public Store {
 public:
  explicit HeldStore(std::unique_ptr<Store> inner) : _inner(std::move(inner)) {}

  std::optional<PlayerRecord> FindPlayer(std::string_view userID) override {
    _waiting = true;
    _release.get_future().wait();
    return _inner->FindPlayer(userID);
  }
  PlayerRecord Submit(const ScoreSubmission& submission) override { return _inner->Submit(submission); }
  std::vector<PlayerRecord> TopPlayers(int count) override { return _inner->TopPlayers(count); }
  std::string ClaimRunSession(std::string_view session, std::string_view userID) override {
    return _inner->ClaimRunSession(session, userID);
  }
  void KeepRun(std::string_view userID, std::int64_t score, std::string_view record) override {
    _inner->KeepRun(userID, score, record);
  }
  std::optional<StoredRun> FindRun(std::string_view userID) override { return _inner->FindRun(userID); }
  std::vector<std::pair<std::string, std::int64_t>> TopRunScores(int count) override {
    return _inner->TopRunScores(count);
  }
  std::int64_t PlayerCount() override { return _inner->PlayerCount(); }
  void SeedSyntheticPlayers(std::int64_t first, std::int64_t count) override {
    _inner->SeedSyntheticPlayers(first, count);
  }
  std::string Kind() const override { return _inner->Kind(); }

  bool Waiting() const { return _waiting; }
  void Release() { _release.set_value(); }

 private:
  std::unique_ptr<Store> _inner;
  std::atomic<bool> _waiting{false};
  std::promise<void> _release;
};

TEST(StoreOffLoop, AStuckStoreDoesNotHoldUpTheLoop) {
  test::TempFolder folder;
  HeldStore store(OpenStore("sqlite:" + folder.File("lb.sqlite3")));
  store.SeedSyntheticPlayers(1, 20);
  const SandboxTokens tokens("test-secret-0123456789abcdef0123456789", std::chrono::hours(1));
  ServerDef def;
  def.verifiedScores = false;  // scores without runs
  def.port = 0;
  def.threads = 1;  // one loop for every connection
  def.storeThreads = 2;
  LeaderboardServer server(def, store, tokens, &tokens);
  server.Bind();
  std::thread runner([&] { server.Run(); });
  const std::string base = "http://127.0.0.1:" + std::to_string(server.Port());
  const VerifiedIdentity who{"seed-1", "Player 1"};
  const std::string form = "userID=seed-1&accessToken=" + tokens.Issue(who);

  httplib::Client reader(base);
  ASSERT_EQ(reader.Post("/flare_wisp/api/leaderboards.php", "count=10", "application/x-www-form-urlencoded")->status,
            200);

  std::atomic<bool> lookUpAnswered{false};
  std::thread stuck([&] {
    httplib::Client client(base);
    client.set_read_timeout(30);
    const auto res = client.Post("/flare_wisp/api/getUserInfo.php", form, "application/x-www-form-urlencoded");
    lookUpAnswered = res && res->status == 200;
  });
  for (int i = 0; i < 500 && !store.Waiting(); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  ASSERT_TRUE(store.Waiting());

  // While the look-up is stuck in the store, the one loop still takes new connections and
  // answers the cached board on them.
  for (int i = 0; i < 20; ++i) {
    httplib::Client fresh(base);
    const auto top = fresh.Post("/flare_wisp/api/leaderboards.php", "count=10", "application/x-www-form-urlencoded");
    ASSERT_TRUE(top) << i;
    EXPECT_EQ(top->status, 200);
  }
  EXPECT_FALSE(lookUpAnswered);
  store.Release();
  stuck.join();
  EXPECT_TRUE(lookUpAnswered);
  server.Stop();
  runner.join();
}

}  // namespace
}  // namespace flarewisp::server
