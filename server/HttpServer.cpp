#include "server/HttpServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <boost/beast/core/flat_buffer.hpp>
#include <boost/beast/core/string.hpp>
#include <boost/beast/core/tcp_stream.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/read.hpp>
#include <boost/beast/http/string_body.hpp>
#include <boost/beast/ssl/ssl_stream.hpp>
#include <openssl/ssl.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/ListenAddress.h"
#include "server/StorePool.h"

namespace flarewisp::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
namespace ssl = asio::ssl;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using SteadyClock = std::chrono::steady_clock;

namespace {

int Cores() { return std::max(1, static_cast<int>(std::thread::hardware_concurrency())); }

std::shared_ptr<ssl::context> LoadTls(const std::string& cert, const std::string& key) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_server);
  SSL_CTX* native = context->native_handle();
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  if (SSL_CTX_use_certificate_chain_file(native, cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(native, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(native) != 1) {
    throw std::runtime_error("cannot load the TLS certificate or key");
  }
  return context;
}

/// The error reply the core itself sends (the application's JSON shape).
void CoreError(HttpReply& reply, int status, const std::string& text) {
  reply = HttpReply{};
  reply.status = status;
  reply.SetContent("{\"data\":null,\"message\":\"\",\"error\":\"" + text + "\"}", "application/json; charset=utf-8");
  reply.close = true;
}

/// Status line, headers and body of `reply` as sent.
std::string Serialize(const HttpReply& reply, bool head, bool keepAlive) {
  const auto reason = http::obsolete_reason(http::int_to_status(static_cast<unsigned>(reply.status)));
  std::string out;
  out.reserve(160 + reply.body.size() + reply.contentType.size());
  out += "HTTP/1.1 ";
  out += std::to_string(reply.status);
  out += ' ';
  out.append(reason.data(), reason.size());
  out += "\r\n";
  if (!reply.contentType.empty()) {
    out += "Content-Type: ";
    out += reply.contentType;
    out += "\r\n";
  }
  out += "Content-Length: ";
  out += std::to_string(reply.body.size());
  out += "\r\n";
  for (const auto& [name, value] : reply.headers) {
    out += name;
    out += ": ";
    out += value;
    out += "\r\n";
  }
  if (!keepAlive) out += "Connection: close\r\n";
  out += "\r\n";
  if (!head) out += reply.body;
  return out;
}

void FillHead(const http::request<http::string_body>& message, HttpRequest& request) {
  request.method = std::string(message.method_string());
  const std::string_view target(message.target().data(), message.target().size());
  const std::size_t question = target.find('?');
  request.path = std::string(target.substr(0, question));
  request.query = question == std::string_view::npos ? std::string() : std::string(target.substr(question + 1));
  // Only the headers the service reads are copied: this runs for every request.
  static constexpr std::pair<http::field, std::string_view> kKept[] = {
      {http::field::content_type, "content-type"},
      {http::field::authorization, "authorization"},
      {http::field::accept_encoding, "accept-encoding"},
  };
  for (const auto& [field, name] : kKept) {
    const auto found = message.find(field);
    if (found != message.end()) {
      request.headers.emplace_back(std::string(name), std::string(found->value().data(), found->value().size()));
    }
  }
}

/// Method and path from the start of a head that never completed, for the log line of its drop.
void FillPartialHead(std::string_view raw, HttpRequest& request) {
  const std::size_t methodEnd = raw.find(' ');
  if (methodEnd == std::string_view::npos || methodEnd == 0 || methodEnd > 16) return;
  const std::string_view method = raw.substr(0, methodEnd);
  if (!std::all_of(method.begin(), method.end(), [](char c) { return c >= 'A' && c <= 'Z'; })) return;
  std::string_view target = raw.substr(methodEnd + 1);
  target = target.substr(0, std::min({target.find(' '), target.find('\r'), target.find('?'), std::size_t{256}}));
  if (target.empty() || target.front() != '/') return;
  request.method = std::string(method);
  request.path = std::string(target);
}

/// True when the head gives its body length twice or in two ways: a request that front ends
/// and this server might split differently (request smuggling).
bool AmbiguousLength(const http::request<http::string_body>& message) {
  const std::size_t lengths = message.count(http::field::content_length);
  if (lengths == 1) {
    const auto value = message[http::field::content_length];
    if (value.empty() || !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
      return true;
  }
  return lengths > 1 || (lengths == 1 && message.count(http::field::transfer_encoding) != 0) ||
         message.count(http::field::transfer_encoding) > 1;
}

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

}  // namespace

struct HttpServer::Impl {
  Impl(const HttpServerDef& def, HttpService& service)
      : def(def),
        service(service),
        pool(def.storeThreads > 0 ? def.storeThreads : std::max(8, 2 * Cores()), def.maxQueuedStoreJobs) {
    const int count = def.loops > 0 ? def.loops : Cores();
    for (int i = 0; i < count; ++i) {
      loops.push_back(std::make_unique<asio::io_context>(1));
      guards.emplace_back(loops.back()->get_executor());
    }
  }

  std::shared_ptr<ssl::context> CurrentTls() {
    std::lock_guard lock(tlsMutex);
    return tls;
  }

  /// Runs `job` on the store pool and resumes on the loop; false when the pool is full.
  awaitable<bool> OffLoop(std::function<void()> job) {
    co_return co_await asio::async_initiate<decltype(use_awaitable), void(bool)>(
        [this, &job](auto handler) {
          auto shared = std::make_shared<decltype(handler)>(std::move(handler));
          const auto resume = [shared](bool ran) {
            auto executor = asio::get_associated_executor(*shared);
            asio::post(executor, [shared, ran] { (std::move(*shared))(ran); });
          };
          if (!pool.TryRun([job = std::move(job), resume] {
                job();
                resume(true);
              })) {
            resume(false);
          }
        },
        use_awaitable);
  }

  /// Sends `reply` on a connection that is about to close.
  template <class Stream>
  awaitable<void> SendAndClose(Stream& stream, beast::tcp_stream& layer, HttpRequest& request, HttpReply& reply) {
    beast::error_code ec;
    const std::string out = Serialize(reply, request.method == "HEAD", false);
    layer.expires_after(def.writeTimeout);
    co_await asio::async_write(stream, asio::buffer(out), asio::redirect_error(use_awaitable, ec));
    service.Finished(request, reply.status, reply.body.size(), SecondsSince(request.arrived));
  }

  /// Ends a connection the client may still be sending on: stop sending, then read and drop
  /// what is in flight for a moment, so the kernel does not answer the unread bytes with a
  /// reset that could destroy the reply before the client reads it.
  template <class Stream>
  awaitable<void> LingeringClose(Stream& stream, beast::tcp_stream& layer) {
    beast::error_code ec;
    layer.socket().shutdown(tcp::socket::shutdown_send, ec);
    layer.expires_after(std::chrono::seconds(2));
    std::array<char, 16384> sink{};
    std::size_t dropped = 0;
    while (!ec && dropped < 1024 * 1024) {
      dropped += co_await layer.async_read_some(asio::buffer(sink), asio::redirect_error(use_awaitable, ec));
    }
    (void)stream;
  }

  template <class Stream>
  awaitable<void> Serve(Stream& stream, beast::tcp_stream& layer, const std::string& remote) {
    beast::flat_buffer buffer;
    std::size_t served = 0;
    for (;;) {
      beast::error_code ec;
      if (buffer.size() == 0) {
        // Waiting for the next request is the keep-alive idle time, not part of any request.
        layer.expires_after(served == 0 ? def.readTimeout : def.keepAliveTimeout);
        const std::size_t n =
            co_await stream.async_read_some(buffer.prepare(2048), asio::redirect_error(use_awaitable, ec));
        if (ec) co_return;
        buffer.commit(n);
      }
      HttpRequest request;
      request.remoteAddress = remote;
      request.arrived = SteadyClock::now();
      busy.fetch_add(1);
      struct Done {
        std::atomic<int>& busy;
        bool held = true;
        void Release() {
          if (held) busy.fetch_sub(1);
          held = false;
        }
        ~Done() { Release(); }
      } done{busy};
      // One deadline for the whole request, head and body, however the bytes trickle in.
      layer.expires_after(def.readTimeout);
      http::request_parser<http::string_body> parser;
      parser.header_limit(static_cast<std::uint32_t>(def.maxHeaderBytes));
      parser.body_limit(def.maxBodyBytes);
      co_await http::async_read_header(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
      if (parser.is_header_done()) {
        FillHead(parser.get(), request);
      } else if (!parser.get().target().empty()) {
        // The start line was parsed, the fields never finished.
        const auto target = parser.get().target();
        request.method = std::string(parser.get().method_string());
        request.path = std::string(target.substr(0, std::min<std::size_t>(target.find('?'), 256)));
      } else {
        FillPartialHead(std::string_view(static_cast<const char*>(buffer.data().data()), buffer.size()), request);
      }
      HttpReply reply;
      if (!ec && AmbiguousLength(parser.get())) {
        CoreError(reply, 400, "ambiguous message length");
        co_await SendAndClose(stream, layer, request, reply);
        done.Release();
        co_await LingeringClose(stream, layer);
        co_return;
      }
      if (!ec) {
        if (service.RefuseHead(request, reply) != 0) {
          reply.close = true;
          co_await SendAndClose(stream, layer, request, reply);
          done.Release();
          co_await LingeringClose(stream, layer);
          co_return;
        }
        if (!parser.is_done()) {
          const auto expect = parser.get()[http::field::expect];
          if (beast::iequals(expect, "100-continue")) {
            static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
            co_await asio::async_write(stream, asio::buffer(kContinue.data(), kContinue.size()),
                                       asio::redirect_error(use_awaitable, ec));
          }
          if (!ec) co_await http::async_read(stream, buffer, parser, asio::redirect_error(use_awaitable, ec));
        }
      }
      if (ec) {
        if (ec == beast::error::timeout) {
          // Nothing is sent to a client too slow to finish its request; the drop is logged.
          service.Finished(request, 408, 0, SecondsSince(request.arrived));
          co_return;
        }
        if (ec == http::error::end_of_stream || ec == asio::error::eof || ec == asio::error::connection_reset ||
            ec == asio::ssl::error::stream_truncated) {
          co_return;  // the client went away mid-request
        }
        if (ec == http::error::body_limit)
          CoreError(reply, 413, "request body too large");
        else if (ec == http::error::header_limit)
          CoreError(reply, 431, "request header too large");
        else
          CoreError(reply, 400, "malformed request");
        co_await SendAndClose(stream, layer, request, reply);
        done.Release();
        co_await LingeringClose(stream, layer);
        co_return;
      }
      request.body = std::move(parser.get().body());
      layer.expires_never();

      if (!service.HandleOnLoop(request, reply)) {
        if (!co_await OffLoop([this, &request, &reply] { service.HandleOffLoop(request, reply); })) {
          CoreError(reply, 503, "server busy; try again");
          reply.close = false;
          reply.SetHeader("Retry-After", "1");
        }
      }
      ++served;
      const bool keepAlive = parser.get().keep_alive() && !reply.close && served < def.keepAliveMaxRequests &&
                             !stopping.load(std::memory_order_relaxed);
      const std::string out = Serialize(reply, request.method == "HEAD", keepAlive);
      layer.expires_after(def.writeTimeout);
      co_await asio::async_write(stream, asio::buffer(out), asio::redirect_error(use_awaitable, ec));
      service.Finished(request, ec == beast::error::timeout ? 408 : reply.status, reply.body.size(),
                       SecondsSince(request.arrived));
      if (ec) co_return;
      if (!keepAlive) {
        // Pipelined requests may already be on their way (the keep-alive cap, a refusal): drain
        // them rather than answer them with a reset that could cost the client this reply.
        done.Release();
        co_await LingeringClose(stream, layer);
        co_return;
      }
    }
  }

  awaitable<void> Session(tcp::socket socket) {
    open.fetch_add(1, std::memory_order_relaxed);
    struct Closed {
      std::atomic<std::size_t>& open;
      ~Closed() { open.fetch_sub(1, std::memory_order_relaxed); }
    } closed{open};
    beast::error_code ec;
    const std::string remote = socket.remote_endpoint(ec).address().to_string();
    socket.set_option(tcp::no_delay(true), ec);
    beast::tcp_stream plain(std::move(socket));
    if (const auto context = CurrentTls()) {
      beast::ssl_stream<beast::tcp_stream> stream(std::move(plain), *context);
      stream.next_layer().expires_after(def.readTimeout);
      co_await stream.async_handshake(ssl::stream_base::server, asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      co_await Serve(stream, stream.next_layer(), remote);
    } else {
      co_await Serve(plain, plain, remote);
    }
  }

  /// Stops taking connections, lets the requests under way finish (their replies, log lines and
  /// metrics; at most two seconds), then stops every loop.
  awaitable<void> DrainThenStop() {
    beast::error_code ec;
    if (acceptor) acceptor->close(ec);
    asio::steady_timer pause(*loops.front());
    for (int i = 0; i < 1000 && busy.load() > 0; ++i) {
      pause.expires_after(std::chrono::milliseconds(2));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    for (auto& guard : guards) guard.reset();
    for (auto& loop : loops) loop->stop();
  }

  awaitable<void> Accept() {
    for (std::size_t next = 0;; ++next) {
      auto& loop = *loops[next % loops.size()];
      tcp::socket socket(loop);
      beast::error_code ec;
      co_await acceptor->async_accept(socket, asio::redirect_error(use_awaitable, ec));
      if (stopping.load() || ec == asio::error::operation_aborted) co_return;
      if (ec) {
        // Out of descriptors or a similar pressure: back off a little instead of spinning.
        asio::steady_timer pause(acceptor->get_executor(), std::chrono::milliseconds(20));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      asio::co_spawn(loop, Session(std::move(socket)), asio::detached);
    }
  }

  const HttpServerDef& def;
  HttpService& service;
  // Coroutine frames still pending when the loops go away refer to these two.
  std::atomic<std::size_t> open{0};
  std::atomic<bool> stopping{false};
  std::atomic<int> busy{0};  ///< Requests between their first byte and their log line.
  // The loops outlive the pool: a job finishing on the pool posts back to its loop.
  std::vector<std::unique_ptr<asio::io_context>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  StorePool pool;
  std::optional<tcp::acceptor> acceptor;
  std::mutex tlsMutex;
  std::shared_ptr<ssl::context> tls;
  std::vector<std::thread> threads;
  int port = 0;
};

HttpServer::HttpServer(HttpServerDef def, HttpService& service)
    : _def(std::move(def)), _impl(std::make_unique<Impl>(_def, service)) {}

HttpServer::~HttpServer() {
  Stop();
  _impl->pool.Join();
}

void HttpServer::Bind() {
  if (UsesTls()) {
    if (_def.tlsKeyPath.empty()) throw std::runtime_error("--tls-cert needs --tls-key");
    _impl->tls = LoadTls(_def.tlsCertPath, _def.tlsKeyPath);
  } else {
    if (!_def.tlsKeyPath.empty()) throw std::runtime_error("--tls-key needs --tls-cert");
    if (!IsLoopbackHost(_def.host)) {
      throw std::runtime_error("plain HTTP is only allowed on a loopback address; give --tls-cert and --tls-key");
    }
  }
  auto& loop = *_impl->loops.front();
  try {
    tcp::resolver resolver(loop);
    const auto endpoints =
        resolver.resolve(_def.host, std::to_string(_def.port), tcp::resolver::passive | tcp::resolver::numeric_service);
    const tcp::endpoint endpoint = endpoints.begin()->endpoint();
    tcp::acceptor acceptor(loop);
    acceptor.open(endpoint.protocol());
    acceptor.set_option(asio::socket_base::reuse_address(true));
    acceptor.bind(endpoint);
    acceptor.listen(asio::socket_base::max_listen_connections);
    _impl->port = acceptor.local_endpoint().port();
    _impl->acceptor.emplace(std::move(acceptor));
  } catch (const boost::system::system_error& e) {
    throw std::runtime_error("cannot listen on " + _def.host + ":" + std::to_string(_def.port) + ": " + e.what());
  }
}

void HttpServer::Run() {
  if (!_impl->acceptor) throw std::logic_error("Run() before Bind()");
  asio::co_spawn(*_impl->loops.front(), _impl->Accept(), asio::detached);
  for (std::size_t i = 1; i < _impl->loops.size(); ++i) {
    _impl->threads.emplace_back([loop = _impl->loops[i].get()] { loop->run(); });
  }
  _impl->loops.front()->run();
  for (auto& thread : _impl->threads) thread.join();
  _impl->threads.clear();
}

void HttpServer::Stop() {
  if (_impl->stopping.exchange(true)) return;
  asio::co_spawn(*_impl->loops.front(), _impl->DrainThenStop(), asio::detached);
}

void HttpServer::ReloadTls() {
  if (!UsesTls()) return;
  auto fresh = LoadTls(_def.tlsCertPath, _def.tlsKeyPath);
  std::lock_guard lock(_impl->tlsMutex);
  _impl->tls = std::move(fresh);
}

int HttpServer::Port() const { return _impl->port; }

std::size_t HttpServer::OpenConnections() const { return _impl->open.load(); }

int HttpServer::Loops() const { return static_cast<int>(_impl->loops.size()); }

int HttpServer::StoreThreads() const { return _impl->pool.Threads(); }

}  // namespace flarewisp::server
