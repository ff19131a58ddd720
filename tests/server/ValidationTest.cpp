// Bad input over real loopback HTTP: a clear JSON error, the right status, and no change.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>
#include <openssl/ssl.h>

#include "RawConnection.h"
#include "ServiceHarness.h"
#include "TlsConnection.h"

namespace flarewisp::server {
namespace {

using nlohmann::json;
using test::Form;
using test::Login;
using test::ServiceHarness;

/// Expects a JSON error reply with `status` and a non-empty `error` text.
void ExpectError(const httplib::Result& res, int status, const std::string& what) {
  // An empty result means that no HTTP reply came at all. An ASSERT here leaves only this helper,
  // and the calling test goes on with its next case.
  ASSERT_TRUE(res) << what;
  EXPECT_EQ(res->status, status) << what << ": " << res->body;
  // With exceptions off, a body that is not JSON parses to a discarded value. That is no object,
  // so the next line reports the body instead of the test dying on a throw.
  const json body = json::parse(res->body, nullptr, false);
  ASSERT_TRUE(body.is_object()) << what << ": " << res->body;
  ASSERT_TRUE(body.contains("error")) << what;
  EXPECT_FALSE(body["error"].get<std::string>().empty()) << what;
}

// Starts from a form that would be accepted for this player and applies the changes, so a test
// names only the field it breaks. A nullopt leaves the field out, while "" sends it empty:
// {"userID", nullopt} gives four fields, {"userID", ""} still five.
Form InsertForm(const Login& who, std::map<std::string, std::optional<std::string>> changes) {
  std::map<std::string, std::optional<std::string>> fields = {{"userID", who.userID},
                                                              {"userName", "Valid Name"},
                                                              {"bestScore", "100"},
                                                              {"gamesPlayed", "1"},
                                                              {"accessToken", who.accessToken}};
  for (auto& [name, value] : changes) fields[name] = value;
  Form form;
  for (const auto& [name, value] : fields) {
    if (value) form.emplace_back(name, *value);
  }
  return form;
}

// One way to spoil a valid insert, with the status it must get. The text names the case in a
// failure message.
struct InsertCase {
  const char* what;
  std::map<std::string, std::optional<std::string>> changes;
  int status;
};

TEST(Validation, BadInsertsGetAClearErrorAndChangeNothing) {
  ServiceHarness service;
  const Login who = service.SandboxLogin("Validator");
  // Logged in only to get a genuine token that belongs to another player.
  const Login other = service.SandboxLogin("Someone Else");
  // Each case changes one field, so the status can be put down to that field. A missing token is a
  // malformed request and gets 400, while an empty or wrong one gets 403. The NUL case passes its
  // length, as the string would otherwise end at "nul" and be a valid name. Two names are split
  // into two literals because a hex escape takes in all hex digits that follow: "\xae" would
  // swallow the "e" of "exe". The score 3000000000 is a valid number but above 2147483647.
  const std::vector<InsertCase> cases = {
      {"missing userID", {{"userID", std::nullopt}}, 400},
      {"missing userName", {{"userName", std::nullopt}}, 400},
      {"missing bestScore", {{"bestScore", std::nullopt}}, 400},
      {"missing gamesPlayed", {{"gamesPlayed", std::nullopt}}, 400},
      {"missing accessToken", {{"accessToken", std::nullopt}}, 400},
      {"empty userID", {{"userID", ""}}, 400},
      {"userID of 65 characters", {{"userID", std::string(65, '1')}}, 400},
      {"userID with a quote", {{"userID", "1' OR '1'='1"}}, 400},
      {"userID with a slash", {{"userID", "../etc"}}, 400},
      {"empty userName", {{"userName", ""}}, 400},
      {"userName of 65 characters", {{"userName", std::string(65, 'n')}}, 400},
      {"userName with a newline", {{"userName", "two\nlines"}}, 400},
      {"userName with NUL", {{"userName", std::string("nul\0x", 5)}}, 400},
      {"userName not UTF-8", {{"userName", "\xff\xfe"}}, 400},
      {"userName only spaces", {{"userName", "   "}}, 400},
      {"userName only zero-width characters", {{"userName", "\xe2\x80\x8b\xe2\x80\x8c\xe2\x80\x8d"}}, 400},
      {"userName only Hangul fillers", {{"userName", "\xe3\x85\xa4\xe3\x85\xa4"}}, 400},
      {"userName with a right-to-left override",
       {{"userName",
         "evil\xe2\x80\xae"
         "exe.txt"}},
       400},
      {"userName with a bidi isolate",
       {{"userName",
         "a\xe2\x81\xa6"
         "b"}},
       400},
      {"negative score", {{"bestScore", "-5"}}, 400},
      {"score NaN", {{"bestScore", "NaN"}}, 400},
      {"score infinite", {{"bestScore", "Infinity"}}, 400},
      {"score 1e400", {{"bestScore", "1e400"}}, 400},
      {"score with two separators", {{"bestScore", "1,234.5"}}, 400},
      {"score with letters", {{"bestScore", "12abc"}}, 400},
      {"score empty", {{"bestScore", ""}}, 400},
      {"score above the int range", {{"bestScore", "3000000000"}}, 400},
      {"gamesPlayed fractional", {{"gamesPlayed", "1.5"}}, 400},
      {"gamesPlayed negative", {{"gamesPlayed", "-1"}}, 400},
      {"gamesPlayed huge", {{"gamesPlayed", "99999999999999999999"}}, 400},
      {"empty accessToken", {{"accessToken", ""}}, 403},
      {"forged accessToken", {{"accessToken", "fw1.e30.AAAA"}}, 403},
      {"another player's accessToken", {{"accessToken", other.accessToken}}, 403},
  };
  for (const auto& c : cases) {
    ExpectError(service.Api("insert.php", InsertForm(who, c.changes)), c.status, c.what);
  }
  // The logins above leave no record either, so a count of zero means that none of the refused
  // inserts wrote anything.
  EXPECT_EQ(service.GetStore().PlayerCount(), 0);

  // Someone else's valid token cannot raise this player's score either.
  ASSERT_EQ(service.Insert(who, "Validator", "10", "1"), 200);
  // The table above ran before any record existed. Here the player has a stored score of 10, and a
  // higher score under a foreign token must not touch it.
  ExpectError(service.Api("insert.php", InsertForm(who, {{"bestScore", "999999"}, {"accessToken", other.accessToken}})),
              403, "foreign token on a known player");
  EXPECT_EQ(service.GetStore().FindPlayer(who.userID)->bestScore, 10);
}

// A missing or malformed field gets 400, a token that does not prove the given id gets 403. The
// last request uses the same id with its own token, to show that the refusals come from the
// changes.
TEST(Validation, GetUserInfoChecksIdAndToken) {
  ServiceHarness service;
  const Login who = service.SandboxLogin("Asker");
  const Login other = service.SandboxLogin("Other");
  ExpectError(service.Api("getUserInfo.php", {{"accessToken", who.accessToken}}), 400, "missing userID");
  ExpectError(service.Api("getUserInfo.php", {{"userID", who.userID}}), 400, "missing accessToken");
  ExpectError(service.Api("getUserInfo.php", {{"userID", "bad id"}, {"accessToken", who.accessToken}}), 400, "bad id");
  ExpectError(service.Api("getUserInfo.php", {{"userID", who.userID}, {"accessToken", other.accessToken}}), 403,
              "foreign token");
  ExpectError(service.Api("getUserInfo.php", {{"userID", who.userID}, {"accessToken", "nonsense"}}), 403, "junk token");
  // This player has logged in but never inserted a score, and still gets 200.
  const auto ok = service.Api("getUserInfo.php", {{"userID", who.userID}, {"accessToken", who.accessToken}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST(Validation, ExpiredTokensAreRefused) {
  ServiceHarness service;
  // The issuing clock stands two hours back and the token lives for one, so it has been stale for
  // an hour when the service gets it.
  auto now = std::chrono::system_clock::now() - std::chrono::hours(2);
  const SandboxTokens past("test-secret-0123456789abcdef0123456789", std::chrono::hours(1), [&] { return now; });
  const std::string id = SandboxTokens::UserIDForName("Old");
  const std::string stale = past.Issue({id, "Old"});
  ExpectError(service.Api("getUserInfo.php", {{"userID", id}, {"accessToken", stale}}), 403, "expired token");
}

TEST(Validation, LeaderboardCountMustBeOneToHundred) {
  ServiceHarness service;
  // 0 and 101 lie just outside the range. "1e2" equals 100 and "1.5" lies between the limits, yet
  // both are refused: the count has to be written as a plain whole number.
  for (const char* bad : {"0", "101", "-1", "ten", "", "1.5", "1e2"}) {
    ExpectError(service.Api("leaderboards.php", {{"count", bad}}), 400, bad);
  }
  ExpectError(service.Api("leaderboards.php", {}), 400, "missing count");
}

TEST(Validation, MalformedBodiesMethodsPathsAndSizes) {
  ServiceHarness service;
  // Either value alone would be a valid count, so it is the repetition that is refused, not
  // resolved in favour of the first or the last. These bodies go through PostRaw to be sent
  // exactly as written.
  ExpectError(service.PostRaw("/flare_wisp/api/leaderboards.php", "count=1&count=2"), 400, "repeated field");
  // G is not a hex digit, so the escape stands for no byte.
  ExpectError(service.PostRaw("/flare_wisp/api/leaderboards.php", "count=%G1"), 400, "bad escape");
  ExpectError(service.PostRaw("/flare_wisp/api/leaderboards.php", "{\"count\":10}", "application/json"), 415,
              "JSON body");
  // The body is 13 + 17 * 1024 = 17421 bytes against a cap of 16384. The one that fits below has
  // 13 + 15 * 1024 = 15373 bytes, and its unknown field "pad" does no harm.
  ExpectError(service.PostRaw("/flare_wisp/api/leaderboards.php", "count=10&pad=" + std::string(17 * 1024, 'x')), 413,
              "body over 16 KiB");
  // Just under the cap is fine.
  const auto fits = service.PostRaw("/flare_wisp/api/leaderboards.php", "count=10&pad=" + std::string(15 * 1024, 'x'));
  ASSERT_TRUE(fits);
  EXPECT_EQ(fits->status, 200);

  auto client = service.Client();
  // A known path with the wrong method gets 405 and not 404, for the API, health and graph routes
  // alike.
  ExpectError(client->Get("/flare_wisp/api/leaderboards.php"), 405, "GET on an API endpoint");
  ExpectError(client->Put("/flare_wisp/api/insert.php", "", "application/x-www-form-urlencoded"), 405, "PUT");
  ExpectError(client->Delete("/flare_wisp/api/getUserInfo.php"), 405, "DELETE");
  ExpectError(client->Post("/healthz", "", "application/x-www-form-urlencoded"), 405, "POST on healthz");
  ExpectError(client->Post("/graph/me", "", "application/x-www-form-urlencoded"), 405, "POST on graph/me");
  ExpectError(client->Get("/graph/sandbox/login"), 405, "GET on login");
  // The 405 reply also has to name the method that would work, as HTTP asks of it.
  const auto allow = client->Get("/flare_wisp/api/insert.php");
  ASSERT_TRUE(allow);
  EXPECT_EQ(allow->get_header_value("Allow"), "POST");

  ExpectError(client->Get("/nowhere"), 404, "unknown path");
  // JSON bodies get 415 on a known endpoint, but here the unknown path wins with 404, and on the
  // next line the wrong method wins with 405. Path and method are thus settled before the content
  // type.
  ExpectError(client->Post("/nowhere", "{}", "application/json"), 404, "unknown path, JSON body");
  ExpectError(client->Put("/flare_wisp/api/insert.php", "{}", "application/json"), 405, "PUT with a JSON body");
  ExpectError(client->Post("/flare_wisp/api/other.php", "", "application/x-www-form-urlencoded"), 404, "unknown php");
  // Paths match as a whole: a valid endpoint with something after it is unknown, and so is a
  // picture path with two segments where the id belongs.
  ExpectError(client->Post("/flare_wisp/api/insert.php/x", "", "application/x-www-form-urlencoded"), 404, "suffix");
  ExpectError(client->Get("/graph/a/b/picture"), 404, "nested picture path");
}

// With the sandbox off its routes answer like any unknown path, with 404 and not with a refusal
// that would show they exist.
TEST(Validation, GraphIsAbsentWithoutTheSandbox) {
  ServiceHarness::Def def;
  def.sandbox = false;
  ServiceHarness service(def);
  auto client = service.Client();
  ExpectError(service.Post("/graph/sandbox/login", {{"name", "X"}}), 404, "login");
  ExpectError(client->Get("/graph/me"), 404, "me");
  ExpectError(client->Get("/graph/123/picture?type=square"), 404, "picture");
}

TEST(RateLimit, InsertsBeyondTheBurstGet429AndOtherClientsAreUnaffected) {
  ServiceHarness::Def def;
  // The first number is the refill per second, the second the burst. At 0.001 a new token takes
  // 1000 seconds, far longer than the test runs.
  def.insertLimit = {0.001, 3};  // three inserts, then effectively none
  ServiceHarness service(def);
  const Login who = service.SandboxLogin("Spammer");
  // The scores are 0, 1 and 2, so the best stored one is 2, and the refused 999 below must leave
  // it there.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(service.Insert(who, "Spammer", std::to_string(i), "1"), 200);
  const auto limited = service.Api("insert.php", InsertForm(who, {{"bestScore", "999"}}));
  ExpectError(limited, 429, "fourth insert");
  EXPECT_EQ(service.GetStore().FindPlayer(who.userID)->bestScore, 2);
  // Reads are not limited.
  const auto top = service.Api("leaderboards.php", {{"count", "10"}});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->status, 200);
}

TEST(RateLimit, InsertsAreLimitedPerPlayerWithAHigherCeilingPerAddress) {
  ServiceHarness::Def def;
  def.insertLimit = {0.001, 2};  // two inserts per player
  ServiceHarness service(def);
  // Many players behind one address (a carrier NAT) each get their own allowance.
  for (int i = 0; i < 6; ++i) {
    const Login who = service.SandboxLogin("Nat player " + std::to_string(i));
    EXPECT_EQ(service.Insert(who, "N", "1", "1"), 200) << i;
    // Twelve inserts from one address get through in all, while each player's third is refused. A
    // limit of two on the address alone would have stopped the second player.
    EXPECT_EQ(service.Insert(who, "N", "2", "1"), 200) << i;
    ExpectError(service.Api("insert.php", InsertForm(who, {{"bestScore", "3"}})), 429, "third insert of one player");
  }
  // A forged token does not use up the real player's allowance.
  const Login victim = service.SandboxLogin("Victim");
  for (int i = 0; i < 3; ++i) {
    // There are more forged attempts than the allowance of two. If they were charged to the player
    // before the token check, the real insert after them would get 429.
    ExpectError(service.Api("insert.php", InsertForm(victim, {{"accessToken", "fw1.forged.token"}})), 403, "forged");
  }
  EXPECT_EQ(service.Insert(victim, "Victim", "5", "1"), 200);
  // The refusals are counted by cause: one third insert for each of six players, and three forged
  // tokens.
  const auto metrics = service.Client()->Get("/metrics");
  ASSERT_TRUE(metrics);
  EXPECT_NE(metrics->body.find("flarewisp_insert_refusals_total{cause=\"player_rate\"} 6"), std::string::npos)
      << metrics->body;
  EXPECT_NE(metrics->body.find("flarewisp_insert_refusals_total{cause=\"token\"} 3"), std::string::npos);
}

// Builds the server directly to set both limits itself. Each of the six inserts comes from a
// different player, so what stops the last two can only be the address they share.
TEST(RateLimit, OneAddressHasACeilingForAllItsPlayers) {
  test::TempFolder folder;
  auto store = OpenStore("sqlite:" + folder.File("x.sqlite3"));
  const SandboxTokens tokens("test-secret-0123456789abcdef0123456789", std::chrono::hours(1));
  ServerDef def;
  def.verifiedScores = false;  // scores without runs
  // Port 0 lets the system pick a free port, so tests do not collide. The real number is known
  // only after Bind, which is why the client is created below it.
  def.port = 0;
  def.threads = 1;
  def.socialSandbox = true;
  // A rate of 0 switches the limit per player off, which leaves the ceiling of four per address as
  // the one at work.
  def.insertLimit = {0, 1};
  def.insertAddressLimit = {0.001, 4};
  LeaderboardServer server(def, *store, tokens, &tokens);
  server.Bind();
  std::thread runner([&] { server.Run(); });
  httplib::Client client("http://127.0.0.1:" + std::to_string(server.Port()));
  int accepted = 0;
  int limited = 0;
  for (int i = 0; i < 6; ++i) {
    // The identities are signed here with the token object the server verifies with, so no login
    // request is needed.
    const VerifiedIdentity who{SandboxTokens::UserIDForName("A" + std::to_string(i)), "A"};
    const auto res = client.Post("/flare_wisp/api/insert.php",
                                 test::EncodeForm({{"userID", who.userID},
                                                   {"userName", "A"},
                                                   {"bestScore", "1"},
                                                   {"gamesPlayed", "1"},
                                                   {"accessToken", tokens.Issue(who)}}),
                                 "application/x-www-form-urlencoded");
    ASSERT_TRUE(res);
    (res->status == 200 ? accepted : limited) += 1;
  }
  // Fetched while the server still runs; the checks on it wait until the thread has been joined.
  const auto metrics = client.Get("/metrics");
  server.Stop();
  // The thread uses the server by reference, so it has to end before the server leaves scope.
  runner.join();
  EXPECT_EQ(accepted, 4);
  EXPECT_EQ(limited, 2);
  ASSERT_TRUE(metrics);
  // The loop counts any status but 200 as limited, so the metric confirms that both refusals came
  // from the address limit.
  EXPECT_NE(metrics->body.find("flarewisp_insert_refusals_total{cause=\"address_rate\"} 2"), std::string::npos);
}

TEST(RateLimiter, RefillsAtTheConfiguredRate) {
  // Two tokens per second with room for two. The times are passed in, so the test neither sleeps
  // nor depends on the speed of the machine.
  RateLimiter limiter({2.0, 2.0});
  const auto t0 = RateLimiter::Clock::now();
  EXPECT_TRUE(limiter.Allow("a", t0));
  EXPECT_TRUE(limiter.Allow("a", t0));
  EXPECT_FALSE(limiter.Allow("a", t0));
  // Each key has its own bucket, so "b" is served while "a" is empty.
  EXPECT_TRUE(limiter.Allow("b", t0));
  // Half a second at two per second brings back exactly one token. This call takes it, and the
  // same moment has none left for the next.
  EXPECT_TRUE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
  EXPECT_FALSE(limiter.Allow("a", t0 + std::chrono::milliseconds(500)));
  EXPECT_TRUE(RateLimiter({0, 1}).Allow("x", t0));  // 0 disables
  // An empty bucket tells how long until it holds a token again, and takes nothing meanwhile.
  RateLimiter slow({0.5, 1});
  EXPECT_EQ(slow.Take("a", t0), 0);
  // At half a token per second a whole one takes 2 seconds.
  EXPECT_DOUBLE_EQ(slow.Take("a", t0), 2);
  // After 1.5 seconds the bucket holds 0.75 of a token, and the missing 0.25 takes another 0.5
  // seconds. Had the failed call before taken anything, the wait would be longer.
  EXPECT_DOUBLE_EQ(slow.Take("a", t0 + std::chrono::milliseconds(1500)), 0.5);
  EXPECT_EQ(slow.Take("a", t0 + std::chrono::seconds(2)), 0);
}

TEST(SlowClients, AStalledRequestIsDroppedAfterTheReadTimeout) {
  ServiceHarness::Def def;
  def.readTimeout = std::chrono::milliseconds(300);
  ServiceHarness service(def);
  test::RawConnection connection(service.Port());
  ASSERT_TRUE(connection.Connected());
  // The header promises 100 bytes and only the six of "count=" follow, so the server is left
  // waiting for 94 more. The headers themselves are complete, which makes it the body that stalls.
  const std::string partial =
      "POST /flare_wisp/api/leaderboards.php HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n"
      "Content-Length: 100\r\n\r\ncount=";
  ASSERT_TRUE(connection.Send(partial));
  // The server gives up on the body and closes; the read sees the end (or a reset) rather than hanging.
  connection.ReadUntilClosed();
  // The read also returns when it gives up waiting, so the close itself is checked.
  EXPECT_TRUE(connection.Closed()) << "the server kept the stalled connection";
  // And it still serves others.
  const auto ok = service.Api("leaderboards.php", {{"count", "1"}});
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
}

TEST(Transport, PlainHttpIsRefusedOffLoopback) {
  test::TempFolder folder;
  auto store = OpenStore("sqlite:" + folder.File("x.sqlite3"));
  const SandboxTokens tokens("test-secret-0123456789abcdef0123456789", std::chrono::hours(1));
  ServerDef def;
  def.verifiedScores = false;  // scores without runs
  def.host = "0.0.0.0";
  def.port = 0;
  // No certificate is set and the host takes in all interfaces. The constructor accepts that, and
  // the refusal comes from Bind, before any request could be served. With port 0 a busy port
  // cannot be the cause.
  LeaderboardServer server(def, *store, tokens, &tokens);
  EXPECT_THROW(server.Bind(), std::runtime_error);
}

TEST(Transport, HttpsClientsVerifyTheLocalCertificate) {
  ServiceHarness::Def def;
  def.tls = true;
  ServiceHarness service(def);
  // Verified against the local CA: works.
  const auto ok = service.Client()->Get("/healthz");
  ASSERT_TRUE(ok);
  EXPECT_EQ(ok->status, 200);
  // A client that trusts only the system roots refuses the local certificate.
  httplib::Client strict("https://127.0.0.1:" + std::to_string(service.Port()));
  strict.enable_server_certificate_verification(true);
  strict.set_ca_cert_path("/nonexistent-ca.pem");
  strict.set_connection_timeout(5);
  // The result is empty because the handshake fails, so there is no status to look at.
  EXPECT_FALSE(strict.Get("/healthz"));
  // Plain HTTP to the TLS port gets no HTTP reply.
  httplib::Client plain("http://127.0.0.1:" + std::to_string(service.Port()));
  // Bounds the wait in case the server sends nothing back to bytes that are no TLS handshake.
  plain.set_read_timeout(5);
  const auto refused = plain.Get("/healthz");
  // Both a dropped connection and an error reply will do; the one thing ruled out is a normal
  // answer in plain text.
  EXPECT_TRUE(!refused || refused->status != 200);
}

// A session made on one loop must be accepted on the other, so what is needed to resume it has to
// be shared between them.
TEST(Transport, AClientResumesItsTlsSessionWhicheverLoopServesIt) {
  ServiceHarness::Def def;
  def.tls = true;
  // Four connections over two loops taken in turn put two on each, so at least one resumption
  // meets a loop other than the first.
  def.loops = 2;  // connections are dealt to the loops in turn
  ServiceHarness service(def);
  const std::string request = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  test::TlsConnection first(service.Port());
  ASSERT_TRUE(first.Connected());
  // The exchange has to come before Session() is called, as reading the reply is what also takes
  // in the session ticket. The first 12 characters are the protocol, a space and the status.
  ASSERT_EQ(first.Exchange(request).substr(0, 12), "HTTP/1.1 200");
  SSL_SESSION* session = first.Session();
  ASSERT_NE(session, nullptr);
  for (int i = 0; i < 3; ++i) {
    test::TlsConnection again(service.Port(), session);
    ASSERT_TRUE(again.Connected());
    // The count starts at 2 in the message because the full handshake above was connection 1.
    EXPECT_TRUE(again.Resumed()) << "connection " << i + 2;
    EXPECT_EQ(again.Exchange(request).substr(0, 12), "HTTP/1.1 200");
  }
  // Each connection that was offered the session holds a reference of its own, so this frees only
  // the one that Session() returned.
  SSL_SESSION_free(session);
}

TEST(Transport, BadCertificatePathsFailAtStartup) {
  test::TempFolder folder;
  auto store = OpenStore("sqlite:" + folder.File("x.sqlite3"));
  const SandboxTokens tokens("test-secret-0123456789abcdef0123456789", std::chrono::hours(1));
  ServerDef def;
  def.verifiedScores = false;  // scores without runs
  def.port = 0;
  // The folder is new and empty, so neither file can exist.
  def.tlsCertPath = folder.File("missing.crt");
  def.tlsKeyPath = folder.File("missing.key");
  LeaderboardServer server(def, *store, tokens, &tokens);
  // The error must come from Bind and not wait for the first client's handshake. The constructor
  // stands outside the check, since it only takes the paths.
  EXPECT_THROW(server.Bind(), std::runtime_error);
}

}  // namespace
}  // namespace flarewisp::server
