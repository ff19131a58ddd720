#include <gtest/gtest.h>
#include <httplib.h>

#include <thread>

#include "engine/Engine.h"
#include "platform/WebRequests.h"
#include "support/LoopbackHttpServer.h"

namespace {
// A real HTTP server on a loopback port for the duration of a test.
class LoopbackServer {
 public:
  LoopbackServer() {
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
  for (int i = 0; i < 2000 && !r.isDone(); ++i) {
    engine.Step(0.005);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r.isDone();
}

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
  engine.Step(0.005);
  EXPECT_EQ(w.stepsAfter, 1);
}
}  // namespace
