// flarewisp-bench-paced: kept-alive connections that each send one request on a fixed schedule
// (every --interval-ms, the connections' schedules spread evenly over the interval), over plain
// HTTP or TLS. Each reply's latency is measured from the moment its request was due, not from
// when it was sent: a client or server that falls behind shows in the figures instead of
// quietly sending fewer requests. All connections are open, their handshakes done and one
// request answered before the measured window starts, so the figures are those of players who
// stay connected; the time the connections took to open is printed beside them.
//
//   flarewisp-bench-paced --port PORT [--tls] [--connections 1000] [--interval-ms 10]
//       [--seconds 8] [--warmup-seconds 1] [--threads 4] [--path PATH] [--body BODY]
//
// The requests are form POSTs of BODY (default "count=10"); with an empty BODY they are GETs.
// Prints one line: "requests/s R p50 A p90 B p99 C p99.9 D max E (ms) errors N opened-in S s
// sent-p50 F sent-p99 G late-p99 H (ms)". The sent- figures count from the moment the request
// went out, as wrk does; late is how long after its due time a request went out (the client's own
// delay, when its thread got a core late): beside p99 they tell the client's share of it.
// Only ever connects to 127.0.0.1.

// clang-format off
#include <utility>  // first: Asio 1.74's awaitable.hpp uses std::exchange without including it
// clang-format on
#include <boost/asio/co_spawn.hpp>
#include <boost/asio/connect.hpp>
#include <boost/asio/detached.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>
#include <openssl/err.h>
#include <openssl/ssl.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <type_traits>
#include <vector>

namespace {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using Clock = std::chrono::steady_clock;
using asio::awaitable;
using asio::use_awaitable;
using ErrorCode = boost::system::error_code;

struct Settings {
  int port = 0;
  bool tls = false;
  int connections = 1000;
  int intervalMs = 10;
  double seconds = 8;
  double warmupSeconds = 1;
  int threads = 4;
  std::string path = "/flare_wisp/api/leaderboards.php";
  std::string body = "count=10";
};

std::optional<Settings> Parse(int argc, char** argv) {
  Settings s;
  for (int i = 1; i < argc; ++i) {
    const std::string_view option = argv[i];
    const auto value = [&]() -> const char* { return i + 1 < argc ? argv[++i] : nullptr; };
    const auto number = [&](auto& out) {
      const char* text = value();
      if (!text) return false;
      out = static_cast<std::remove_reference_t<decltype(out)>>(std::strtod(text, nullptr));
      return out > 0;
    };
    bool ok = true;
    if (option == "--tls") {
      s.tls = true;
    } else if (option == "--port") {
      ok = number(s.port);
    } else if (option == "--connections") {
      ok = number(s.connections);
    } else if (option == "--interval-ms") {
      ok = number(s.intervalMs);
    } else if (option == "--seconds") {
      ok = number(s.seconds);
    } else if (option == "--warmup-seconds") {
      ok = number(s.warmupSeconds);
    } else if (option == "--threads") {
      ok = number(s.threads);
    } else if (option == "--path" || option == "--body") {
      const char* text = value();
      ok = text != nullptr;
      if (ok) (option == "--path" ? s.path : s.body) = text;
    } else {
      ok = false;
    }
    if (!ok) return std::nullopt;
  }
  if (s.port <= 0) return std::nullopt;
  return s;
}

/// What the connections share: the schedule's origin, set once all are ready.
struct Run {
  const Settings& settings;
  std::string request;
  std::atomic<int> ready{0};
  std::atomic<int> failed{0};
  std::atomic<Clock::rep> start{0};  ///< The schedule's origin (0 until every connection is ready).
};

/// One thread's results, touched by its own connections only.
struct Tally {
  std::vector<std::uint32_t> latencies;  ///< Microseconds from due to reply, measured window only.
  std::vector<std::uint32_t> fromSent;   ///< Microseconds from sending to reply.
  std::vector<std::uint32_t> late;       ///< Microseconds from due to sending.
  std::size_t errors = 0;
};

/// A kept-alive plain HTTP connection.
class PlainStream {
 public:
  explicit PlainStream(asio::io_context& io) : _socket(io) {}

  tcp::socket& Socket() { return _socket; }

  awaitable<ErrorCode> Open(const tcp::endpoint& to) {
    ErrorCode ec;
    co_await _socket.async_connect(to, asio::redirect_error(use_awaitable, ec));
    co_return ec;
  }

  awaitable<ErrorCode> WriteAll(std::string_view bytes) {
    ErrorCode ec;
    co_await asio::async_write(_socket, asio::buffer(bytes.data(), bytes.size()),
                               asio::redirect_error(use_awaitable, ec));
    co_return ec;
  }

  /// Appends what has arrived to `buffer`, waiting for some.
  awaitable<ErrorCode> ReadSome(std::string& buffer) {
    ErrorCode ec;
    const std::size_t n =
        co_await _socket.async_read_some(asio::buffer(_chunk), asio::redirect_error(use_awaitable, ec));
    buffer.append(_chunk.data(), n);
    co_return ec;
  }

 private:
  tcp::socket _socket;
  std::array<char, 4096> _chunk;
};

/// A kept-alive TLS connection: OpenSSL on the non-blocking socket itself, waiting through the
/// loop, as the service does it. Through Asio's TLS stream (memory buffers between OpenSSL and
/// the socket) the client took as much CPU per request as the service, on cores they share.
class TlsStream {
 public:
  TlsStream(asio::io_context& io, SSL_CTX* context) : _socket(io), _context(context) {}
  ~TlsStream() {
    if (_ssl) SSL_free(_ssl);
  }
  TlsStream(const TlsStream&) = delete;
  TlsStream& operator=(const TlsStream&) = delete;

  tcp::socket& Socket() { return _socket; }

  awaitable<ErrorCode> Open(const tcp::endpoint& to) {
    ErrorCode ec;
    co_await _socket.async_connect(to, asio::redirect_error(use_awaitable, ec));
    if (ec) co_return ec;
    _socket.non_blocking(true, ec);
    _ssl = SSL_new(_context);
    if (!_ssl || SSL_set_fd(_ssl, _socket.native_handle()) != 1) co_return asio::error::no_memory;
    SSL_set_connect_state(_ssl);
    for (;;) {
      ERR_clear_error();
      const int result = SSL_do_handshake(_ssl);
      if (result == 1) co_return ErrorCode{};
      if (const auto failed = co_await WaitFor(SSL_get_error(_ssl, result))) co_return failed;
    }
  }

  awaitable<ErrorCode> WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ERR_clear_error();
      std::size_t sent = 0;
      if (SSL_write_ex(_ssl, bytes.data(), bytes.size(), &sent) == 1) {
        bytes.remove_prefix(sent);
        continue;
      }
      if (const auto failed = co_await WaitFor(SSL_get_error(_ssl, 0))) co_return failed;
    }
    co_return ErrorCode{};
  }

  /// Appends what has arrived to `buffer`, waiting for some. A reply is not there yet right
  /// after its request went out, so the first try waits for the socket before it reads.
  awaitable<ErrorCode> ReadSome(std::string& buffer) {
    if (!SSL_has_pending(_ssl)) {
      if (const auto failed = co_await WaitFor(SSL_ERROR_WANT_READ)) co_return failed;
    }
    for (;;) {
      ERR_clear_error();
      std::size_t got = 0;
      if (SSL_read_ex(_ssl, _chunk.data(), _chunk.size(), &got) == 1) {
        buffer.append(_chunk.data(), got);
        co_return ErrorCode{};
      }
      if (const auto failed = co_await WaitFor(SSL_get_error(_ssl, 0))) co_return failed;
    }
  }

 private:
  /// Waits for what an unfinished TLS call asked for, or turns its error into an error code.
  awaitable<ErrorCode> WaitFor(int error) {
    ErrorCode ec;
    if (error == SSL_ERROR_WANT_READ)
      co_await _socket.async_wait(tcp::socket::wait_read, asio::redirect_error(use_awaitable, ec));
    else if (error == SSL_ERROR_WANT_WRITE)
      co_await _socket.async_wait(tcp::socket::wait_write, asio::redirect_error(use_awaitable, ec));
    else if (error == SSL_ERROR_ZERO_RETURN)
      ec = asio::error::eof;
    else
      ec = asio::error::connection_reset;
    co_return ec;
  }

  tcp::socket _socket;
  SSL_CTX* _context;
  SSL* _ssl = nullptr;
  std::array<char, 4096> _chunk;
};

/// The value of a reply head's Content-Length field (0 without one), read in place.
std::size_t ContentLength(std::string_view head) {
  constexpr std::string_view kName = "\r\ncontent-length:";
  for (std::size_t at = head.find("\r\n"); at != std::string_view::npos; at = head.find("\r\n", at + 2)) {
    if (head.size() - at < kName.size() || strncasecmp(head.data() + at, kName.data(), kName.size()) != 0) continue;
    std::size_t from = at + kName.size();
    while (from < head.size() && head[from] == ' ') ++from;
    std::size_t length = 0;
    std::from_chars(head.data() + from, head.data() + head.size(), length);
    return length;
  }
  return 0;
}

/// Reads one reply to the end of its body (Content-Length); true when its status is 200.
template <class Stream>
awaitable<bool> ReadReply(Stream& stream, std::string& buffer, ErrorCode& ec) {
  buffer.clear();
  std::size_t headEnd = std::string::npos;
  std::size_t total = 0;
  for (;;) {
    if (headEnd == std::string::npos) {
      headEnd = buffer.find("\r\n\r\n");
      if (headEnd != std::string::npos)
        total = headEnd + 4 + ContentLength(std::string_view(buffer).substr(0, headEnd));
    }
    if (headEnd != std::string::npos && buffer.size() >= total) break;
    ec = co_await stream.ReadSome(buffer);
    if (ec) co_return false;
  }
  co_return buffer.compare(0, 12, "HTTP/1.1 200") == 0;
}

template <class Stream>
awaitable<void> Player(Run& run, Tally& tally, std::unique_ptr<Stream> connection, int index) {
  const Settings& s = run.settings;
  Stream& stream = *connection;
  auto& socket = stream.Socket();
  ErrorCode ec =
      co_await stream.Open(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(s.port)));
  if (!ec) socket.set_option(tcp::no_delay(true), ec);
  std::string reply;
  // One request answered before the window: the connection is in use, as a player's would be.
  if (!ec) ec = co_await stream.WriteAll(run.request);
  if (ec || !co_await ReadReply(stream, reply, ec)) {
    run.failed.fetch_add(1);
    run.ready.fetch_add(1);
    co_return;
  }
  run.ready.fetch_add(1);

  asio::steady_timer timer(socket.get_executor());
  Clock::rep origin = 0;
  while ((origin = run.start.load()) == 0) {
    timer.expires_after(std::chrono::milliseconds(5));
    co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
  }
  const auto interval = std::chrono::milliseconds(s.intervalMs);
  const Clock::time_point start{Clock::duration(origin)};
  const auto measureFrom =
      start + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.warmupSeconds));
  const auto end = measureFrom + std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(s.seconds));
  Clock::time_point due = start + interval * index / s.connections;
  for (; due < end; due += interval) {
    if (Clock::now() < due) {
      timer.expires_at(due);
      co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    const auto sent = Clock::now();
    ec = co_await stream.WriteAll(run.request);
    const bool ok = !ec && co_await ReadReply(stream, reply, ec);
    if (due < measureFrom) {
      if (!ok) co_return;
      continue;
    }
    if (!ok) {
      ++tally.errors;
      co_return;
    }
    const auto now = Clock::now();
    const auto micros = [](Clock::duration d) {
      const auto us = std::chrono::duration_cast<std::chrono::microseconds>(d).count();
      return static_cast<std::uint32_t>(std::clamp<long long>(us, 0, UINT32_MAX));
    };
    tally.latencies.push_back(micros(now - due));
    tally.fromSent.push_back(micros(now - sent));
    tally.late.push_back(micros(sent - due));
  }
}

}  // namespace

int main(int argc, char** argv) {
  const auto parsed = Parse(argc, argv);
  if (!parsed) {
    std::fprintf(stderr,
                 "usage: flarewisp-bench-paced --port PORT [--tls] [--connections N] [--interval-ms MS] "
                 "[--seconds S] [--warmup-seconds S] [--threads N] [--path PATH] [--body BODY]\n");
    return 2;
  }
  const Settings& s = *parsed;
  Run run{s, {}, {}, {}, {}};
  // An empty body asks with GET (a static file, say), any other with a form POST.
  const std::string host = "Host: 127.0.0.1:" + std::to_string(s.port) + "\r\n";
  run.request = s.body.empty() ? "GET " + s.path + " HTTP/1.1\r\n" + host + "\r\n"
                               : "POST " + s.path + " HTTP/1.1\r\n" + host +
                                     "Content-Type: application/x-www-form-urlencoded\r\nContent-Length: " +
                                     std::to_string(s.body.size()) + "\r\n\r\n" + s.body;

  std::vector<std::unique_ptr<asio::io_context>> contexts;
  // One TLS context per thread: no shared locks. Loopback and our own server: not verified.
  std::vector<std::unique_ptr<SSL_CTX, decltype(&SSL_CTX_free)>> tlsContexts;
  std::vector<Tally> tallies(static_cast<std::size_t>(s.threads));
  for (int t = 0; t < s.threads; ++t) {
    contexts.push_back(std::make_unique<asio::io_context>(1));
    tlsContexts.emplace_back(SSL_CTX_new(TLS_client_method()), SSL_CTX_free);
    if (!tlsContexts.back()) {
      std::fprintf(stderr, "cannot create a TLS context\n");
      return 2;
    }
    SSL_CTX_set_verify(tlsContexts.back().get(), SSL_VERIFY_NONE, nullptr);
    // Read whatever has arrived in one call, not a record's header and then its body.
    SSL_CTX_set_read_ahead(tlsContexts.back().get(), 1);
  }
  const auto opening = Clock::now();
  for (int i = 0; i < s.connections; ++i) {
    const auto t = static_cast<std::size_t>(i % s.threads);
    auto& io = *contexts[t];
    if (s.tls) {
      asio::co_spawn(io, Player(run, tallies[t], std::make_unique<TlsStream>(io, tlsContexts[t].get()), i),
                     asio::detached);
    } else {
      asio::co_spawn(io, Player(run, tallies[t], std::make_unique<PlainStream>(io), i), asio::detached);
    }
  }
  std::vector<std::thread> threads;
  for (auto& io : contexts) threads.emplace_back([&io] { io->run(); });
  // Bounded: connections that cannot open within a minute count as failed.
  while (run.ready.load() < s.connections && Clock::now() - opening < std::chrono::minutes(1))
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  const double openedIn = std::chrono::duration<double>(Clock::now() - opening).count();
  run.start.store((Clock::now() + std::chrono::milliseconds(50)).time_since_epoch().count());
  const auto measured = std::chrono::duration<double>(s.seconds).count();
  for (auto& thread : threads) thread.join();

  std::vector<std::uint32_t> all, fromSent, late;
  std::size_t errors =
      static_cast<std::size_t>(run.failed.load()) + static_cast<std::size_t>(s.connections - run.ready.load());
  for (auto& tally : tallies) {
    all.insert(all.end(), tally.latencies.begin(), tally.latencies.end());
    fromSent.insert(fromSent.end(), tally.fromSent.begin(), tally.fromSent.end());
    late.insert(late.end(), tally.late.begin(), tally.late.end());
    errors += tally.errors;
  }
  for (auto* each : {&all, &fromSent, &late}) std::sort(each->begin(), each->end());
  const auto at = [](const std::vector<std::uint32_t>& sorted, double q) {
    if (sorted.empty()) return 0.0;
    const auto i = std::min(sorted.size() - 1, static_cast<std::size_t>(q * static_cast<double>(sorted.size())));
    return sorted[i] / 1000.0;
  };
  std::printf(
      "requests/s %.0f p50 %.3f p90 %.3f p99 %.3f p99.9 %.3f max %.3f (ms) errors %zu opened-in %.2f s "
      "sent-p50 %.3f sent-p99 %.3f late-p99 %.3f (ms)\n",
      static_cast<double>(all.size()) / measured, at(all, 0.5), at(all, 0.9), at(all, 0.99), at(all, 0.999),
      all.empty() ? 0.0 : all.back() / 1000.0, errors, openedIn, at(fromSent, 0.5), at(fromSent, 0.99), at(late, 0.99));
  return errors == 0 ? 0 : 1;
}
