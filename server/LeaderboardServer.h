#pragma once

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

#include "protocol/LeaderboardProtocol.h"
#include "server/AccessLog.h"
#include "server/HttpServer.h"
#include "server/HttpService.h"
#include "server/LeaderboardApi.h"
#include "server/LeaderboardCache.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/SandboxTokens.h"
#include "server/SocialSandbox.h"
#include "server/StaticFiles.h"
#include "server/Store.h"

namespace flarewisp::server {

class RunVerifier;

/// How the service runs. Plain HTTP (no certificate) is only allowed on a loopback host.
struct ServerDef {
  std::string host = "127.0.0.1";
  int port = 8443;                               ///< 0 picks a free port; Port() tells which.
  std::string tlsCertPath;                       ///< PEM certificate chain; empty for plain HTTP.
  std::string tlsKeyPath;                        ///< PEM private key.
  bool socialSandbox = false;                    ///< Serve the /graph stand-in of the social network.
  RateLimitDef insertLimit;                      ///< Per verified player, for insert.php.
  RateLimitDef insertAddressLimit{200, 2000};    ///< Per client address: a ceiling for a whole carrier NAT.
  RateLimitDef runLimit{2, 60};                  ///< Per client address, for run.php (large replies).
  std::chrono::milliseconds readTimeout{5000};   ///< Deadline for a whole request from its first byte.
  std::chrono::milliseconds writeTimeout{5000};  ///< A client that stops reading this long is dropped.
  std::chrono::seconds keepAliveTimeout{5};      ///< Idle time before a kept-alive connection closes.
  std::size_t keepAliveMaxRequests = 1000;       ///< Requests per connection.
  int threads = 0;                               ///< Event loops; 0: one per core.
  int storeThreads = 0;                          ///< Threads for store work; 0: twice the cores, at least 8.
  std::size_t maxBodyBytes = 16 * 1024;          ///< Larger bodies get 413.
  std::ostream* log = nullptr;                   ///< Access and event log (JSON lines); null for none.
  std::string webRoot;                           ///< Folder served at "/" beside the API; empty for none.
  bool verifiedScores = true;                    ///< Inserts above the stored best prove their score with their run.
  std::size_t maxInsertBodyBytes = 384 * 1024;   ///< insert.php's body limit (a run record rides in it).
  int verifyThreads = 0;                         ///< Re-simulation threads; 0: the cores the process may use.
};

/// The service behind the HTTP core: routing, limits, the cached boards, metrics and the
/// access log around the leaderboard endpoints, the social sandbox and the web build.
class LeaderboardServer : private HttpService {
 public:
  /// `sandbox` issues and verifies the sandbox's tokens; it is required when
  /// `def.socialSandbox` is set. `verifier` checks the tokens sent to the leaderboard.
  LeaderboardServer(ServerDef def, Store& store, const TokenVerifier& verifier, const SandboxTokens* sandbox);
  ~LeaderboardServer() override;

  LeaderboardServer(const LeaderboardServer&) = delete;
  LeaderboardServer& operator=(const LeaderboardServer&) = delete;

  /// Opens the listening socket. Throws std::runtime_error (bad certificate, port taken,
  /// plain HTTP on a non-loopback host).
  void Bind();

  /// Serves until Stop(). Call after Bind().
  void Run();

  /// Makes Run() return; safe from any thread.
  void Stop();

  /// Loads the TLS certificate and key again without dropping a connection (SIGHUP).
  /// Logs and keeps the old ones when the new files are bad; returns whether it worked.
  bool ReloadTls();

  /// The bound port.
  int Port() const { return _http.Port(); }
  bool UsesTls() const { return !_def.tlsCertPath.empty(); }

  /// Connections open right now.
  std::size_t OpenConnections() const { return _http.OpenConnections(); }

  /// The API's base path, as the game's settings name it.
  static constexpr std::string_view kApiBase = LeaderboardProtocol::ApiBase;

 private:
  int RefuseHead(const HttpRequest& head, HttpReply& reply) override;
  std::size_t BodyLimit(const HttpRequest& head) override;
  bool HandleOnLoop(const HttpRequest& request, HttpReply& reply) override;
  void HandleOffLoop(const HttpRequest& request, HttpReply& reply) override;
  void Finished(const HttpRequest& request, int status, std::size_t bytes, double seconds) override;

  /// Answers `req`. On a loop (`offLoop` false) it returns false instead of touching the store.
  bool Dispatch(const HttpRequest& req, HttpReply& res, bool offLoop);
  void ServeStatic(const HttpRequest& req, HttpReply& res);
  void Healthz(HttpReply& res);
  void ServeMetrics(HttpReply& res);
  std::int64_t CachedPlayerCount();

  ServerDef _def;
  Store& _store;
  const SandboxTokens* _sandboxTokens;
  RateLimiter _playerLimiter;
  RateLimiter _addressLimiter;
  RateLimiter _runLimiter;
  Metrics _metrics;
  LeaderboardCache _cache;
  std::unique_ptr<RunVerifier> _runs;  ///< With verified scores.
  LeaderboardApi _api;
  std::optional<SocialSandbox> _sandbox;
  std::optional<StaticFiles> _webRoot;
  AccessLog _log;

  std::mutex _countMutex;
  std::int64_t _playerCount = -1;
  std::chrono::steady_clock::time_point _countTakenAt{};

  HttpServer _http;  ///< Last: its loops and pool stop before the rest goes away.
};

}  // namespace flarewisp::server
