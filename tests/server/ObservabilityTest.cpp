// Health, metrics and the access log, read as an operator would.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ServiceHarness.h"
#include "core/Version.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;
using test::ServiceHarness;

TEST(Observability, HealthzReportsTheStoreAndTheVersion) {
  ServiceHarness service;
  const auto res = service.Client()->Get("/healthz");
  ASSERT_TRUE(res);
  EXPECT_EQ(res->status, 200);
  const json body = json::parse(res->body);
  EXPECT_EQ(body["status"], "ok");
  EXPECT_EQ(body["store"], "sqlite");
  EXPECT_EQ(body["version"], FLAREWISP_VERSION);
}

TEST(Observability, MetricsCountRequestsByEndpointAndStatusWithLatencyAndPlayers) {
  ServiceHarness service;
  const test::Login a = service.SandboxLogin("A");
  const test::Login b = service.SandboxLogin("B");
  ASSERT_EQ(service.Insert(a, "A", "1", "1"), 200);
  ASSERT_EQ(service.Insert(b, "B", "2", "1"), 200);
  // A count of 0 is refused with 400. The assertion just needs a reply; the refusal itself is
  // checked through its counter.
  ASSERT_TRUE(service.Api("leaderboards.php", {{"count", "0"}}));
  auto client = service.Client();
  ASSERT_TRUE(client->Get("/nowhere"));
  // Two logins and two inserts give the counts of 2, and the unknown path is counted under other.
  // In a histogram the +Inf bucket holds each observation, so it equals the count.
  const std::vector<std::string> expected = {
      "flarewisp_http_requests_total{endpoint=\"insert\",status=\"200\"} 2",
      "flarewisp_http_requests_total{endpoint=\"leaderboards\",status=\"400\"} 1",
      "flarewisp_http_requests_total{endpoint=\"graph_login\",status=\"200\"} 2",
      "flarewisp_http_requests_total{endpoint=\"other\",status=\"404\"} 1",
      "flarewisp_http_request_duration_seconds_bucket{endpoint=\"insert\",le=\"+Inf\"} 2",
      "flarewisp_http_request_duration_seconds_count{endpoint=\"insert\"} 2",
      "# TYPE flarewisp_http_request_duration_seconds histogram",
      "flarewisp_players 2",
  };
  auto allThere = [&](const std::string& text) {
    for (const auto& line : expected)
      if (text.find(line) == std::string::npos) return false;
    return true;
  };
  // A request is counted once its reply has been written, which can be just after the
  // client has read it: ask again until the last ones show (bounded).
  httplib::Result res = client->Get("/metrics");
  // At most 100 rounds of 20 ms, about two seconds plus the requests themselves; a failed request
  // ends the loop too.
  for (int i = 0; i < 100 && res && !allThere(res->body); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    res = client->Get("/metrics");
  }
  ASSERT_TRUE(res);
  ASSERT_EQ(res->status, 200);
  EXPECT_NE(res->get_header_value("Content-Type").find("text/plain"), std::string::npos);
  const std::string& text = res->body;
  // Checked line by line again, so a failure names the line that is not there.
  for (const auto& line : expected) EXPECT_NE(text.find(line), std::string::npos) << line << "\n" << text;
}

TEST(Observability, AccessLogIsJsonLinesWithoutTokensOrFormBodies) {
  ServiceHarness::Def def;
  def.captureLog = true;
  ServiceHarness service(def);
  const test::Login who = service.SandboxLogin("Secretive Name");
  ASSERT_EQ(service.Insert(who, "Secretive Name", "31337", "1"), 200);
  ASSERT_TRUE(service.Client()->Get("/graph/me?fields=name", {{"Authorization", "Bearer " + who.accessToken}}));
  const std::string log = service.StopAndTakeLog();

  std::istringstream lines(log);
  std::string line;
  int requests = 0;
  while (std::getline(lines, line)) {
    // With exceptions turned off, a line that is not JSON yields a discarded value, which is no
    // object, so the assertion can show the line.
    const json entry = json::parse(line, nullptr, false);
    ASSERT_TRUE(entry.is_object()) << line;
    // Entries without a status are left out of the count, so the service may log other events as
    // well.
    if (entry.contains("status")) {
      ++requests;
      for (const char* key : {"ts", "remote", "method", "path", "endpoint", "status", "ms"}) {
        EXPECT_TRUE(entry.contains(key)) << key << " in " << line;
      }
    }
  }
  // The login, the insert and the /graph/me call.
  EXPECT_EQ(requests, 3);
  EXPECT_EQ(log.find(who.accessToken), std::string::npos);
  // A piece from the middle of the token is searched for as well, so a shortened token in the log
  // could be found.
  EXPECT_EQ(log.find(who.accessToken.substr(4, 20)), std::string::npos);
  EXPECT_EQ(log.find("31337"), std::string::npos);
  // The first word alone is searched for, since form encoding changes the space after it.
  EXPECT_EQ(log.find("Secretive"), std::string::npos);
  EXPECT_EQ(log.find("fields=name"), std::string::npos);
}

}  // namespace
}  // namespace flarewisp::server
