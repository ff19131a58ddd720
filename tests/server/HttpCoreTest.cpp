// The HTTP core as a hostile or sloppy client meets it: pipelining, request smuggling, replies
// that end the connection, slow and stalled clients, and when the request clock starts.
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <chrono>
#include <thread>

#include "RawConnection.h"
#include "ServiceHarness.h"

namespace flarewisp::server {
namespace {

using namespace std::chrono_literals;
using nlohmann::json;
using test::kTop;
using test::Login;
using test::RawConnection;
using test::ServiceHarness;
using test::Statuses;

// Content-Length is computed from body, so the framing is right unless extra changes it. Lines in
// extra must end in CRLF, since the blank line that ends the head comes straight after them.
std::string FormPost(const std::string& path, const std::string& body, const std::string& extra = "") {
  return "POST " + path +
         " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
         std::to_string(body.size()) + "\r\n" + extra + "\r\n" + body;
}

/// Access log lines as JSON objects.
std::vector<json> LogLines(const std::string& log) {
  std::vector<json> lines;
  std::size_t at = 0;
  while (at < log.size()) {
    std::size_t end = log.find('\n', at);
    // A last line without a newline still counts; at then moves past the end and stops the loop.
    if (end == std::string::npos) end = log.size();
    // Parsing without exceptions lets other output share the log: a line that is not a JSON
    // object, or has no status, is skipped.
    const json line = json::parse(log.substr(at, end - at), nullptr, false);
    if (line.is_object() && line.contains("status")) lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

TEST(HttpCore, PipelinedRequestsAreAnsweredInOrder) {
  ServiceHarness service;
  const Login who = service.SandboxLogin("Piper");
  // The score of 77 is a marker that identifies the leaderboard reply in the combined output.
  ASSERT_EQ(service.Insert(who, "Piper", "77", "1"), 200);
  RawConnection connection(service.Port());
  ASSERT_TRUE(connection.Connected());
  // Five requests leave in one write. The third asks for count=0 and gets 400, but its length is
  // clear, so the server can find the next request and the connection goes on to 200 and 404.
  const std::string requests =
      FormPost(kTop, "count=1") + "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n" + FormPost(kTop, "count=0") +
      FormPost("/flare_wisp/api/getUserInfo.php", "userID=" + who.userID + "&accessToken=" + who.accessToken) +
      "GET /nowhere HTTP/1.1\r\nHost: x\r\n\r\n";
  ASSERT_TRUE(connection.Send(requests));
  const std::string replies = connection.ReadReplies(5);
  EXPECT_EQ(Statuses(replies), (std::vector<int>{200, 200, 400, 200, 404})) << replies;
  EXPECT_NE(replies.find("\"status\":\"ok\""), std::string::npos);
  // Compares positions to prove the order of the bodies, not only of the statuses. If the score
  // were missing, find would return npos and the check would fail.
  EXPECT_LT(replies.find("\"bestScore\":77"), replies.find("\"status\":\"ok\""));
  EXPECT_FALSE(connection.Closed()) << "the connection stays usable after pipelined requests";
}

TEST(HttpCore, AmbiguousMessageLengthsAreRefusedAndTheConnectionClosed) {
  ServiceHarness service;
  struct Case {
    const char* what;
    std::string head;
  };
  // Stops before the blank line, so each case adds its own length fields and then ends the head
  // itself.
  const std::string start =
      "POST " + kTop + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/x-www-form-urlencoded\r\n";
  // "count=10" is 8 bytes. If a server took the length of 30 while another party took 8, the body
  // would swallow 22 bytes of the request behind it; such a disagreement is why even two equal
  // lengths are refused.
  const Case cases[] = {
      {"two differing Content-Length", start + "Content-Length: 8\r\nContent-Length: 30\r\n\r\ncount=10"},
      {"two equal Content-Length", start + "Content-Length: 8\r\nContent-Length: 8\r\n\r\ncount=10"},
      {"one Content-Length listing two", start + "Content-Length: 8, 8\r\n\r\ncount=10"},
      {"Content-Length and chunked",
       start + "Content-Length: 8\r\nTransfer-Encoding: chunked\r\n\r\n8\r\ncount=10\r\n0\r\n\r\n"},
      {"chunked and Content-Length",
       start + "Transfer-Encoding: chunked\r\nContent-Length: 8\r\n\r\n8\r\ncount=10\r\n0\r\n\r\n"},
      {"negative Content-Length", start + "Content-Length: -1\r\n\r\ncount=10"},
  };
  for (const Case& c : cases) {
    RawConnection connection(service.Port());
    ASSERT_TRUE(connection.Connected());
    // A request the smuggler hopes the server reads as a second one.
    ASSERT_TRUE(connection.Send(c.head + "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n"));
    const std::string reply = connection.ReadUntilClosed();
    EXPECT_TRUE(connection.Closed()) << c.what;
    // Exactly one 400 means the trailing /healthz was not answered, whichever length the server
    // might have preferred.
    EXPECT_EQ(Statuses(reply), std::vector<int>{400}) << c.what << "\n" << reply;
  }
}

TEST(HttpCore, RefusedBodiesAreNeverReadAsTheNextRequest) {
  ServiceHarness::Def def;
  def.captureLog = true;
  ServiceHarness service(def);
  const std::string next = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";
  struct Case {
    const char* what;
    std::string request;
    int status;
  };
  // The first body is 20,487 bytes and really sent. The second only declares its size, so the 413
  // has to follow from the head without waiting for the rest. In the JSON case the body is itself
  // a valid request with a matching length, so reading on after the 415 would produce a second
  // reply.
  const Case cases[] = {
      {"body over the cap", FormPost(kTop, "count=1" + std::string(20 * 1024, 'x')), 413},
      {"declared over the cap, not sent",
       "POST " + kTop + " HTTP/1.1\r\nHost: x\r\nContent-Length: 999999\r\n\r\ncount=1", 413},
      {"not a form",
       "POST " + kTop + " HTTP/1.1\r\nHost: x\r\nContent-Type: application/json\r\nContent-Length: " +
           std::to_string(next.size()) + "\r\n\r\n" + next,
       415},
      {"head over the cap", "GET /healthz HTTP/1.1\r\nHost: x\r\nX-Pad: " + std::string(9000, 'p') + "\r\n\r\n", 431},
  };
  for (const Case& c : cases) {
    RawConnection connection(service.Port());
    ASSERT_TRUE(connection.Connected());
    connection.Send(c.request + next);
    const std::string reply = connection.ReadUntilClosed();
    EXPECT_TRUE(connection.Closed()) << c.what;
    EXPECT_EQ(Statuses(reply), std::vector<int>{c.status}) << c.what << "\n" << reply.substr(0, 300);
    EXPECT_NE(reply.find("Connection: close"), std::string::npos) << c.what;
  }
  // The log has to be taken after all cases, since this stops the service. If refused body bytes
  // had been parsed as a request line, their text, such as a run of x, would appear here as a
  // method.
  for (const json& line : LogLines(service.StopAndTakeLog())) {
    const std::string method = line["method"];
    EXPECT_TRUE(method == "POST" || method == "GET" || method == "-") << line.dump();
  }
}

TEST(HttpCore, TheKeepAliveCapEndsTheConnection) {
  ServiceHarness::Def def;
  // With a cap of 3 and five requests in one write, the last two are already on their way when the
  // cap is reached and must go unanswered.
  def.keepAliveMaxRequests = 3;
  ServiceHarness service(def);
  RawConnection connection(service.Port());
  std::string requests;
  for (int i = 0; i < 5; ++i) requests += FormPost(kTop, "count=1");
  connection.Send(requests);
  const std::string replies = connection.ReadUntilClosed();
  EXPECT_TRUE(connection.Closed());
  EXPECT_EQ(Statuses(replies), (std::vector<int>{200, 200, 200}));
  // The client needs this notice to know that its remaining requests were dropped and have to be
  // sent on a new connection.
  EXPECT_NE(replies.find("Connection: close"), std::string::npos);
}

TEST(HttpCore, AClientThatAsksToCloseGetsEveryWholeReplyAndThenTheEnd) {
  ServiceHarness service;
  const std::string close = "Connection: close\r\n";
  struct Case {
    const char* what;
    std::string bytes;
    std::vector<int> statuses;
  };
  const Case cases[] = {
      {"kept alive, then close", FormPost(kTop, "count=1") + FormPost(kTop, "count=2", close), {200, 200}},
      {"HTTP/1.0 without keep-alive", "GET /healthz HTTP/1.0\r\n\r\n", {200}},
      // Bytes behind the closing request must not turn the close into a reset that could
      // destroy the reply before the client reads it.
      {"close, then more in the same write", FormPost(kTop, "count=1", close) + FormPost(kTop, "count=2"), {200}},
  };
  for (const Case& c : cases) {
    RawConnection connection(service.Port());
    ASSERT_TRUE(connection.Connected());
    connection.Send(c.bytes);
    // Reads to the end of the stream, so both a lost reply and a surplus one would change the list
    // of statuses.
    const std::string replies = connection.ReadUntilClosed();
    EXPECT_TRUE(connection.Closed()) << c.what;
    EXPECT_EQ(Statuses(replies), c.statuses) << c.what;
    EXPECT_EQ(test::CountReplies(replies), static_cast<int>(c.statuses.size())) << c.what;
  }
}

TEST(HttpCore, TheRequestClockStartsAtArrivalAndTimeOutsAreLogged) {
  ServiceHarness::Def def;
  def.captureLog = true;
  // Leaves room for the 600 ms of pauses below, yet keeps the wait for the unfinished head short.
  def.readTimeout = 1500ms;
  ServiceHarness service(def);
  {
    // A head sent in pieces over about 0.6 s, well inside the deadline.
    RawConnection connection(service.Port());
    const std::string request = FormPost(kTop, "count=2");
    const std::size_t third = request.size() / 3;
    connection.Send(request.substr(0, third));
    std::this_thread::sleep_for(300ms);
    connection.Send(request.substr(third, third));
    std::this_thread::sleep_for(300ms);
    // Takes everything from the second cut onward, including the one or two bytes left when the
    // size does not divide by three.
    connection.Send(request.substr(2 * third));
    EXPECT_EQ(Statuses(connection.ReadReplies(1)), std::vector<int>{200});
  }
  {
    // A head that never ends: dropped at the deadline, and the drop is logged.
    RawConnection connection(service.Port());
    // The request line and one field are complete, but the blank line never comes. The method and
    // path are therefore known when the deadline passes, and the log checks below expect both.
    connection.Send("POST " + kTop + " HTTP/1.1\r\nHost: x\r\n");
    connection.ReadUntilClosed();
    EXPECT_TRUE(connection.Closed());
  }
  const auto lines = LogLines(service.StopAndTakeLog());
  // The checks in the loop run only for matching lines, so without these flags a log lacking those
  // entries would pass.
  bool sawSlow = false;
  bool sawTimeout = false;
  for (const json& line : lines) {
    if (line["status"] == 200 && line["endpoint"] == "leaderboards") {
      sawSlow = true;
      // The two pauses add up to 600 ms. A clock started at the end of the head would show only
      // the handling time, and 500 leaves some margin.
      EXPECT_GE(line["ms"].get<double>(), 500) << "the clock started after the head arrived: " << line.dump();
    }
    if (line["status"] == 408) {
      sawTimeout = true;
      EXPECT_EQ(line["method"], "POST");
      EXPECT_EQ(line["path"], kTop);
    }
  }
  EXPECT_TRUE(sawSlow);
  EXPECT_TRUE(sawTimeout);
}

TEST(HttpCore, TricklingClientsAreDroppedAtTheDeadlineAndCostNoWorker) {
  ServiceHarness::Def def;
  def.readTimeout = 800ms;
  def.loops = 1;  // one loop for everyone: a trickler that held it would stall the rest
  ServiceHarness service(def);
  constexpr int kTricklers = 40;
  std::vector<std::unique_ptr<RawConnection>> tricklers;
  for (int i = 0; i < kTricklers; ++i) {
    tricklers.push_back(std::make_unique<RawConnection>(service.Port()));
    ASSERT_TRUE(tricklers.back()->Connected());
  }
  const std::string head = "POST " + kTop + " HTTP/1.1\r\nHost: x\r\nX-Slow: ";
  // At 100 ms a round, sending lasts at least 4 s, five times the 800 ms deadline, so a drop at
  // the deadline is easy to tell from one caused by silence.
  constexpr int kRounds = 40;
  // Shared between the two threads: the trickle thread writes it and the test reads it while
  // sending is still going on.
  std::atomic<int> rounds{0};
  std::thread trickle([&] {
    // One byte per connection every 100 ms, like a slow-loris attack, for 4 s.
    for (int at = 0; at < kRounds; ++at) {
      for (auto& connection : tricklers) {
        // After the head text runs out it sends x, which only lengthens the X-Slow value, so the
        // head never completes. The result of Send is ignored because dropped connections stay in
        // the list.
        connection->Send(std::string(1, static_cast<std::size_t>(at) < head.size() ? head[at] : 'x'));
      }
      rounds = at + 1;
      std::this_thread::sleep_for(100ms);
    }
  });
  // Honest requests are answered meanwhile.
  for (int i = 0; i < 20; ++i) {
    const auto top = service.Api("leaderboards.php", {{"count", "10"}});
    ASSERT_TRUE(top) << "request " << i;
    EXPECT_EQ(top->status, 200);
  }
  // Every trickler is dropped at its deadline while it is still sending, not when it stops.
  int dropped = 0;
  for (auto& connection : tricklers) {
    connection->ReadUntilClosed(10);
    dropped += connection->Closed() ? 1 : 0;
  }
  // Must be read before join: afterwards the count would be 40 however early the connections were
  // dropped.
  const int roundsWhenDropped = rounds;
  trickle.join();
  EXPECT_EQ(dropped, kTricklers);
  EXPECT_LT(roundsWhenDropped, kRounds) << "tricklers were held for as long as they kept sending";
}

}  // namespace
}  // namespace flarewisp::server
