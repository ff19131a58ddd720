// Request framing as RFC 9112 has it, tried over raw sockets: every framing gets exactly one
// reply, the connection closes where the rule says, nothing after a refused request is read as
// a request of its own, and the service answers everyone else afterwards.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "RawConnection.h"
#include "ServiceHarness.h"
#include "server/HttpServer.h"
#include "server/RequestReader.h"

namespace flarewisp::server {
namespace {

using test::kTop;
using test::RawConnection;
using test::ServiceHarness;
using test::Statuses;

// A complete request with no body. Placed behind another request it acts as a probe: a second 200
// shows the connection is still being read, and silence shows it is not.
const std::string kHealth = "GET /healthz HTTP/1.1\r\nHost: x\r\n\r\n";

// Builds a POST whose framing is left to the caller: neither Host nor a length is added, so a case
// can omit, repeat or contradict them. Each line in fields must end in CRLF, because Content-Type
// follows directly and the blank line after it ends the head. The body goes out exactly as given,
// so chunk sizes and lengths have to be written by hand.
std::string Post(const std::string& fields, const std::string& body, const std::string& version = "HTTP/1.1") {
  return "POST " + kTop + " " + version + "\r\n" + fields + "Content-Type: application/x-www-form-urlencoded\r\n\r\n" +
         body;
}

// Opens a connection of its own, so the answer reflects the service as a whole and not the state
// of a connection under test. Comparing with a one-element vector also fails when no reply comes
// at all.
bool HealthAnswers(int port) {
  RawConnection connection(port);
  connection.Send(kHealth);
  const auto statuses = Statuses(connection.ReadReplies(1));
  return statuses == std::vector<int>{200};
}

struct Framing {
  const char* what;
  std::string request;  ///< Followed on the wire by a request for /healthz.
  // Status of the first reply. Where closes is false, a 200 for the trailing /healthz is expected
  // after it.
  int status;
  bool closes;  ///< The connection ends after the reply (the /healthz behind it is never answered).
};

// Runs every case against one service instance, so damage done by one framing would show up in the
// health check after it or in a later case.
TEST(Framing, EveryFramingGetsOneReplyAndRefusalsCloseWithNothingSmuggled) {
  ServiceHarness service;
  const std::string chunkedHead = "Host: x\r\nTransfer-Encoding: chunked\r\n";
  // The zero chunk ends the data, so everything after it is the trailer section: here one field
  // with a value of 65,534 bytes, followed by the blank line that completes the message.
  const std::string hugeTrailer = "0\r\nX-Trailer: " + std::string(65534, 't') + "\r\n\r\n";
  // Each added line is small at 23 bytes, so only a limit on the sum can stop them. Starting from
  // the 3 bytes of the zero chunk, the loop adds 8,905 lines and ends at 204,818 bytes.
  std::string manyTrailers = "0\r\n";
  while (manyTrailers.size() < 200 * 1024) manyTrailers += "X-T: 0123456789abcdef\r\n";
  // The blank line makes the message complete, so its refusal is about size and not about a
  // missing end.
  manyTrailers += "\r\n";
  // The chunk size 7 is the length of "count=1", and 5000 is hexadecimal for 20,480 bytes. Two of
  // the unsupported codings carry kHealth as their body, so a server that skipped the refused head
  // and read on would answer it. A close does not imply a refusal: plain HTTP/1.0 gets its 200 and
  // then the end, while HTTP/1.0 with keep-alive stays open.
  const Framing cases[] = {
      {"plain Content-Length", Post("Host: x\r\nContent-Length: 7\r\n", "count=1"), 200, false},
      {"chunked body", Post(chunkedHead, "7\r\ncount=1\r\n0\r\n\r\n"), 200, false},
      {"chunked body with a short extension and trailer",
       Post(chunkedHead, "7;a=b\r\ncount=1\r\n0\r\nX-Done: yes\r\n\r\n"), 200, false},
      {"Transfer-Encoding not ending in chunked", Post("Host: x\r\nTransfer-Encoding: gzip\r\n", kHealth), 400, true},
      {"chunked then another coding", Post("Host: x\r\nTransfer-Encoding: chunked, gzip\r\n", kHealth), 400, true},
      {"a coding before chunked", Post("Host: x\r\nTransfer-Encoding: gzip, chunked\r\n", "0\r\n\r\n"), 501, true},
      {"two Transfer-Encoding lines",
       Post("Host: x\r\nTransfer-Encoding: chunked\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400, true},
      {"Transfer-Encoding in HTTP/1.0", Post("Host: x\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n", "HTTP/1.0"), 400,
       true},
      {"Content-Length and Transfer-Encoding",
       Post("Host: x\r\nContent-Length: 5\r\nTransfer-Encoding: chunked\r\n", "0\r\n\r\n"), 400, true},
      {"two Content-Length", Post("Host: x\r\nContent-Length: 7\r\nContent-Length: 7\r\n", "count=1"), 400, true},
      {"Content-Length with a sign", Post("Host: x\r\nContent-Length: +7\r\n", "count=1"), 400, true},
      {"no Host in HTTP/1.1", Post("Content-Length: 7\r\n", "count=1"), 400, true},
      {"two Host lines", Post("Host: x\r\nHost: y\r\nContent-Length: 7\r\n", "count=1"), 400, true},
      {"a Host that is not a host", Post("Host: a/b\r\nContent-Length: 7\r\n", "count=1"), 400, true},
      {"a Host with a bad port", Post("Host: x:80a\r\nContent-Length: 7\r\n", "count=1"), 400, true},
      {"an IPv6 Host with a port", Post("Host: [::1]:8443\r\nContent-Length: 7\r\n", "count=1"), 200, false},
      {"an empty Host", Post("Host:\r\nContent-Length: 7\r\n", "count=1"), 200, false},
      {"no Host in HTTP/1.0", "GET /healthz HTTP/1.0\r\n\r\n", 200, true},
      {"HTTP/1.0 asking to keep the connection", "GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n", 200, false},
      {"HTTP/2.0 in a request line", "GET /healthz HTTP/2.0\r\nHost: x\r\n\r\n", 400, true},
      {"space before a field's colon", "GET /healthz HTTP/1.1\r\nHost : x\r\n\r\n", 400, true},
      {"a bare LF line end", "GET /healthz HTTP/1.1\nHost: x\n\n", 400, true},
      {"a chunk extension longer than the buffer", Post(chunkedHead, "7;" + std::string(64 * 1024, 'e')), 413, true},
      {"a trailer field of 65 534 bytes", Post(chunkedHead, "7\r\ncount=1\r\n" + hugeTrailer), 413, true},
      {"200 KiB of small trailer fields", Post(chunkedHead, "7\r\ncount=1\r\n" + manyTrailers), 413, true},
      {"a chunked body over the limit", Post(chunkedHead, "5000\r\n" + std::string(0x5000, 'x') + "\r\n0\r\n\r\n"), 413,
       true},
  };
  for (const Framing& c : cases) {
    RawConnection connection(service.Port());
    ASSERT_TRUE(connection.Connected());
    // The probe goes out in the same write as the case, so its bytes can already be waiting when
    // the server decides whether to refuse.
    connection.Send(c.request + kHealth);
    // When a close is expected, reading to the end catches any extra reply. When the connection
    // should stay open there is no end to wait for, so the read stops after two replies.
    const std::string replies = c.closes ? connection.ReadUntilClosed() : connection.ReadReplies(2);
    const std::vector<int> expected = c.closes ? std::vector<int>{c.status} : std::vector<int>{c.status, 200};
    EXPECT_EQ(Statuses(replies), expected) << c.what << "\n" << replies.substr(0, 400);
    EXPECT_EQ(connection.Closed(), c.closes) << c.what;
    // The client must be told about the close as well as see it, so that it does not send another
    // request on this connection.
    if (c.closes) {
      EXPECT_NE(replies.find("Connection: close"), std::string::npos) << c.what;
    }
    // Uses a fresh connection after each case, which names the framing that harmed the service if
    // one does.
    EXPECT_TRUE(HealthAnswers(service.Port())) << "after " << c.what;
  }
}

TEST(Framing, AnHttp10KeepAliveReplySaysSo) {
  ServiceHarness service;
  RawConnection connection(service.Port());
  connection.Send("GET /healthz HTTP/1.0\r\nConnection: keep-alive\r\n\r\n");
  const std::string reply = connection.ReadReplies(1);
  // HTTP/1.0 closes by default, so the client relies on this field to know it may reuse the
  // connection. The CRLF on both sides makes the match a whole header line.
  EXPECT_NE(reply.find("\r\nConnection: keep-alive\r\n"), std::string::npos) << reply;
  EXPECT_FALSE(connection.Closed());
}

TEST(Framing, AnInsertHiddenInABodyWithAnUnknownCodingIsNeverStored) {
  ServiceHarness service;
  // A real login gives the hidden insert a genuine ID and token, so bad credentials cannot be the
  // reason it is missing from the leaderboard.
  const test::Login who = service.SandboxLogin("Smuggler");
  const std::string insert = test::EncodeForm({{"userID", who.userID},
                                               {"userName", "Smuggler"},
                                               {"bestScore", "999"},
                                               {"gamesPlayed", "1"},
                                               {"accessToken", who.accessToken}});
  // A complete request in its own right, with a correct Content-Length, so it would parse if the
  // server ever read the refused body as the next request.
  const std::string smuggled =
      "POST /flare_wisp/api/insert.php HTTP/1.1\r\nHost: x\r\nContent-Type: "
      "application/x-www-form-urlencoded\r\nContent-Length: " +
      std::to_string(insert.size()) + "\r\n\r\n" + insert;
  RawConnection connection(service.Port());
  connection.Send(Post("Host: x\r\nTransfer-Encoding: gzip\r\n", smuggled));
  // A single 400 up to the close means the hidden request got no reply; the leaderboard query
  // below checks that it had no silent effect either.
  EXPECT_EQ(Statuses(connection.ReadUntilClosed()), std::vector<int>{400});
  const auto top = service.Api("leaderboards.php", {{"count", "10"}});
  ASSERT_TRUE(top);
  EXPECT_EQ(top->body.find("Smuggler"), std::string::npos) << top->body;
}

TEST(Framing, PlainHttpOnTheTlsPortGetsAClearRefusal) {
  ServiceHarness::Def def;
  def.tls = true;
  ServiceHarness service(def);
  RawConnection connection(service.Port());
  connection.Send(kHealth);
  // The reply is read from the raw socket, so it has to arrive as plain text: a client that did
  // not start a handshake could not read an encrypted one.
  const std::string reply = connection.ReadUntilClosed();
  EXPECT_EQ(Statuses(reply), std::vector<int>{400}) << reply;
  EXPECT_NE(reply.find("this port speaks HTTPS"), std::string::npos) << reply;
  EXPECT_TRUE(connection.Closed());
  EXPECT_EQ(service.Client()->Get("/healthz")->status, 200) << "TLS clients are still served";
}

TEST(RequestReader, AcceptsHostValuesOfTheUriGrammarOnly) {
  // Edge cases of the grammar: an empty host, an empty port after the colon, a complete percent
  // escape, and a bracketed IPv6 address with or without a port.
  for (const char* good : {"", "example.org", "example.org:8443", "127.0.0.1:1", "[::1]", "[::1]:80", "a%20b", "x:"}) {
    EXPECT_TRUE(IsValidHostValue(good)) << good;
  }
  // Each value breaks one rule, such as an unclosed bracket, text after the bracket, a six-digit
  // port, a letter in the port or an escape with one hex digit.
  for (const char* bad : {"a b", "a/b", "[::1", "[::1]x", "x:123456", "x:8a", "a%2", "a@b", "[]"}) {
    EXPECT_FALSE(IsValidHostValue(bad)) << bad;
  }
}

// Feeding single bytes puts a boundary at every position, including inside CRLF pairs and chunk
// sizes, so the reader has to resume from any of them.
TEST(RequestReader, ReadsARequestFedOneByteAtATime) {
  const std::string request =
      "POST /p?q=1 HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n3\r\nabc\r\n0\r\n\r\n";
  RequestReader reader(8192);
  std::string pending;
  for (const char c : request) {
    pending += c;
    // Feed returns how many bytes it consumed. The rest must stay in pending and be offered again
    // together with the next byte.
    pending.erase(0, reader.Feed(pending));
    if (reader.Current() == RequestReader::Step::HeadReady) {
      HttpRequest head;
      reader.Head(head);
      EXPECT_EQ(head.path, "/p");
      EXPECT_EQ(head.query, "q=1");
      // The reader pauses at HeadReady so the caller can inspect the head before accepting a body;
      // ReadBody with a limit lets it go on.
      reader.ReadBody(1024);
      pending.erase(0, reader.Feed(pending));
    }
  }
  ASSERT_EQ(reader.Current(), RequestReader::Step::Done);
  EXPECT_EQ(reader.TakeBody(), "abc");
  // Nothing left over means the last chunk and its closing CRLF were consumed too, so a following
  // request would start at the right byte.
  EXPECT_TRUE(pending.empty());
}

TEST(RequestReader, ATrailerFieldTooLargeForBeastIsARefusalNotAnException) {
  // Only a buffer larger than the default one lets such a line through; the reader must still
  // answer it rather than let Beast's length_error escape.
  const std::string request = "POST /p HTTP/1.1\r\nHost: x\r\nTransfer-Encoding: chunked\r\n\r\n1\r\na\r\n0\r\nX-T: " +
                              std::string(70000, 't') + "\r\n\r\n";
  RequestReader reader(8192);
  // A view into request, advanced by what Feed consumed, so after the first call it starts at the
  // chunked body.
  std::string_view rest = request;
  rest.remove_prefix(reader.Feed(rest));
  ASSERT_EQ(reader.Current(), RequestReader::Step::HeadReady);
  // The limit of 1 MiB is far above the one-byte body, so body size cannot be what causes the
  // refusal.
  reader.ReadBody(1 << 20);
  reader.Feed(rest);
  EXPECT_EQ(reader.Current(), RequestReader::Step::Refused);
  EXPECT_EQ(reader.Status(), 400);
}

/// A service whose handlers throw, to show that one request's exception ends only that request.
class ThrowingService : public HttpService {
 public:
  int RefuseHead(const HttpRequest&, HttpReply&) override { return 0; }
  // Returning true means the reply is ready. Returning false passes the request on to
  // HandleOffLoop, which is how /throw-off-loop reaches the second throw.
  bool HandleOnLoop(const HttpRequest& request, HttpReply& reply) override {
    if (request.path == "/throw-on-loop") throw std::runtime_error("on the loop");
    if (request.path == "/throw-off-loop") return false;
    reply.SetContent("fine", "text/plain");
    return true;
  }
  // Throws an int, which a catch of std::exception would not stop, so the server has to handle any
  // thrown type.
  void HandleOffLoop(const HttpRequest&, HttpReply&) override { throw 42; }
  void Finished(const HttpRequest&, int status, std::size_t, double) override {
    if (status == 500) ++failures;
  }
  // Atomic because the server's threads add to it while the test thread reads it.
  std::atomic<int> failures{0};
};

TEST(HttpServer, AHandlerThatThrowsGets500AndEveryOtherRequestGoesOn) {
  ThrowingService service;
  HttpServerDef def;
  // Port 0 lets the system choose a free port, which server.Port() reports once Bind has run.
  def.port = 0;
  // With a single loop, the bystander shares it with the failing requests, so an exception that
  // ended the loop would leave the bystander unanswered.
  def.loops = 1;
  HttpServer server(def, service);
  server.Bind();
  std::thread runner([&] { server.Run(); });
  // Connected before the failures and used only after them, to show that existing connections
  // survive as well as new ones.
  RawConnection bystander(server.Port());
  for (const char* path : {"/throw-on-loop", "/throw-off-loop"}) {
    RawConnection connection(server.Port());
    connection.Send(std::string("GET ") + path + " HTTP/1.1\r\nHost: x\r\n\r\n");
    EXPECT_EQ(Statuses(connection.ReadReplies(1)), std::vector<int>{500}) << path;
  }
  bystander.Send("GET /fine HTTP/1.1\r\nHost: x\r\n\r\n");
  EXPECT_EQ(Statuses(bystander.ReadReplies(1)), std::vector<int>{200});
  EXPECT_EQ(service.failures.load(), 2);
  // Stop has to come before join, because the runner thread stays in Run until the server is told
  // to end. Joining here also keeps server and service alive for as long as the thread uses them.
  server.Stop();
  runner.join();
}

}  // namespace
}  // namespace flarewisp::server
