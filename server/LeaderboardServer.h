#pragma once

#include "protocol/LeaderboardProtocol.h"
#include "server/AccessLog.h"
#include "server/LeaderboardApi.h"
#include "server/Metrics.h"
#include "server/RateLimiter.h"
#include "server/SandboxTokens.h"
#include "server/SocialSandbox.h"
#include "server/StaticFiles.h"
#include "server/Store.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <mutex>
#include <optional>
#include <ostream>
#include <string>

namespace httplib {
class Server;
struct Request;
struct Response;
} // namespace httplib

namespace flarewisp::server {

/// How the service runs. Plain HTTP (no certificate) is only allowed on a loopback host.
struct ServerDef {
    std::string host = "127.0.0.1";
    int port = 8443;              ///< 0 picks a free port; Port() tells which.
    std::string tlsCertPath;      ///< PEM certificate chain; empty for plain HTTP.
    std::string tlsKeyPath;       ///< PEM private key.
    bool socialSandbox = false;   ///< Serve the /graph stand-in of the social network.
    RateLimitDef insertLimit;     ///< Per client address, for insert.php.
    std::chrono::milliseconds readTimeout{5000};  ///< A client that stalls this long mid-request is dropped.
    std::chrono::milliseconds writeTimeout{5000}; ///< A client that stops reading this long is dropped.
    std::chrono::seconds keepAliveTimeout{5};     ///< Idle time before a kept-alive connection closes.
    std::size_t keepAliveMaxRequests = 1000;      ///< Requests per connection.
    int threads = 0;                              ///< Worker threads; 0 picks from the core count.
    std::size_t maxBodyBytes = 16 * 1024;         ///< Larger bodies get 413.
    std::ostream* log = nullptr;                  ///< Access and event log (JSON lines); null for none.
    std::string webRoot;                          ///< Folder served at "/" beside the API; empty for none.
};

/// The HTTP(S) front of the service: routing, limits, metrics and the access log around the
/// leaderboard endpoints and the social sandbox.
class LeaderboardServer {
public:
    /// `sandbox` issues and verifies the sandbox's tokens; it is required when
    /// `def.socialSandbox` is set. `verifier` checks the tokens sent to the leaderboard.
    LeaderboardServer(ServerDef def, Store& store, const TokenVerifier& verifier, const SandboxTokens* sandbox);
    ~LeaderboardServer();

    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    /// Opens the listening socket. Throws std::runtime_error (bad certificate, port taken,
    /// plain HTTP on a non-loopback host).
    void Bind();

    /// Serves until Stop(). Call after Bind().
    void Run();

    /// Makes Run() return; safe from any thread.
    void Stop();

    /// The bound port.
    int Port() const { return port_; }
    bool UsesTls() const { return !def_.tlsCertPath.empty(); }

    /// The API's base path, as the game's settings name it.
    static constexpr std::string_view kApiBase = LeaderboardProtocol::ApiBase;

private:
    void Dispatch(const httplib::Request& req, std::string_view body, httplib::Response& res);
    void ServeStatic(const httplib::Request& req, httplib::Response& res);
    void Healthz(const httplib::Request& req, httplib::Response& res);
    void ServeMetrics(const httplib::Request& req, httplib::Response& res);
    void OnResponse(const httplib::Request& req, const httplib::Response& res);
    std::int64_t CachedPlayerCount();

    ServerDef def_;
    Store& store_;
    const SandboxTokens* sandboxTokens_;
    RateLimiter insertLimiter_;
    LeaderboardApi api_;
    std::optional<SocialSandbox> sandbox_;
    std::optional<StaticFiles> webRoot_;
    Metrics metrics_;
    AccessLog log_;
    std::unique_ptr<httplib::Server> http_;
    int port_ = 0;

    std::mutex countMutex_;
    std::int64_t playerCount_ = -1;
    std::chrono::steady_clock::time_point countTakenAt_{};
};

} // namespace flarewisp::server
