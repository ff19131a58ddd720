#pragma once

#include <httplib.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TempFolder.h"
#include "server/LeaderboardServer.h"
#include "server/SandboxTokens.h"
#include "server/Store.h"

namespace flarewisp::server::test {

/// Form fields in send order.
using Form = std::vector<std::pair<std::string, std::string>>;

/// Encodes `form` as an application/x-www-form-urlencoded body.
std::string EncodeForm(const Form& form);

/// A sandbox login: the id and token the graph endpoint handed out.
struct Login {
  std::string userID;
  std::string accessToken;
};

/// A real flarewisp-server on a free loopback port, with a real store, running on its own
/// thread until destroyed.
class ServiceHarness {
 public:
  struct Def {
    bool tls = false;
    bool sandbox = true;
    std::string storeUrl;            ///< Empty: a fresh SQLite file in a temp folder.
    RateLimitDef insertLimit{0, 1};  ///< Unlimited unless a test asks.
    RateLimitDef runLimit{0, 1};     ///< run.php per address: unlimited unless a test asks.
    std::chrono::milliseconds readTimeout{5000};
    bool captureLog = false;  ///< Keep the access log for Log().
    std::string webRoot;      ///< Folder served at "/"; empty for none.
    int loops = 2;            ///< Event loops.
    std::size_t keepAliveMaxRequests = 1000;
    bool verifiedScores = false;  ///< Most tests insert scores without a run.
  };

  explicit ServiceHarness(Def def);
  ServiceHarness() : ServiceHarness(Def{}) {}
  ~ServiceHarness();

  /// Stops the server and starts a new one on the same store address (a restart).
  void Restart();

  /// A client for this server (TLS verified against the local CA when tls is on).
  std::unique_ptr<httplib::Client> Client() const;

  /// POSTs a form to `path` and returns the result (status 0 when no reply came).
  httplib::Result Post(const std::string& path, const Form& form) const;
  httplib::Result PostRaw(const std::string& path, const std::string& body,
                          const std::string& contentType = "application/x-www-form-urlencoded") const;

  /// POSTs to "/flare_wisp/api/" + name.
  httplib::Result Api(const std::string& name, const Form& form) const { return Post("/flare_wisp/api/" + name, form); }

  /// Logs in at the sandbox as `name`.
  Login SandboxLogin(const std::string& name) const;

  /// Inserts a score for a logged-in player; returns the status.
  int Insert(const Login& who, const std::string& name, const std::string& bestScore,
             const std::string& gamesPlayed) const;

  /// Inserts `score` as "Runner" with 3 games and, unless empty, `run` (a run record's bytes) as
  /// the `run` field; returns the reply.
  httplib::Result InsertWithRun(const Login& who, std::int64_t score, const std::string& run) const;

  int Port() const { return _server->Port(); }
  LeaderboardServer& Server() { return *_server; }
  const std::string& StoreUrl() const { return _storeUrl; }
  Store& GetStore() { return *_store; }
  const SandboxTokens& Tokens() const { return *_tokens; }

  /// Stops the server and returns its access log (captureLog only).
  std::string StopAndTakeLog() {
    Stop();
    return _log.str();
  }

 private:
  void Start();
  void Stop();

  Def _def;
  TempFolder _folder;
  std::string _storeUrl;
  std::unique_ptr<SandboxTokens> _tokens;
  std::unique_ptr<Store> _store;
  std::unique_ptr<LeaderboardServer> _server;
  std::thread _thread;
  std::stringstream _log;
};

}  // namespace flarewisp::server::test
