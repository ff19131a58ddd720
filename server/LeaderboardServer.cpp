#include "server/LeaderboardServer.h"
#include "core/Version.h"

#include "server/JsonReply.h"
#include "server/FormRequest.h"
#include "server/ListenAddress.h"

#include <httplib.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace flarewisp::server {

namespace {

using SteadyClock = std::chrono::steady_clock;

/// When the current worker thread started on the request it is answering; httplib calls
/// the pre-routing handler and the logger on the same thread for one request.
thread_local SteadyClock::time_point tRequestStart{};

/// The request's Accept-Encoding, taken out of the request before httplib sees it: httplib
/// would otherwise compress replies a second time, precompressed files included.
thread_local std::string tAcceptEncoding;

constexpr std::string_view kGraphPrefix = "/graph/";
constexpr std::string_view kPictureSuffix = "/picture";

/// The user id in "/graph/{id}/picture", or nothing.
std::optional<std::string_view> PictureUserID(std::string_view path) {
    if (path.size() <= kGraphPrefix.size() + kPictureSuffix.size() || path.substr(0, kGraphPrefix.size()) != kGraphPrefix ||
        path.substr(path.size() - kPictureSuffix.size()) != kPictureSuffix) {
        return std::nullopt;
    }
    const std::string_view id = path.substr(kGraphPrefix.size(), path.size() - kGraphPrefix.size() - kPictureSuffix.size());
    if (id.find('/') != std::string_view::npos) return std::nullopt;
    return id;
}

/// The metrics label of a path; unknown paths share one label so clients cannot grow the set.
std::string EndpointName(std::string_view path, bool sandbox) {
    const std::string_view api = LeaderboardServer::kApiBase;
    if (path.substr(0, api.size()) == api) {
        const std::string_view rest = path.substr(api.size());
        if (rest == LeaderboardProtocol::UserInfoPath) return "getUserInfo";
        if (rest == LeaderboardProtocol::InsertPath) return "insert";
        if (rest == LeaderboardProtocol::TopPlayersPath) return "leaderboards";
    }
    if (path == "/healthz") return "healthz";
    if (path == "/metrics") return "metrics";
    if (sandbox) {
        if (path == "/graph/sandbox/login") return "graph_login";
        if (path == "/graph/me") return "graph_me";
        if (PictureUserID(path)) return "graph_picture";
    }
    return "other";
}

const char* ReasonText(int status) {
    switch (status) {
    case 400: return "bad request";
    case 404: return "not found";
    case 405: return "method not allowed";
    case 413: return "request body too large";
    case 414: return "request target too long";
    case 500: return "internal error";
    case 503: return "service unavailable";
    default: return "request failed";
    }
}

bool MethodAllowed(const std::string& method, std::string_view allowed) {
    if (method == allowed) return true;
    return allowed == "GET" && method == "HEAD";
}

} // namespace

LeaderboardServer::LeaderboardServer(ServerDef def, Store& store, const TokenVerifier& verifier,
                                     const SandboxTokens* sandbox)
    : def_(std::move(def)),
      store_(store),
      sandboxTokens_(sandbox),
      insertLimiter_(def_.insertLimit),
      api_(store, verifier, insertLimiter_),
      log_(def_.log) {
    if (def_.socialSandbox) {
        if (!sandboxTokens_) throw std::invalid_argument("the social sandbox needs its token issuer");
        sandbox_.emplace(*sandboxTokens_);
    }
    if (!def_.webRoot.empty()) webRoot_.emplace(def_.webRoot);
}

LeaderboardServer::~LeaderboardServer() {
    if (http_) http_->stop();
}

void LeaderboardServer::Bind() {
    if (UsesTls()) {
        if (def_.tlsKeyPath.empty()) throw std::runtime_error("--tls-cert needs --tls-key");
        const std::string cert = def_.tlsCertPath;
        const std::string key = def_.tlsKeyPath;
        auto tls = std::make_unique<httplib::SSLServer>([cert, key](SSL_CTX& ctx) {
            SSL_CTX_set_min_proto_version(&ctx, TLS1_2_VERSION);
            SSL_CTX_set_options(&ctx, SSL_OP_NO_COMPRESSION | SSL_OP_NO_SESSION_RESUMPTION_ON_RENEGOTIATION);
            return SSL_CTX_use_certificate_chain_file(&ctx, cert.c_str()) == 1 &&
                   SSL_CTX_use_PrivateKey_file(&ctx, key.c_str(), SSL_FILETYPE_PEM) == 1 &&
                   SSL_CTX_check_private_key(&ctx) == 1;
        });
        if (!tls->is_valid()) throw std::runtime_error("cannot load the TLS certificate or key");
        http_ = std::move(tls);
    } else {
        if (!def_.tlsKeyPath.empty()) throw std::runtime_error("--tls-key needs --tls-cert");
        if (!IsLoopbackHost(def_.host)) {
            throw std::runtime_error("plain HTTP is only allowed on a loopback address; give --tls-cert and --tls-key");
        }
        http_ = std::make_unique<httplib::Server>();
    }

    const int threads = def_.threads > 0 ? def_.threads
                                         : std::max(16, 2 * static_cast<int>(std::thread::hardware_concurrency()));
    http_->new_task_queue = [threads] { return new httplib::ThreadPool(static_cast<std::size_t>(threads)); };
    const auto split = [](std::chrono::milliseconds d) {
        return std::pair<time_t, time_t>(static_cast<time_t>(d.count() / 1000), static_cast<time_t>(d.count() % 1000 * 1000));
    };
    const auto [readSec, readUsec] = split(def_.readTimeout);
    const auto [writeSec, writeUsec] = split(def_.writeTimeout);
    http_->set_read_timeout(readSec, readUsec);
    http_->set_write_timeout(writeSec, writeUsec);
    // httplib waits for the start of each request, the first included, with the keep-alive
    // timeout, so it bounds slow clients too; it counts in whole seconds.
    const auto readSeconds = std::chrono::ceil<std::chrono::seconds>(def_.readTimeout);
    http_->set_keep_alive_timeout(static_cast<time_t>(std::max<std::int64_t>(1, std::min(def_.keepAliveTimeout, readSeconds).count())));
    http_->set_keep_alive_max_count(def_.keepAliveMaxRequests);
    http_->set_payload_max_length(def_.maxBodyBytes);
    http_->set_tcp_nodelay(true);

    http_->set_pre_routing_handler([](const httplib::Request& req, httplib::Response&) {
        tRequestStart = SteadyClock::now();
        tAcceptEncoding = req.get_header_value("Accept-Encoding");
        const_cast<httplib::Request&>(req).headers.erase("Accept-Encoding");
        return httplib::Server::HandlerResponse::Unhandled;
    });
    // Bodies are read here rather than by httplib, which would cap form bodies below our
    // own limit and parse them a second time.
    const auto withBody = [this](const httplib::Request& req, httplib::Response& res, const httplib::ContentReader& reader) {
        const std::string endpoint = EndpointName(req.path, sandbox_.has_value());
        const bool takesForm = req.method == "POST" && (endpoint == "getUserInfo" || endpoint == "insert" ||
                                                        endpoint == "leaderboards" || endpoint == "graph_login");
        if (!takesForm || !HasFormContentType(req)) {
            // The body stays unread, so the client is told not to reuse the connection.
            res.set_header("Connection", "close");
            if (takesForm) SendError(res, 415, "expected an application/x-www-form-urlencoded body");
            else Dispatch(req, {}, res); // 404 or 405
            return;
        }
        std::string body;
        bool tooLarge = false;
        const bool complete = reader([&](const char* data, std::size_t length) {
            if (body.size() + length > def_.maxBodyBytes) {
                tooLarge = true;
                return false;
            }
            body.append(data, length);
            return true;
        });
        if (!complete) {
            tooLarge = tooLarge || res.status == 413; // httplib's own check of Content-Length
            res.set_header("Connection", "close");
            SendError(res, tooLarge ? 413 : 400, tooLarge ? "request body too large" : "incomplete request body");
            return;
        }
        Dispatch(req, body, res);
    };
    const auto withoutBody = [this](const httplib::Request& req, httplib::Response& res) { Dispatch(req, {}, res); };
    http_->Get(".*", withoutBody);
    http_->Post(".*", withBody);
    http_->Put(".*", withBody);
    http_->Patch(".*", withBody);
    http_->Delete(".*", withoutBody);
    http_->Options(".*", withoutBody);
    http_->set_error_handler(httplib::Server::HandlerWithResponse([](const httplib::Request&, httplib::Response& res) {
        // Errors raised inside httplib (oversized body, bad request line) get the JSON shape too.
        if (!res.body.empty()) return httplib::Server::HandlerResponse::Unhandled;
        SendError(res, res.status, ReasonText(res.status));
        return httplib::Server::HandlerResponse::Handled;
    }));
    http_->set_exception_handler([this](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
        log_.Event("error", "unhandled exception in a request handler");
        SendError(res, 500, "internal error");
    });
    http_->set_logger([this](const httplib::Request& req, const httplib::Response& res) { OnResponse(req, res); });

    port_ = def_.port == 0 ? http_->bind_to_any_port(def_.host) : (http_->bind_to_port(def_.host, def_.port) ? def_.port : -1);
    if (port_ <= 0) throw std::runtime_error("cannot listen on " + def_.host + ":" + std::to_string(def_.port));
    if (def_.socialSandbox && !IsLoopbackHost(def_.host)) {
        // Anyone who can reach the sandbox can log in under any name, so its tokens prove little.
        log_.Event("warning", "the social sandbox is reachable from other machines; use it for local testing only");
    }
    log_.Event("listening", std::string(UsesTls() ? "https://" : "http://") + def_.host + ":" + std::to_string(port_) +
                                " store=" + store_.Kind() + (def_.socialSandbox ? " sandbox=on" : " sandbox=off"));
}

void LeaderboardServer::Run() {
    if (!http_) throw std::logic_error("Run() before Bind()");
    http_->listen_after_bind();
}

void LeaderboardServer::Stop() {
    if (http_) http_->stop();
}

void LeaderboardServer::Dispatch(const httplib::Request& req, std::string_view body, httplib::Response& res) {
    const std::string_view path = req.path;
    const std::string endpoint = EndpointName(path, sandbox_.has_value());
    const auto only = [&](std::string_view method) {
        if (MethodAllowed(req.method, method)) return true;
        res.set_header("Allow", method == "GET" ? "GET, HEAD" : std::string(method));
        SendError(res, 405, "method not allowed; use " + std::string(method));
        return false;
    };
    try {
        if (endpoint == "getUserInfo") {
            if (only("POST")) api_.GetUserInfo(req, body, res);
        } else if (endpoint == "insert") {
            if (only("POST")) api_.Insert(req, body, res);
        } else if (endpoint == "leaderboards") {
            if (only("POST")) api_.Leaderboards(req, body, res);
        } else if (endpoint == "healthz") {
            if (only("GET")) Healthz(req, res);
        } else if (endpoint == "metrics") {
            if (only("GET")) ServeMetrics(req, res);
        } else if (endpoint == "graph_login") {
            if (only("POST")) sandbox_->Login(req, body, res);
        } else if (endpoint == "graph_me") {
            if (only("GET")) sandbox_->Me(req, res);
        } else if (endpoint == "graph_picture") {
            if (only("GET")) sandbox_->Picture(req, res, *PictureUserID(path));
        } else if (webRoot_) {
            if (only("GET")) ServeStatic(req, res);
        } else {
            SendError(res, 404, "not found");
        }
    } catch (const StoreError& e) {
        log_.Event("store_error", e.what());
        SendError(res, 503, "storage unavailable; try again");
    } catch (const std::exception& e) {
        log_.Event("error", e.what());
        SendError(res, 500, "internal error");
    }
}

void LeaderboardServer::ServeStatic(const httplib::Request& req, httplib::Response& res) {
    StaticReply reply = webRoot_->Serve(req.path, tAcceptEncoding);
    if (reply.status != 200) {
        SendError(res, reply.status, "not found");
        return;
    }
    res.status = 200;
    res.set_header("Cache-Control", reply.cacheControl);
    if (!reply.contentEncoding.empty()) res.set_header("Content-Encoding", reply.contentEncoding);
    if (reply.varyEncoding) res.set_header("Vary", "Accept-Encoding");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.body = std::move(reply.body);
    res.set_header("Content-Type", reply.contentType);
}

void LeaderboardServer::Healthz(const httplib::Request&, httplib::Response& res) {
    store_.TopPlayers(1); // throws StoreError when the database cannot answer
    SendJson(res, 200, {{"status", "ok"}, {"store", store_.Kind()}, {"version", FLAREWISP_VERSION}});
}

void LeaderboardServer::ServeMetrics(const httplib::Request&, httplib::Response& res) {
    std::int64_t players = -1;
    try {
        players = CachedPlayerCount();
    } catch (const StoreError& e) {
        log_.Event("store_error", e.what());
    }
    res.status = 200;
    res.set_content(metrics_.Render(players), "text/plain; version=0.0.4; charset=utf-8");
}

std::int64_t LeaderboardServer::CachedPlayerCount() {
    // Counting is linear in the number of players, so scrapes share one count for a while.
    std::lock_guard lock(countMutex_);
    const auto now = SteadyClock::now();
    if (playerCount_ < 0 || now - countTakenAt_ > std::chrono::seconds(5)) {
        playerCount_ = store_.PlayerCount();
        countTakenAt_ = now;
    }
    return playerCount_;
}

void LeaderboardServer::OnResponse(const httplib::Request& req, const httplib::Response& res) {
    const auto now = SteadyClock::now();
    const double seconds =
        tRequestStart == SteadyClock::time_point{} ? 0.0 : std::chrono::duration<double>(now - tRequestStart).count();
    tRequestStart = {};
    const std::string endpoint = EndpointName(req.path, sandbox_.has_value());
    metrics_.Record(endpoint, res.status, seconds);
    log_.Write(AccessRecord{req.remote_addr, req.method, req.path, endpoint, res.status, res.body.size(), seconds});
}

} // namespace flarewisp::server
