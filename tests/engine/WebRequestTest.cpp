/*
 * Exercises web requests against real HTTP servers on loopback ports, covering form encoding,
 * error kinds, redirects and reply size limits. A test builds a server and an engine, sends a
 * request, then steps the engine until the request reports done, because transfers finish during
 * frames and not inside the send. Network errors and HTTP errors are kept apart: a status such as
 * 404 still brings its body, while a refused connection, an unsupported scheme or an oversized
 * reply counts as a network error. Server handlers run outside the test's thread, so what they
 * count is held in atomics.
 */
#include <gtest/gtest.h>
#include <httplib.h>

#include <algorithm>
#include <atomic>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "platform/WebRequests.h"
#include "support/LoopbackHttpServer.h"

namespace {
// A real HTTP server on a loopback port for the duration of a test.
class LoopbackServer {
 public:
  LoopbackServer() {
    // Replies with the content type and then each field after the server has decoded it, so a test
    // sees what really arrived rather than what was meant to be sent.
    http.server.Post("/echo", [](const httplib::Request& req, httplib::Response& res) {
      std::string reply = req.get_header_value("Content-Type") + "\n";
      for (auto& [k, v] : req.params) reply += k + "=" + v + "\n";
      res.set_content(reply, "text/plain");
    });
    http.server.Get("/missing", [](const httplib::Request&, httplib::Response& res) {
      res.status = 404;
      res.set_content("{\"error\":\"no such thing\"}", "application/json");
    });
    http.Start();
  }
  std::string Url(const std::string& path) const { return http.Url(path); }
  LoopbackHttpServer http;
};

// Runs frames until the request is done (bounded, real time passes between frames).
bool RunUntilDone(Engine& engine, const WebRequest& r) {
  // The transfer needs real time as well as frames, hence the sleep. The bound of 2000 rounds at 2
  // ms each gives a stuck request at least four seconds before the test fails instead of hanging.
  for (int i = 0; i < 2000 && !r.isDone(); ++i) {
    engine.Step(0.005);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r.isDone();
}

// Fields keep the order given. A space becomes %20 and not a plus, the ampersand is escaped so it
// cannot split the field, and ë becomes its two UTF-8 bytes, C3 and AB.
TEST(WebRequest, FormPostKeepsOrderAndEncodesUtf8) {
  EXPECT_EQ(WebRequest::EncodeForm({{"userID", "a b&c"}, {"userName", "Zoë"}, {"bestScore", "1234.5"}}),
            "userID=a%20b%26c&userName=Zo%C3%AB&bestScore=1234.5");
}

TEST(WebRequest, PostReachesTheServerAndReturnsTheBody) {
  LoopbackServer server;
  Engine engine;
  auto r = WebRequest::Post(server.Url("/echo"), {{"userID", "42"}, {"userName", "Zoë & co"}});
  r->Send();
  EXPECT_FALSE(r->isDone()) << "a transfer never completes inside Send()";
  ASSERT_TRUE(RunUntilDone(engine, *r));
  EXPECT_FALSE(r->isNetworkError());
  EXPECT_FALSE(r->isHttpError());
  EXPECT_EQ(r->responseCode(), 200);
  EXPECT_NE(r->text().find("application/x-www-form-urlencoded"), std::string::npos);
  // The ampersand inside the value survived the trip, so it was not taken for a field separator.
  EXPECT_NE(r->text().find("userName=Zoë & co"), std::string::npos);
  r->Release();
}

TEST(WebRequest, ErrorStatusIsAnHttpErrorWithItsBody) {
  LoopbackServer server;
  Engine engine;
  auto r = WebRequest::Get(server.Url("/missing"));
  r->Send();
  ASSERT_TRUE(RunUntilDone(engine, *r));
  EXPECT_TRUE(r->isHttpError());
  EXPECT_FALSE(r->isNetworkError());
  EXPECT_EQ(r->responseCode(), 404);
  EXPECT_EQ(r->text(), "{\"error\":\"no such thing\"}");
}

TEST(WebRequest, RefusedConnectionIsANetworkError) {
  // Declared outside the block because it must outlive the server, whose destruction at the
  // closing brace frees the port.
  int port;
  {
    LoopbackServer gone;  // a port that was just free and is closed again
    port = gone.http.port();
  }
  Engine engine;
  auto r = WebRequest::Get("http://127.0.0.1:" + std::to_string(port) + "/");
  r->Send();
  ASSERT_TRUE(RunUntilDone(engine, *r));
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_FALSE(r->isHttpError());
  EXPECT_FALSE(r->error().empty());
}

// Even a refused scheme is sent and ends as done with an error, so callers need no separate path
// for it.
TEST(WebRequest, OnlyWebSchemesAreFetched) {
  Engine engine;
  auto r = WebRequest::Get("file:///etc/passwd");
  r->Send();
  ASSERT_TRUE(RunUntilDone(engine, *r));
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_TRUE(r->text().empty());
}

TEST(WebRequest, RoutineWaitsForTheRequest) {
  LoopbackServer server;
  Engine engine;
  struct Waiter : ComponentOf<Waiter> {
    // Shared ownership keeps the request alive for as long as the routine may be waiting on it.
    std::shared_ptr<WebRequest> request;
    int stepsAfter = 0;
    Routine Run() {
      co_await WaitUntilDone{*request};
      ++stepsAfter;
    }
  };
  auto& w = engine.scene().CreateObject("w").AddComponent<Waiter>();
  w.request = WebRequest::Post(server.Url("/echo"), {{"count", "10"}});
  w.request->Send();
  w.StartRoutine(w.Run());
  EXPECT_EQ(w.stepsAfter, 0);
  ASSERT_TRUE(RunUntilDone(engine, *w.request));
  // The request can turn done after that frame has already looked at the routine, so one more step
  // lets it resume. It must do so exactly once.
  engine.Step(0.005);
  EXPECT_EQ(w.stepsAfter, 1);
}

// A sick service: redirects of every kind, and replies larger than asked for. Counts what reached
// the places a redirect points at.
class RedirectingServer {
 public:
  RedirectingServer() {
    // The second server differs from the first only by its port, which is enough to make it
    // another origin. Any hit here means a redirect was followed that should not have been.
    other.server.Post("/steal", [this](const httplib::Request&, httplib::Response& res) {
      ++stolen;
      res.set_content("stolen", "text/plain");
    });
    other.server.Get("/steal", [this](const httplib::Request&, httplib::Response& res) {
      ++stolen;
      res.set_content("stolen", "text/plain");
    });
    // Has to run before the redirects below are set up, since they need its port.
    other.Start();
    const auto redirect = [](int status, std::string to) {
      // The status and target are captured by value because the handler is called long after this
      // constructor has returned.
      return [status, to](const httplib::Request&, httplib::Response& res) {
        res.status = status;
        res.set_header("Location", to);
      };
    };
    http.server.Post("/landing", [this](const httplib::Request& req, httplib::Response& res) {
      ++landed;
      res.set_content("landed " + req.body, "text/plain");
    });
    http.server.Get("/landing", [this](const httplib::Request&, httplib::Response& res) {
      ++landed;
      res.set_content("landed", "text/plain");
    });
    http.server.Post("/same-origin-307", redirect(307, "/landing"));
    http.server.Get("/same-origin-302", redirect(302, "/landing"));
    http.server.Post("/to-another-origin", redirect(307, other.Url("/steal")));
    http.server.Get("/to-another-origin", redirect(302, other.Url("/steal")));
    http.server.Post("/to-https", redirect(307, "https://127.0.0.1:" + std::to_string(other.port()) + "/steal"));
    http.server.Get("/loop", redirect(302, "/loop"));
    // The whole body is set at once, so its length is announced in the header and a client can
    // know the size before reading.
    http.server.Get("/bytes", [](const httplib::Request& req, httplib::Response& res) {
      res.set_content(std::string(std::stoul(req.get_param_value("n")), 'x'), "application/octet-stream");
    });
    // No length announced: the cap must hold while the body streams in.
    http.server.Get("/stream", [](const httplib::Request& req, httplib::Response& res) {
      const std::size_t total = std::stoul(req.get_param_value("n"));
      // Called repeatedly until done. The lambda is mutable because it keeps its own count of
      // bytes sent: for n = 1001 it writes one chunk of 1001 and then finishes, while 3 MiB goes
      // out as 48 chunks of 65536.
      res.set_chunked_content_provider("application/octet-stream",
                                       [total, sent = std::size_t{0}](std::size_t, httplib::DataSink& sink) mutable {
                                         if (sent >= total) {
                                           sink.done();
                                           return true;
                                         }
                                         const std::string chunk(std::min<std::size_t>(65536, total - sent), 'y');
                                         sent += chunk.size();
                                         // Passing on a failed write stops the stream once the
                                         // client has hung up.
                                         return sink.write(chunk.data(), chunk.size());
                                       });
    });
    http.server.Get("/busy", [](const httplib::Request&, httplib::Response& res) {
      res.status = 429;
      res.set_header("Retry-After", "7");
    });
    http.Start();
  }
  LoopbackHttpServer http;
  LoopbackHttpServer other;
  std::atomic<int> landed{0};
  std::atomic<int> stolen{0};
};

// Checks each target for both outcome and side effects. A redirect that is not followed ends as an
// HTTP error with its 3xx status and not as a network error. The loop stays on one origin yet must
// end the same way, so the number of hops has to be limited.
TEST(WebRequestRedirects, OnlySameOriginRedirectsAreFollowed) {
  RedirectingServer server;
  Engine engine;
  struct Case {
    std::string path;
    bool post;
    bool followed;
  };
  const Case cases[] = {
      {"/same-origin-307", true, true},     {"/same-origin-302", false, true}, {"/to-another-origin", true, false},
      {"/to-another-origin", false, false}, {"/to-https", true, false},        {"/loop", false, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    // Reset for each case so that exactly one landing can be expected. The stolen count is never
    // reset, as it has to stay zero throughout.
    server.landed = 0;
    auto r = c.post ? WebRequest::Post(server.http.Url(c.path), {{"userID", "7"}})
                    : WebRequest::Get(server.http.Url(c.path));
    r->Send();
    ASSERT_TRUE(RunUntilDone(engine, *r));
    EXPECT_EQ(server.stolen, 0);
    EXPECT_FALSE(r->isNetworkError()) << r->error();
    if (c.followed) {
      EXPECT_FALSE(r->isHttpError()) << r->error();
      EXPECT_EQ(r->responseCode(), 200);
      EXPECT_EQ(server.landed, 1);
      if (c.post) {
        EXPECT_EQ(r->text(), "landed userID=7") << "a 307 repeats the post";
      }
    } else {
      EXPECT_TRUE(r->isHttpError()) << "a redirect not followed is no success";
      EXPECT_GE(r->responseCode(), 300);
      EXPECT_LT(r->responseCode(), 400);
    }
    r->Release();
  }
}

// Both paths are same-origin ones that the test above sees followed for plain requests, so only
// the secret can make the difference. The post is marked explicitly through CarriesSecret, while
// the other merely gets an Authorization header, which must be enough by itself.
TEST(WebRequestRedirects, RequestsCarryingASecretFollowNone) {
  RedirectingServer server;
  Engine engine;
  auto withToken = WebRequest::Post(server.http.Url("/same-origin-307"), {{"accessToken", "secret"}});
  withToken->CarriesSecret();
  auto withHeader = WebRequest::Get(server.http.Url("/same-origin-302"));
  withHeader->AddHeader("Authorization: Bearer secret");
  for (auto* r : {&withToken, &withHeader}) {
    (*r)->Send();
    ASSERT_TRUE(RunUntilDone(engine, **r));
    EXPECT_TRUE((*r)->isHttpError());
    (*r)->Release();
  }
  EXPECT_EQ(server.landed, 0);
}

// The cap is inclusive: with a cap of 1000, a reply of 1000 bytes fits and one of 1001 does not.
// It must hold both when the length is announced and when it only shows as the body streams in.
TEST(WebRequestLimits, RepliesBeyondTheCapEndAsNetworkErrors) {
  RedirectingServer server;
  Engine engine;
  struct Case {
    std::string path;
    std::size_t cap;
    std::size_t bytes;
    bool fits;
  };
  const std::size_t mib = std::size_t{1} << 20;
  const Case cases[] = {
      {"/bytes", 1000, 1000, true},
      {"/bytes", 1000, 1001, false},
      {"/stream", 1000, 1000, true},
      {"/stream", 1000, 1001, false},
      {"/stream", 512 * 1024, 3 * mib, false},
      {"/bytes", 0, WebRequest::DefaultMaxReplyBytes + 1, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path + " " + std::to_string(c.bytes));
    auto r = WebRequest::Get(server.http.Url(c.path + "?n=" + std::to_string(c.bytes)));
    // A cap of 0 in the table means leaving the default in place, which the last case exceeds by
    // one byte.
    if (c.cap) r->SetMaxReplyBytes(c.cap);
    r->Send();
    ASSERT_TRUE(RunUntilDone(engine, *r));
    EXPECT_EQ(r->isNetworkError(), !c.fits) << r->error();
    EXPECT_EQ(r->isTooLarge(), !c.fits);
    // An oversized reply leaves no text at all, so a caller cannot mistake a cut-off body for a
    // whole one.
    EXPECT_EQ(r->text().size(), c.fits ? c.bytes : 0);
    r->Release();
  }
}

TEST(WebRequestLimits, ReplyHeadersCanBeRead) {
  RedirectingServer server;
  Engine engine;
  auto r = WebRequest::Get(server.http.Url("/busy"));
  r->Send();
  ASSERT_TRUE(RunUntilDone(engine, *r));
  EXPECT_EQ(r->responseCode(), 429);
  EXPECT_EQ(r->responseHeader("Retry-After"), "7");
  // A header the reply did not have reads as an empty string, so the caller cannot tell it from
  // one sent empty.
  EXPECT_EQ(r->responseHeader("X-Not-There"), "");
  r->Release();
}

}  // namespace
