// Servers on one PostgreSQL while the database misbehaves: a listening connection that goes
// silent, one that cannot come back, and a restart. Each test runs a cluster of its own, since
// it freezes or restarts the database under it.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <signal.h>

#include <chrono>
#include <functional>
#include <future>
#include <thread>

#include "PrivatePostgres.h"
#include "ServiceHarness.h"
#include "server/PostgresStore.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;
using test::ServiceHarness;
using namespace std::chrono_literals;

json Board(const ServiceHarness& service) {
  const auto res = service.Api("leaderboards.php", {{"count", "10"}});
  return res && res->status == 200 ? json::parse(res->body)["data"] : json();
}

bool Leads(const ServiceHarness& service, const test::Login& player, std::int64_t score) {
  const json board = Board(service);
  return board.is_array() && !board.empty() && board[0]["userID"] == player.userID && board[0]["bestScore"] == score;
}

/// Polls `done` for at most `limit`; whether it came true.
bool Eventually(const std::function<bool()>& done, std::chrono::milliseconds limit) {
  const auto until = std::chrono::steady_clock::now() + limit;
  while (std::chrono::steady_clock::now() < until) {
    if (done()) return true;
    std::this_thread::sleep_for(20ms);
  }
  return done();
}

std::string Metrics(const ServiceHarness& service) {
  const auto res = service.Client()->Get("/metrics");
  return res ? res->body : "";
}

class PostgresFaults : public ::testing::Test {
 protected:
  void SetUp() override {
    if (_cluster.Url().empty()) GTEST_SKIP() << "no private PostgreSQL cluster could be started: " << _cluster.Why();
    ServiceHarness::Def def;
    def.storeUrl = _cluster.Url();
    _writer.emplace(def);
    _reader.emplace(def);
  }

  PostgresStore& ReaderStore() { return dynamic_cast<PostgresStore&>(_reader->GetStore()); }

  test::PrivatePostgres _cluster;
  std::optional<ServiceHarness> _writer;
  std::optional<ServiceHarness> _reader;
};

TEST_F(PostgresFaults, AFrozenListenerIsNoticedAndReplacedAndTheBoardCatchesUp) {
  const test::Login player = _writer->SandboxLogin("Frozen");
  ASSERT_EQ(Board(*_reader), json::array());  // cached

  // A backend that stops (as behind a link dropped without a reset) still has its socket
  // acknowledged by the kernel: only the missing heartbeat gives it away.
  const int frozen = ReaderStore().ListenerBackendPid();
  ASSERT_GT(frozen, 0);
  ASSERT_EQ(kill(frozen, SIGSTOP), 0);
  struct Thaw {
    int pid;
    ~Thaw() { kill(pid, SIGCONT); }
  } thaw{frozen};

  ASSERT_EQ(_writer->Insert(player, "Frozen", "777", "1"), 200);
  EXPECT_TRUE(Eventually([&] { return Leads(*_reader, player, 777); }, 10s)) << Board(*_reader).dump();
  EXPECT_TRUE(Eventually(
      [&] {
        const int now = ReaderStore().ListenerBackendPid();
        return now != 0 && now != frozen && ReaderStore().LinkHealth().listening;
      },
      10s));
  EXPECT_NE(Metrics(*_reader).find("flarewisp_store_listener_reconnects_total 1\n"), std::string::npos);

  // The new listener hears the next write, and the cache is in use again.
  ASSERT_EQ(_writer->Insert(player, "Thawed", "888", "2"), 200);
  EXPECT_TRUE(Eventually([&] { return Leads(*_reader, player, 888); }, 5s)) << Board(*_reader).dump();
  const auto health = _reader->Client()->Get("/healthz");
  ASSERT_TRUE(health);
  EXPECT_EQ(health->status, 200);
  EXPECT_EQ(json::parse(health->body)["listener"], "listening");
}

TEST_F(PostgresFaults, AServerThatCannotListenSaysSoAndReadsTheDatabase) {
  const test::Login player = _writer->SandboxLogin("Unheard");
  ASSERT_EQ(Board(*_reader), json::array());  // cached

  // New connections to the database are refused; the ones open keep working.
  _cluster.ExecAsAdmin("ALTER DATABASE flarewisp_test WITH ALLOW_CONNECTIONS false");
  struct Allow {
    test::PrivatePostgres& cluster;
    ~Allow() {
      try {
        cluster.ExecAsAdmin("ALTER DATABASE flarewisp_test WITH ALLOW_CONNECTIONS true");
      } catch (...) {}
    }
  } allow{_cluster};
  const int listener = ReaderStore().ListenerBackendPid();
  ASSERT_GT(listener, 0);
  _cluster.ExecAsAdmin("SELECT pg_terminate_backend(" + std::to_string(listener) + ")");

  EXPECT_TRUE(Eventually(
      [&] {
        const auto res = _reader->Client()->Get("/healthz");
        return res && res->status == 503 && json::parse(res->body)["status"] == "degraded";
      },
      10s));
  const std::string metrics = Metrics(*_reader);
  EXPECT_NE(metrics.find("flarewisp_store_listener_up 0\n"), std::string::npos) << metrics;

  // Unheard writes are read from the database at once.
  ASSERT_EQ(_writer->Insert(player, "Unheard", "4242", "1"), 200);
  EXPECT_TRUE(Leads(*_reader, player, 4242)) << Board(*_reader).dump();
  ASSERT_EQ(_writer->Insert(player, "Unheard", "4343", "2"), 200);
  EXPECT_TRUE(Leads(*_reader, player, 4343)) << Board(*_reader).dump();

  _cluster.ExecAsAdmin("ALTER DATABASE flarewisp_test WITH ALLOW_CONNECTIONS true");
  EXPECT_TRUE(Eventually(
      [&] {
        const auto res = _reader->Client()->Get("/healthz");
        return res && res->status == 200;
      },
      10s));
  EXPECT_NE(Metrics(*_reader).find("flarewisp_store_listener_up 1\n"), std::string::npos);
}

TEST_F(PostgresFaults, TheFirstRequestsAfterADatabaseRestartSucceed) {
  std::vector<test::Login> players;
  for (int i = 0; i < 40; ++i) players.push_back(_writer->SandboxLogin("Restart " + std::to_string(i)));
  // Every pooled connection has been used before the restart breaks them all.
  for (const ServiceHarness* service : {&*_writer, &*_reader}) {
    std::vector<std::future<int>> warm;
    for (int i = 0; i < 40; ++i)
      warm.push_back(std::async(std::launch::async, [&, i] { return service->Insert(players[i], "Warm", "1", "1"); }));
    for (auto& insert : warm) ASSERT_EQ(insert.get(), 200);
  }
  ASSERT_FALSE(Board(*_reader).empty());

  ASSERT_TRUE(_cluster.Restart());

  for (const ServiceHarness* service : {&*_writer, &*_reader}) {
    const auto health = service->Client()->Get("/healthz");
    ASSERT_TRUE(health);
    EXPECT_EQ(health->status, 200) << health->body;
  }
  for (const ServiceHarness* service : {&*_writer, &*_reader}) {
    std::vector<std::future<int>> inserts;
    for (int i = 0; i < 40; ++i) {
      inserts.push_back(std::async(std::launch::async, [&, i] {
        return service->Insert(players[i], "After", std::to_string(100 + i + (service == &*_reader ? 50 : 0)), "2");
      }));
    }
    for (int i = 0; i < 40; ++i) EXPECT_EQ(inserts[i].get(), 200) << "insert " << i;
  }
  // Both hear each other again: the best of them shows on both boards.
  EXPECT_TRUE(Eventually([&] { return Leads(*_writer, players[39], 189) && Leads(*_reader, players[39], 189); }, 10s))
      << Board(*_writer).dump() << " vs " << Board(*_reader).dump();
}

}  // namespace
}  // namespace flarewisp::server
