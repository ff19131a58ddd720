// The network seam: which backend carries a program's requests, and what a request sees when
// there is none, when it is loaded late, and when its engine goes first.
#include <gtest/gtest.h>
#include <httplib.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>

#include "engine/Engine.h"
#include "engine/net/CurlNetwork.h"
#include "engine/services/NetworkBackend.h"
#include "platform/WebRequests.h"
#include "support/LoopbackHttpServer.h"

namespace {

/// Sets the program's backend for one test, and puts the tests' own (curl) back afterwards.
struct BackendForTest {
  explicit BackendForTest(NetworkBackend::Factory factory) { NetworkBackend::SetFactory(std::move(factory)); }
  ~BackendForTest() {
    NetworkBackend::SetFactory([] { return MakeCurlNetwork(); });
  }
};

bool RunUntilDone(Engine& engine, const WebRequest& r) {
  for (int i = 0; i < 2000 && !r.isDone(); ++i) {
    engine.Step(0.005);
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return r.isDone();
}

struct Echo {
  Echo() {
    http.server.Get("/hello", [](const httplib::Request&, httplib::Response& res) {
      res.set_header("Retry-After", "7");
      res.set_content("hello", "text/plain");
    });
    http.Start();
  }
  LoopbackHttpServer http;
};

TEST(NetworkBackend, WithoutABackendARequestEndsAtOnceAsANetworkError) {
  BackendForTest none([] { return std::unique_ptr<NetworkBackend>(); });
  Engine engine;
  auto r = WebRequest::Get("http://127.0.0.1:9/never");
  r->Send();
  EXPECT_TRUE(r->isDone());
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_EQ(r->error(), "no network in this program");
  r->Release();
}

TEST(NetworkBackend, TheNetworkModuleCarriesRequestsSentBeforeItWasLoaded) {
  Echo echo;
  BackendForTest module([] { return NetworkBackend::FromModule("network", FLAREWISP_MODULE_FOLDER); });
  Engine engine;
  // Both are sent while the module is still loading; both start once it is there.
  auto first = WebRequest::Get(echo.http.Url("/hello"));
  auto second = WebRequest::Get(echo.http.Url("/hello"));
  first->Send();
  second->Send();
  EXPECT_FALSE(first->isDone());
  ASSERT_TRUE(RunUntilDone(engine, *first));
  ASSERT_TRUE(RunUntilDone(engine, *second));
  for (auto* r : {first.get(), second.get()}) {
    EXPECT_FALSE(r->isNetworkError()) << r->error();
    EXPECT_EQ(r->responseCode(), 200);
    EXPECT_EQ(r->text(), "hello");
    EXPECT_EQ(r->responseHeader("Retry-After"), "7");
    r->Release();
  }
}

TEST(NetworkBackend, ARequestReleasedWhileTheModuleLoadsNeverStarts) {
  Echo echo;
  BackendForTest module([] { return NetworkBackend::FromModule("network", FLAREWISP_MODULE_FOLDER); });
  Engine engine;
  auto dropped = WebRequest::Get(echo.http.Url("/hello"));
  dropped->Send();
  dropped->Release();
  EXPECT_TRUE(dropped->isDone());
  EXPECT_EQ(dropped->error(), "released");
  auto kept = WebRequest::Get(echo.http.Url("/hello"));
  kept->Send();
  ASSERT_TRUE(RunUntilDone(engine, *kept));
  EXPECT_EQ(kept->responseCode(), 200);
  EXPECT_EQ(dropped->responseCode(), 0) << "the released one got no reply";
  kept->Release();
}

TEST(NetworkBackend, AMissingModuleFailsEachRequestWithTheReason) {
  BackendForTest module([] { return NetworkBackend::FromModule("no-such-backend", FLAREWISP_MODULE_FOLDER); });
  Engine engine;
  auto r = WebRequest::Get("http://127.0.0.1:9/never");
  r->Send();
  ASSERT_TRUE(RunUntilDone(engine, *r));
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_NE(r->error().find("flarewisp-no-such-backend.so"), std::string::npos) << r->error();
  auto again = WebRequest::Get("http://127.0.0.1:9/never");
  again->Send();
  EXPECT_TRUE(again->isDone()) << "known to be missing: no second look";
  r->Release();
  again->Release();
}

TEST(NetworkBackend, ARequestStillRunningWhenItsEngineEndsIsReleased) {
  std::shared_ptr<WebRequest> r;
  {
    Engine engine;
    // A server that answers late: the transfer is still running when the engine goes.
    LoopbackHttpServer slow;
    slow.server.Get("/slow", [](const httplib::Request&, httplib::Response& res) {
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      res.set_content("late", "text/plain");
    });
    slow.Start();
    r = WebRequest::Get(slow.Url("/slow"));
    r->Send();
    engine.Step(0.005);
    ASSERT_FALSE(r->isDone());
  }
  EXPECT_TRUE(r->isDone());
  EXPECT_TRUE(r->isNetworkError());
  EXPECT_EQ(r->error(), "released");
  r->Release();
}

}  // namespace
