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
// Prints one line: "requests/s R p50 A p90 B p99 C p99.9 D max E (ms) errors N opened-in S s".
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
#include <boost/asio/ssl.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/asio/write.hpp>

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
  std::vector<std::uint32_t> latencies;  ///< Microseconds, measured window only.
  std::size_t errors = 0;
};

/// Reads one reply to the end of its body (Content-Length); true when its status is 200.
template <class Stream>
awaitable<bool> ReadReply(Stream& stream, std::string& buffer, ErrorCode& ec) {
  buffer.clear();
  std::array<char, 8192> chunk;
  std::size_t headEnd = std::string::npos;
  std::size_t total = 0;
  for (;;) {
    if (headEnd == std::string::npos) {
      headEnd = buffer.find("\r\n\r\n");
      if (headEnd != std::string::npos) {
        std::size_t length = 0;
        std::string head = buffer.substr(0, headEnd);
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return std::tolower(c); });
        const auto at = head.find("\r\ncontent-length:");
        if (at != std::string::npos) {
          std::size_t from = at + 17;
          while (from < head.size() && head[from] == ' ') ++from;
          std::from_chars(head.data() + from, head.data() + head.size(), length);
        }
        total = headEnd + 4 + length;
      }
    }
    if (headEnd != std::string::npos && buffer.size() >= total) break;
    const std::size_t n = co_await stream.async_read_some(asio::buffer(chunk), asio::redirect_error(use_awaitable, ec));
    if (ec) co_return false;
    buffer.append(chunk.data(), n);
  }
  co_return buffer.compare(0, 12, "HTTP/1.1 200") == 0;
}

template <class Stream>
awaitable<void> Player(Run& run, Tally& tally, Stream stream, int index) {
  const Settings& s = run.settings;
  ErrorCode ec;
  auto& socket = stream.lowest_layer();
  co_await socket.async_connect(tcp::endpoint(asio::ip::address_v4::loopback(), static_cast<unsigned short>(s.port)),
                                asio::redirect_error(use_awaitable, ec));
  if constexpr (!std::is_same_v<Stream, tcp::socket>) {
    if (!ec) co_await stream.async_handshake(asio::ssl::stream_base::client, asio::redirect_error(use_awaitable, ec));
  }
  if (!ec) socket.set_option(tcp::no_delay(true), ec);
  std::string reply;
  // One request answered before the window: the connection is in use, as a player's would be.
  if (!ec) co_await asio::async_write(stream, asio::buffer(run.request), asio::redirect_error(use_awaitable, ec));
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
    co_await asio::async_write(stream, asio::buffer(run.request), asio::redirect_error(use_awaitable, ec));
    const bool ok = !ec && co_await ReadReply(stream, reply, ec);
    if (due < measureFrom) {
      if (!ok) co_return;
      continue;
    }
    if (!ok) {
      ++tally.errors;
      co_return;
    }
    const auto waited = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - due).count();
    tally.latencies.push_back(static_cast<std::uint32_t>(std::min<long long>(waited, UINT32_MAX)));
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
  run.request =
      "POST " + s.path + " HTTP/1.1\r\nHost: 127.0.0.1:" + std::to_string(s.port) +
      "\r\nContent-Type: application/x-www-form-urlencoded\r\nContent-Length: " + std::to_string(s.body.size()) +
      "\r\n\r\n" + s.body;

  std::vector<std::unique_ptr<asio::io_context>> contexts;
  std::vector<std::unique_ptr<asio::ssl::context>> tlsContexts;  // one per thread: no shared locks
  std::vector<Tally> tallies(static_cast<std::size_t>(s.threads));
  for (int t = 0; t < s.threads; ++t) {
    contexts.push_back(std::make_unique<asio::io_context>(1));
    tlsContexts.push_back(std::make_unique<asio::ssl::context>(asio::ssl::context::tls_client));
    tlsContexts.back()->set_verify_mode(asio::ssl::verify_none);  // loopback, our own server
  }
  const auto opening = Clock::now();
  for (int i = 0; i < s.connections; ++i) {
    const auto t = static_cast<std::size_t>(i % s.threads);
    auto& io = *contexts[t];
    if (s.tls) {
      asio::co_spawn(io, Player(run, tallies[t], asio::ssl::stream<tcp::socket>(io, *tlsContexts[t]), i),
                     asio::detached);
    } else {
      asio::co_spawn(io, Player(run, tallies[t], tcp::socket(io), i), asio::detached);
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

  std::vector<std::uint32_t> all;
  std::size_t errors =
      static_cast<std::size_t>(run.failed.load()) + static_cast<std::size_t>(s.connections - run.ready.load());
  for (auto& tally : tallies) {
    all.insert(all.end(), tally.latencies.begin(), tally.latencies.end());
    errors += tally.errors;
  }
  std::sort(all.begin(), all.end());
  const auto at = [&](double q) {
    if (all.empty()) return 0.0;
    const auto i = std::min(all.size() - 1, static_cast<std::size_t>(q * static_cast<double>(all.size())));
    return all[i] / 1000.0;
  };
  std::printf("requests/s %.0f p50 %.3f p90 %.3f p99 %.3f p99.9 %.3f max %.3f (ms) errors %zu opened-in %.2f s\n",
              static_cast<double>(all.size()) / measured, at(0.5), at(0.9), at(0.99), at(0.999),
              all.empty() ? 0.0 : all.back() / 1000.0, errors, openedIn);
  return errors == 0 ? 0 : 1;
}
