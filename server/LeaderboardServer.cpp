/*
 * Routes HTTP requests to the leaderboard endpoints, the sandbox, the store page and the web
 * files, and reports on them. EndpointName() turns a path into a label, and that label decides the
 * form check, the body limit, the handler and the metrics entry. Dispatch() serves two passes: on
 * an event loop it answers what needs no waiting and returns false for the rest, which the
 * off-loop pass then answers in full. The constructor also ties the cache to the store's write
 * announcements, so boards changed by other servers are dropped here.
 */
#include "server/LeaderboardServer.h"

#include <fmt/format.h>

#include <stdexcept>

#include "core/Version.h"
#include "protocol/StorePage.h"
#include "server/FormRequest.h"
#include "server/JsonReply.h"
#include "server/ListenAddress.h"
#include "server/RunVerifier.h"
#include "server/StorePageHtml.h"

namespace flarewisp::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

constexpr std::string_view kGraphPrefix = "/graph/";
constexpr std::string_view kPictureSuffix = "/picture";

/// The user id in "/graph/{id}/picture", or nothing.
std::optional<std::string_view> PictureUserID(std::string_view path) {
  // The length test keeps prefix and suffix from overlapping and the id from being empty.
  // "/graph/picture" has 14 characters and matches both parts through a shared slash, but 14 - 7 -
  // 8 would wrap around below; "/graph/7/picture" has 16 and yields "7".
  if (path.size() <= kGraphPrefix.size() + kPictureSuffix.size() ||
      path.substr(0, kGraphPrefix.size()) != kGraphPrefix ||
      path.substr(path.size() - kPictureSuffix.size()) != kPictureSuffix) {
    return std::nullopt;
  }
  const std::string_view id =
      path.substr(kGraphPrefix.size(), path.size() - kGraphPrefix.size() - kPictureSuffix.size());
  if (id.find('/') != std::string_view::npos) return std::nullopt;
  return id;
}

/// The metrics label of a path; unknown paths share one label so clients cannot grow the set.
std::string_view EndpointName(std::string_view path, bool sandbox, bool webRoot) {
  const std::string_view api = LeaderboardServer::kApiBase;
  if (path.substr(0, api.size()) == api) {
    const std::string_view rest = path.substr(api.size());
    if (rest == LeaderboardProtocol::UserInfoPath) return "getUserInfo";
    if (rest == LeaderboardProtocol::InsertPath) return "insert";
    if (rest == LeaderboardProtocol::TopPlayersPath) return "leaderboards";
    if (rest == LeaderboardProtocol::RunPath) return "run";
  }
  if (path == "/healthz") return "healthz";
  if (path == "/metrics") return "metrics";
  if (path == StorePage::Path) return "store_page";
  if (sandbox) {
    if (path == "/graph/sandbox/login") return "graph_login";
    if (path == "/graph/me") return "graph_me";
    if (PictureUserID(path)) return "graph_picture";
  }
  // With a web root, a path that matched nothing above is looked up as a file, and this includes
  // unknown API paths and, without the sandbox, the /graph ones.
  return webRoot ? "static" : "other";
}

// Names the endpoints whose POST body is a form. RefuseHead() relies on it, so a new form endpoint
// has to be added here as well as in EndpointName().
bool TakesForm(std::string_view endpoint) {
  return endpoint == "getUserInfo" || endpoint == "insert" || endpoint == "leaderboards" || endpoint == "run" ||
         endpoint == "graph_login";
}

bool MethodAllowed(const std::string& method, std::string_view allowed) {
  if (method == allowed) return true;
  return allowed == "GET" && method == "HEAD";
}

HttpServerDef TransportOf(const ServerDef& def, const Store& store) {
  HttpServerDef http;
  http.host = def.host;
  http.port = def.port;
  http.tlsCertPath = def.tlsCertPath;
  http.tlsKeyPath = def.tlsKeyPath;
  http.loops = def.threads;
  // Zero or less leaves the number to the store, which knows how many waiting threads suit it.
  http.storeThreads = def.storeThreads > 0 ? def.storeThreads : store.PreferredWaiters();
  http.readTimeout = def.readTimeout;
  http.writeTimeout = def.writeTimeout;
  http.keepAliveTimeout = def.keepAliveTimeout;
  http.keepAliveMaxRequests = def.keepAliveMaxRequests;
  http.maxBodyBytes = def.maxBodyBytes;
  return http;
}

}  // namespace

// Members are initialised in the order the header declares them, not the order written here. `def`
// is moved into _def first, so the later initialisers read _def. _api takes references to the
// limiters, the cache and the metrics and a plain pointer to the verifier, so these have to be
// declared before it. Without verified scores that pointer is null.
LeaderboardServer::LeaderboardServer(ServerDef def, Store& store, const TokenVerifier& verifier,
                                     const SandboxTokens* sandbox)
    : _def(std::move(def)),
      _store(store),
      _sandboxTokens(sandbox),
      _playerLimiter(_def.insertLimit),
      _addressLimiter(_def.insertAddressLimit),
      _runLimiter(_def.runLimit),
      _runs(_def.verifiedScores ? std::make_unique<RunVerifier>(RunVerifierDef{.workers = _def.verifyThreads})
                                : nullptr),
      _api(store, verifier, InsertLimiters{_playerLimiter, _addressLimiter}, _runLimiter, _cache, _metrics,
           _runs.get()),
      _log(_def.log),
      _http(TransportOf(_def, store), *this) {
  if (_def.socialSandbox) {
    // Thrown before WatchWrites() is called: a constructor that throws does not run the destructor
    // body, so StopWatching() would be skipped and the callbacks would hold a dead `this`.
    if (!_sandboxTokens) throw std::invalid_argument("the social sandbox needs its token issuer");
    _sandbox.emplace(*_sandboxTokens);
  }
  if (!_def.webRoot.empty()) _webRoot.emplace(_def.webRoot);
  // Other servers on the same database announce their writes; drop what they change.
  _store.WatchWrites(
      [this](const std::string& userID, std::int64_t bestScore) {
        // An announcement without a player does not say which boards changed, so they all go.
        if (userID.empty())
          _cache.Clear();
        else
          _cache.OnWrite(userID, bestScore);
      },
      // While their writes may go unheard, boards are read from the store, not from memory.
      [this](bool listening) {
        if (listening)
          _cache.Resume();
        else
          _cache.Suspend();
      });
}

LeaderboardServer::~LeaderboardServer() {
  // The callbacks given to the store use _cache through `this`, and the store outlives this
  // object, so they have to end before the members are destroyed.
  _store.StopWatching();
  _http.Stop();
}

void LeaderboardServer::Bind() {
  _http.Bind();
  if (_def.socialSandbox && !IsLoopbackHost(_def.host)) {
    // Anyone who can reach the sandbox can log in under any name, so its tokens prove little.
    _log.Event("warning", "the social sandbox is reachable from other machines; use it for local testing only");
  }
  // Logged after binding, because with port 0 the real port is known only then.
  _log.Event("listening", fmt::format("{}://{}:{} store={} sandbox={} loops={} store_threads={}",
                                      UsesTls() ? "https" : "http", _def.host, Port(), _store.Kind(),
                                      _def.socialSandbox ? "on" : "off", _http.Loops(), _http.StoreThreads()));
}

void LeaderboardServer::Run() { _http.Run(); }

void LeaderboardServer::Stop() { _http.Stop(); }

bool LeaderboardServer::ReloadTls() {
  try {
    _http.ReloadTls();
    _log.Event("tls_reloaded", "new connections use the certificate and key read now");
    return true;
  } catch (const std::exception& e) {
    _log.Event("error", std::string("TLS reload failed, keeping the old certificate: ") + e.what());
    return false;
  }
}

int LeaderboardServer::RefuseHead(const HttpRequest& head, HttpReply& reply) {
  const std::string_view endpoint = EndpointName(head.path, _sandbox.has_value(), _webRoot.has_value());
  // Only a POST is judged here. A GET of insert.php passes with 0 and gets its 405 from
  // Dispatch(), which tells the client more than a 415 about its body would.
  if (head.method == "POST" && TakesForm(endpoint) && !HasFormContentType(head)) {
    SendError(reply, 415, "expected an application/x-www-form-urlencoded body");
    return 415;
  }
  return 0;
}

std::size_t LeaderboardServer::BodyLimit(const HttpRequest& head) {
  const std::string_view endpoint = EndpointName(head.path, _sandbox.has_value(), _webRoot.has_value());
  // insert.php carries a run record, hence 384 KiB by default against 16 KiB elsewhere.
  return endpoint == "insert" ? _def.maxInsertBodyBytes : _def.maxBodyBytes;
}

bool LeaderboardServer::HandleOnLoop(const HttpRequest& request, HttpReply& reply) {
  return Dispatch(request, reply, false);
}

// The result can be ignored: with `offLoop` true, no branch of Dispatch() returns false.
void LeaderboardServer::HandleOffLoop(const HttpRequest& request, HttpReply& reply) { Dispatch(request, reply, true); }

bool LeaderboardServer::Dispatch(const HttpRequest& req, HttpReply& res, bool offLoop) {
  const std::string_view path = req.path;
  const std::string_view endpoint = EndpointName(path, _sandbox.has_value(), _webRoot.has_value());
  // True means the handler may go on. On false the 405 is already written, with the Allow header
  // HTTP requires, so callers treat the request as answered and return true.
  const auto only = [&](std::string_view method) {
    if (MethodAllowed(req.method, method)) return true;
    res.SetHeader("Allow", method == "GET" ? "GET, HEAD" : std::string(method));
    SendError(res, 405, "method not allowed; use " + std::string(method));
    return false;
  };
  try {
    if (endpoint == "leaderboards") {
      if (!only("POST")) return true;
      // A cached board or a bad count is answered right on the loop; false sends a miss to the
      // off-loop pass, which reads the store.
      if (!offLoop) return _api.LeaderboardsFromMemory(req, req.body, res);
      _api.Leaderboards(req, req.body, res);
    } else if (endpoint == "getUserInfo") {
      if (!only("POST")) return true;
      // Placed after the method check, so a wrong method is refused on the loop without taking a
      // store thread.
      if (!offLoop) return false;
      _api.GetUserInfo(req, req.body, res);
    } else if (endpoint == "insert") {
      if (!only("POST")) return true;
      if (!offLoop) return false;
      _api.Insert(req, req.body, res);
    } else if (endpoint == "run") {
      if (!only("POST")) return true;
      if (!offLoop) return false;
      _api.WatchRun(req, req.body, res);
    } else if (endpoint == "healthz") {
      if (!only("GET")) return true;
      if (!offLoop) return false;
      Healthz(res);
    } else if (endpoint == "metrics") {
      if (!only("GET")) return true;
      if (!offLoop) return false;
      ServeMetrics(res);
    } else if (endpoint == "graph_login") {
      if (only("POST")) _sandbox->Login(req, req.body, res);
    } else if (endpoint == "graph_me") {
      if (only("GET")) _sandbox->Me(req, res);
    } else if (endpoint == "graph_picture") {
      if (!only("GET")) return true;
      if (!offLoop) return false;  // drawing the picture takes a while
      // The dereference relies on EndpointName(), which gives this label only when PictureUserID()
      // found an id in the same path.
      _sandbox->Picture(req, res, *PictureUserID(path));
    } else if (endpoint == "store_page") {
      if (!only("GET")) return true;
      if (req.Param(StorePage::IdKey) != StorePage::AppId) {
        SendError(res, 404, "not found");
      } else {
        res.status = 200;
        res.SetContent(StorePageHtml(_webRoot.has_value()), "text/html; charset=utf-8");
      }
    } else if (endpoint == "static") {
      if (!only("GET")) return true;
      if (!offLoop) return false;  // reads files
      ServeStatic(req, res);
    } else {
      SendError(res, 404, "not found");
    }
  } catch (const StoreError& e) {
    _log.Event("store_error", e.what());
    if (endpoint == "insert") _metrics.RecordRefusal(Metrics::Refusal::Busy);
    // Starts afresh, so that no header or body set before the throw leaks into the error reply.
    res = HttpReply{};
    SendError(res, 503, "storage unavailable; try again");
  } catch (const std::exception& e) {
    // The details go to the log only; the client gets a fixed text.
    _log.Event("error", e.what());
    res = HttpReply{};
    SendError(res, 500, "internal error");
  }
  // Also reached after an exception: the error reply is the answer, so a failure on the loop is
  // not tried again off it.
  return true;
}

void LeaderboardServer::ServeStatic(const HttpRequest& req, HttpReply& res) {
  StaticReply reply = _webRoot->Serve(req.path, req.Header("accept-encoding").value_or(""));
  if (reply.status != 200) {
    SendError(res, reply.status, "not found");
    return;
  }
  res.status = 200;
  res.SetHeader("Cache-Control", reply.cacheControl);
  if (!reply.contentEncoding.empty()) res.SetHeader("Content-Encoding", reply.contentEncoding);
  // Kept apart from Content-Encoding, since an unencoded body may need it too: without it a shared
  // cache could hand one client's encoding to another that did not ask for it.
  if (reply.varyEncoding) res.SetHeader("Vary", "Accept-Encoding");
  res.SetHeader("X-Content-Type-Options", "nosniff");
  res.SetContent(std::move(reply.body), reply.contentType);
}

// Has three outcomes: 200 when the store answers and is heard, 503 "degraded" when it answers but
// the listener is still down after the wait, and the 503 from Dispatch() when TopPlayers() throws.
// The waiting is why this runs off the loop.
void LeaderboardServer::Healthz(HttpReply& res) {
  _store.TopPlayers(1);  // throws StoreError when the database cannot answer
  // The database answers; a listener that lost its connection comes back within moments
  // then (after a restart of the database, say). One that does not is worth reporting.
  const bool listening = _store.WaitListening(std::chrono::seconds(1));
  const Store::Health health = _store.LinkHealth();
  if (!listening) {
    // Still answering, from the database; but a balancer should prefer servers that can cache.
    SendJson(res, 503,
             {{"status", "degraded"},
              {"store", _store.Kind()},
              {"listener", "reconnecting"},
              {"error", "not hearing other servers' writes; boards are read from the database until it does"},
              {"version", FLAREWISP_VERSION}});
    return;
  }
  nlohmann::json body = {{"status", "ok"}, {"store", _store.Kind()}, {"version", FLAREWISP_VERSION}};
  // Left out for a store that has no listener, so a missing field is not a fault.
  if (health.hasListener) body["listener"] = "listening";
  SendJson(res, 200, body);
}

void LeaderboardServer::ServeMetrics(HttpReply& res) {
  // Stays -1 when the count fails. The error is caught here rather than in Dispatch(), so the
  // other figures still go out while the store is down.
  std::int64_t players = -1;
  try {
    players = CachedPlayerCount();
  } catch (const StoreError& e) {
    _log.Event("store_error", e.what());
  }
  std::string text = _metrics.Render(players);
  if (_runs) text += _runs->RenderMetrics();
  text +=
      "# HELP flarewisp_leaderboard_cache_total Leaderboard replies served from memory (hit) or built from the store "
      "(miss).\n";
  text += "# TYPE flarewisp_leaderboard_cache_total counter\n";
  // Doubled braces are fmt's escape for single ones: 42 hits print as
  // flarewisp_leaderboard_cache_total{result="hit"} 42.
  text += fmt::format("flarewisp_leaderboard_cache_total{{result=\"hit\"}} {}\n", _cache.Hits());
  text += fmt::format("flarewisp_leaderboard_cache_total{{result=\"miss\"}} {}\n", _cache.Misses());
  const Store::Health health = _store.LinkHealth();
  text += "# HELP flarewisp_store_retries_total Statements run again on a new connection after a broken one.\n";
  text += "# TYPE flarewisp_store_retries_total counter\n";
  text += fmt::format("flarewisp_store_retries_total {}\n", health.retries);
  // Without a listener these series are absent, so a listener_up of 0 means a lost connection, not
  // a store that has none.
  if (health.hasListener) {
    text +=
        "# HELP flarewisp_store_announce_failures_total Writes whose announcement to the other servers could not be "
        "sent in time.\n";
    text += "# TYPE flarewisp_store_announce_failures_total counter\n";
    text += fmt::format("flarewisp_store_announce_failures_total {}\n", health.announceFailures);
    text +=
        "# HELP flarewisp_store_listener_up Whether other servers' writes are heard now (1) or the listening "
        "connection is being replaced (0).\n";
    text += "# TYPE flarewisp_store_listener_up gauge\n";
    text += fmt::format("flarewisp_store_listener_up {}\n", health.listening ? 1 : 0);
    text +=
        "# HELP flarewisp_store_listener_reconnects_total Times the listening connection was lost or fell silent "
        "and was replaced.\n";
    text += "# TYPE flarewisp_store_listener_reconnects_total counter\n";
    text += fmt::format("flarewisp_store_listener_reconnects_total {}\n", health.listenerReconnects);
  }
  text += "# HELP flarewisp_open_connections Client connections open now.\n";
  text += "# TYPE flarewisp_open_connections gauge\n";
  text += fmt::format("flarewisp_open_connections {}\n", _http.OpenConnections());
  res.status = 200;
  res.SetContent(std::move(text), "text/plain; version=0.0.4; charset=utf-8");
}

std::int64_t LeaderboardServer::CachedPlayerCount() {
  // Counting is linear in the number of players, so scrapes share one count for a while.
  std::lock_guard lock(_countMutex);
  const auto now = SteadyClock::now();
  // The initial -1 forces the first count. After that, a scrape 4 seconds later reuses the number
  // and one 6 seconds later counts again. The lock is held during the query, so scrapes arriving
  // together wait for one count instead of starting several.
  if (_playerCount < 0 || now - _countTakenAt > std::chrono::seconds(5)) {
    // If this throws, both fields keep their old values and the next scrape tries again.
    _playerCount = _store.PlayerCount();
    _countTakenAt = now;
  }
  return _playerCount;
}

void LeaderboardServer::Finished(const HttpRequest& request, int status, std::size_t bytes, double seconds) {
  const std::string_view endpoint = EndpointName(request.path, _sandbox.has_value(), _webRoot.has_value());
  _metrics.Record(endpoint, status, seconds);
  // An empty method or path is logged as "-". The views point into `request`, which has to stay
  // alive until Write() returns.
  _log.Write(AccessRecord{request.remoteAddress, request.method.empty() ? std::string_view("-") : request.method,
                          request.path.empty() ? std::string_view("-") : request.path, endpoint, status, bytes,
                          seconds});
}

}  // namespace flarewisp::server
