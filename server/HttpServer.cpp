#include "server/HttpServer.h"

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/redirect_error.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <boost/beast/core/error.hpp>
#include <boost/beast/http/error.hpp>
#include <boost/beast/http/status.hpp>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/rand.h>
#include <openssl/ssl.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <csignal>
#include <cstring>
#include <mutex>
#include <optional>
#include <span>
#include <stdexcept>
#include <thread>
#include <vector>

#include "server/ListenAddress.h"
#include "server/RequestReader.h"
#include "server/StorePool.h"

namespace flarewisp::server {

namespace asio = boost::asio;
namespace beast = boost::beast;
namespace http = beast::http;
using tcp = asio::ip::tcp;
using asio::awaitable;
using asio::use_awaitable;
using SteadyClock = std::chrono::steady_clock;
using ErrorCode = boost::system::error_code;

namespace {

/// The cores this process may run on: its CPU affinity (taskset, a container's cpuset), which
/// can be fewer than the machine has. More loops than cores only make them take turns.
int Cores() {
  cpu_set_t cores;
  CPU_ZERO(&cores);
  if (sched_getaffinity(0, sizeof cores, &cores) == 0 && CPU_COUNT(&cores) > 0) return CPU_COUNT(&cores);
  return std::max(1, static_cast<int>(std::thread::hardware_concurrency()));
}

/// The first read of a request goes into a block this big; a larger head grows it.
constexpr std::size_t kFirstBlock = 2048;
/// Blocks a loop keeps for its next requests: enough for the requests one loop reads at once.
constexpr std::size_t kSpareBlocks = 16;
/// Room for chunk lines and pipelined bytes beside the head and body limits.
constexpr std::size_t kBufferSlack = 1024;
/// How often each loop checks its connections' deadlines.
constexpr std::chrono::milliseconds kSweepPeriod{100};

/// The keys that seal and open resumption tickets (name, HMAC and AES keys), shared by the
/// loops' contexts so that a ticket one loop issued is taken by any other.
using TicketKeys = std::array<unsigned char, 80>;

TicketKeys FreshTicketKeys() {
  TicketKeys keys;
  if (RAND_bytes(keys.data(), static_cast<int>(keys.size())) != 1)
    throw std::runtime_error("no randomness for TLS tickets");
  return keys;
}

std::shared_ptr<SSL_CTX> LoadTls(const std::string& cert, const std::string& key, OSSL_LIB_CTX* library,
                                 TicketKeys& tickets) {
  std::shared_ptr<SSL_CTX> context(SSL_CTX_new_ex(library, nullptr, TLS_server_method()), SSL_CTX_free);
  SSL_CTX* native = context.get();
  if (!native) throw std::runtime_error("cannot create a TLS context");
  SSL_CTX_set_min_proto_version(native, TLS1_2_VERSION);
  SSL_CTX_set_options(native, SSL_OP_NO_COMPRESSION | SSL_OP_NO_RENEGOTIATION | SSL_OP_CIPHER_SERVER_PREFERENCE);
  // An idle connection keeps no record buffers; writes may be partial and resumed.
  SSL_CTX_set_mode(native,
                   SSL_MODE_RELEASE_BUFFERS | SSL_MODE_ENABLE_PARTIAL_WRITE | SSL_MODE_ACCEPT_MOVING_WRITE_BUFFER);
  // Read whatever has arrived in one call, not a record's header and then its body.
  SSL_CTX_set_read_ahead(native, 1);
  // One resumption ticket per connection (a client reconnects with one), not OpenSSL's two.
  SSL_CTX_set_num_tickets(native, 1);
  // Resumption through tickets needs no server-side store; keep none (it is one lock for all loops).
  SSL_CTX_set_session_cache_mode(native, SSL_SESS_CACHE_SERVER | SSL_SESS_CACHE_NO_INTERNAL);
  if (SSL_CTX_set_tlsext_ticket_keys(native, tickets.data(), static_cast<long>(tickets.size())) != 1)
    throw std::runtime_error("cannot set the TLS ticket keys");
  if (SSL_CTX_use_certificate_chain_file(native, cert.c_str()) != 1 ||
      SSL_CTX_use_PrivateKey_file(native, key.c_str(), SSL_FILETYPE_PEM) != 1 ||
      SSL_CTX_check_private_key(native) != 1) {
    ERR_clear_error();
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

/// Status line, headers and body of `reply` as sent. An HTTP/1.0 client is told when the
/// connection stays open, since for it closing is the default.
std::string Serialize(const HttpReply& reply, bool head, bool keepAlive, bool http10) {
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
  if (!keepAlive)
    out += "Connection: close\r\n";
  else if (http10)
    out += "Connection: keep-alive\r\n";
  out += "\r\n";
  if (!head) out += reply.body;
  return out;
}

double SecondsSince(SteadyClock::time_point start) {
  return std::chrono::duration<double>(SteadyClock::now() - start).count();
}

/// First-read blocks a loop's connections gave back, for its next reads: a busy connection
/// takes and returns one per request, an idle one holds none.
class SpareBlocks {
 public:
  ~SpareBlocks() {
    for (char* block : _blocks) delete[] block;
  }
  char* Take() {
    if (_blocks.empty()) return new char[kFirstBlock];
    char* block = _blocks.back();
    _blocks.pop_back();
    return block;
  }
  void Give(char* block) {
    if (_blocks.size() < kSpareBlocks)
      _blocks.push_back(block);
    else
      delete[] block;
  }

 private:
  std::vector<char*> _blocks;
};

thread_local SpareBlocks tSpareBlocks;

/// The bytes a connection has read and not yet parsed: one contiguous block, never more than
/// `limit`, and no memory at all while nothing is buffered.
class InputBuffer {
 public:
  explicit InputBuffer(std::size_t limit) : _limit(std::max(limit, kFirstBlock)) {}
  ~InputBuffer() {
    _begin = _end = 0;  // whatever is left unread goes with the connection
    Release();
  }
  InputBuffer(const InputBuffer&) = delete;
  InputBuffer& operator=(const InputBuffer&) = delete;

  std::string_view Data() const { return {_data + _begin, _end - _begin}; }
  bool Empty() const { return _begin == _end; }

  void Consume(std::size_t n) {
    _begin += n;
    if (_begin == _end) _begin = _end = 0;
  }

  /// Gives the block back; only while nothing is buffered.
  void Release() {
    if (!_data || !Empty()) return;
    if (_capacity == kFirstBlock)
      tSpareBlocks.Give(_data);
    else
      delete[] _data;
    _data = nullptr;
    _capacity = 0;
  }

  /// Room for the next read: after the unread bytes move to the front, or the block grows up
  /// to the limit; empty once the limit is reached.
  std::span<char> Space() {
    if (!_data) {
      _data = tSpareBlocks.Take();
      _capacity = kFirstBlock;
    }
    if (_end == _capacity && _begin > 0) {
      std::memmove(_data, _data + _begin, _end - _begin);
      _end -= _begin;
      _begin = 0;
    }
    if (_end == _capacity && _capacity < _limit) {
      const std::size_t grown = std::min(_limit, _capacity * 2);
      char* bigger = new char[grown];
      std::memcpy(bigger, _data, _end);
      if (_capacity == kFirstBlock)
        tSpareBlocks.Give(_data);
      else
        delete[] _data;
      _data = bigger;
      _capacity = grown;
    }
    return {_data + _end, _capacity - _end};
  }

  void Commit(std::size_t n) { _end += n; }

  /// How far the block may grow from now on (a route that takes a larger body raises it for its
  /// request); a smaller limit never shrinks what is already held.
  void SetLimit(std::size_t limit) { _limit = std::max(limit, kFirstBlock); }

 private:
  char* _data = nullptr;
  std::size_t _capacity = 0;
  std::size_t _begin = 0;
  std::size_t _end = 0;
  std::size_t _limit;
};

/// Scratch for bytes read only to be dropped (a closing connection's leftovers).
thread_local std::array<char, 16384> tSink;

}  // namespace

struct Connection;

/// One event loop: its context and the connections it serves, whose deadlines it checks. On the
/// TLS port it has an OpenSSL library context of its own, so handshakes on different loops never
/// meet on OpenSSL's shared locks (algorithm lookups, random numbers, the TLS context's count).
struct Loop {
  // Members go in reverse: the connections (with `context`), then the TLS context they hold,
  // then the library context under both.
  std::unique_ptr<OSSL_LIB_CTX, decltype(&OSSL_LIB_CTX_free)> library{nullptr, OSSL_LIB_CTX_free};
  std::shared_ptr<SSL_CTX> tls;  ///< This loop's copy of the server's current TLS context.
  unsigned tlsGeneration = 0;    ///< Which load `tls` comes from.
  /// Connections dealt to this loop whose TLS handshake has not finished (written by the
  /// accepting thread and the loop).
  std::atomic<int> handshakes{0};
  Connection* first = nullptr;  // before `context`: frames destroyed with it unlink themselves
  asio::io_context context{1};
};

/// A client connection: the socket, TLS when the port speaks it (OpenSSL on the socket itself,
/// non-blocking, waiting through the loop), the bytes read and not yet parsed, and a deadline.
/// Its own loop checks the deadline every few milliseconds and cancels what the connection
/// waits for once it has passed, so a connection needs no timer of its own.
struct Connection {
  Connection(Loop& loop, tcp::socket socket, std::size_t bufferLimit, std::atomic<std::size_t>& open)
      : loop(loop), socket(std::move(socket)), in(bufferLimit), _open(open) {
    _open.fetch_add(1, std::memory_order_relaxed);
    next = loop.first;
    if (next) next->prev = this;
    loop.first = this;
  }
  ~Connection() {
    if (prev)
      prev->next = next;
    else
      loop.first = next;
    if (next) next->prev = prev;
    if (ssl) SSL_free(ssl);
    _open.fetch_sub(1, std::memory_order_relaxed);
  }
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  void ExpireAfter(SteadyClock::duration wait) {
    deadline = SteadyClock::now() + wait;
    expired = false;
  }
  void NeverExpire() { deadline = SteadyClock::time_point::max(); }

  /// Called by the loop's sweep.
  void Expire() {
    expired = true;
    ErrorCode ec;
    socket.cancel(ec);
  }

  /// Waits until the socket is ready for `type`; a passed deadline is a time-out.
  awaitable<ErrorCode> Wait(tcp::socket::wait_type type) {
    if (expired) co_return beast::error::timeout;
    ErrorCode ec;
    co_await socket.async_wait(type, asio::redirect_error(use_awaitable, ec));
    if (expired) co_return beast::error::timeout;
    co_return ec;
  }

  /// Waits until bytes (or the end) arrive, holding no buffer meanwhile. (Asio re-arms the
  /// socket's readiness for a wait, so bytes that arrived before it still wake it.)
  awaitable<ErrorCode> WaitReadable() {
    if (ssl && SSL_has_pending(ssl)) co_return ErrorCode{};
    co_return co_await Wait(tcp::socket::wait_read);
  }

  /// Reads what has arrived into `in` without waiting: would_block when nothing has,
  /// http::error::buffer_overflow when `in` is full.
  ErrorCode TryRead() {
    const std::span<char> space = in.Space();
    if (space.empty()) return http::error::buffer_overflow;
    ErrorCode ec;
    std::size_t got = 0;
    if (ssl) {
      ERR_clear_error();
      if (SSL_read_ex(ssl, space.data(), space.size(), &got) == 1) {
        in.Commit(got);
        return {};
      }
      ec = TlsWait(SSL_get_error(ssl, 0));
      return ec ? ec : asio::error::would_block;
    }
    got = socket.read_some(asio::buffer(space.data(), space.size()), ec);
    if (!ec) in.Commit(got);
    return ec;
  }

  /// Reads what is available into `in`, waiting for some.
  awaitable<ErrorCode> ReadSome() {
    for (;;) {
      const ErrorCode ec = TryRead();
      if (ec != asio::error::would_block) co_return ec;
      if (const auto waited = co_await Wait(ssl ? _tlsWant : tcp::socket::wait_read)) co_return waited;
    }
  }

  awaitable<ErrorCode> WriteAll(std::string_view bytes) {
    while (!bytes.empty()) {
      ErrorCode ec;
      if (ssl) {
        ERR_clear_error();
        std::size_t sent = 0;
        if (SSL_write_ex(ssl, bytes.data(), bytes.size(), &sent) == 1) {
          bytes.remove_prefix(sent);
          continue;
        }
        ec = TlsWait(SSL_get_error(ssl, 0));
        if (ec) co_return ec;
        if (const auto waited = co_await Wait(_tlsWant)) co_return waited;
      } else {
        const std::size_t sent = socket.write_some(asio::buffer(bytes.data(), bytes.size()), ec);
        if (!ec) {
          bytes.remove_prefix(sent);
          continue;
        }
        if (ec != asio::error::would_block) co_return ec;
        if (const auto waited = co_await Wait(tcp::socket::wait_write)) co_return waited;
      }
    }
    co_return ErrorCode{};
  }

  awaitable<ErrorCode> Handshake(SSL_CTX* context) {
    ssl = SSL_new(context);
    if (!ssl || SSL_set_fd(ssl, socket.native_handle()) != 1) co_return asio::error::no_memory;
    SSL_set_accept_state(ssl);
    for (;;) {
      ERR_clear_error();
      const int result = SSL_do_handshake(ssl);
      if (result == 1) co_return ErrorCode{};
      if (const auto ec = TlsWait(SSL_get_error(ssl, result))) co_return ec;
      if (const auto waited = co_await Wait(_tlsWant)) co_return waited;
    }
  }

  /// Nothing read and not yet used, in TLS's buffer or the socket's.
  bool NothingUnread() {
    if (!in.Empty() || (ssl && SSL_has_pending(ssl))) return false;
    ErrorCode ec;
    return socket.available(ec) == 0 && !ec;
  }

  /// Sends TLS's close_notify when it can go at once; the socket closes with the connection.
  void SayGoodbye() {
    if (!ssl || expired) return;
    ERR_clear_error();
    SSL_shutdown(ssl);
  }

  /// Stops sending (after TLS's close_notify) and reads and drops what is still in flight for a
  /// moment, so the kernel does not answer unread bytes with a reset that could destroy the
  /// reply before the client reads it.
  awaitable<void> LingeringClose() {
    ErrorCode ec;
    SayGoodbye();
    socket.shutdown(tcp::socket::shutdown_send, ec);
    ExpireAfter(std::chrono::seconds(2));
    std::size_t dropped = 0;
    while (dropped < 1024 * 1024) {
      const std::size_t n = socket.read_some(asio::buffer(tSink), ec);
      if (!ec) {
        dropped += n;
        continue;
      }
      if (ec != asio::error::would_block || co_await Wait(tcp::socket::wait_read)) co_return;
    }
  }

  Loop& loop;
  tcp::socket socket;
  SSL* ssl = nullptr;
  InputBuffer in;
  std::string remote;
  std::size_t served = 0;  ///< Requests answered so far.
  SteadyClock::time_point deadline = SteadyClock::time_point::max();
  bool expired = false;
  Connection* prev = nullptr;
  Connection* next = nullptr;

 private:
  /// After a TLS call that did not complete: what to wait for (in _tlsWant), or the error.
  ErrorCode TlsWait(int error) {
    switch (error) {
      case SSL_ERROR_WANT_READ: _tlsWant = tcp::socket::wait_read; return {};
      case SSL_ERROR_WANT_WRITE: _tlsWant = tcp::socket::wait_write; return {};
      case SSL_ERROR_ZERO_RETURN: return asio::error::eof;
      default: ERR_clear_error(); return asio::error::connection_reset;
    }
  }
  tcp::socket::wait_type _tlsWant = tcp::socket::wait_read;
  std::atomic<std::size_t>& _open;
};

struct HttpServer::Impl {
  /// What a connection does after an exchange: wait for the next request, drain what the client
  /// may still send and close, close at once after TLS's close_notify, or just close.
  enum class Next { KeepOpen, Linger, Close, CloseNow };

  Impl(const HttpServerDef& def, HttpService& service)
      : def(def),
        service(service),
        // Store threads mostly wait on the database, not on a core: their number follows the
        // machine, not the cores this process may run on.
        pool(def.storeThreads > 0 ? def.storeThreads
                                  : std::max(8, 2 * static_cast<int>(std::thread::hardware_concurrency())),
             def.maxQueuedStoreJobs) {
    // One loop per core: more only take turns on the cores, each with fewer ready connections
    // per wake-up and more switches between them.
    const int count = def.loops > 0 ? def.loops : Cores();
    for (int i = 0; i < count; ++i) {
      loops.push_back(std::make_unique<Loop>());
      guards.emplace_back(loops.back()->context.get_executor());
    }
  }

  /// The loop's TLS context, brought up to date after a reload (on the loop's own thread).
  SSL_CTX* CurrentTls(Loop& loop) {
    if (loop.tlsGeneration != tlsGeneration.load(std::memory_order_acquire)) {
      std::lock_guard lock(tlsMutex);
      const auto at = std::find_if(loops.begin(), loops.end(), [&](const auto& each) { return each.get() == &loop; });
      loop.tls = tls.at(static_cast<std::size_t>(at - loops.begin()));
      loop.tlsGeneration = tlsGeneration.load(std::memory_order_relaxed);
    }
    return loop.tls.get();
  }

  /// Loads the certificate and key for every loop, each in the loop's library context, with one
  /// set of ticket keys; they take it for their next connections. Throws std::runtime_error.
  void LoadTlsForLoops() {
    TicketKeys tickets = FreshTicketKeys();
    std::vector<std::shared_ptr<SSL_CTX>> fresh;
    for (auto& loop : loops) {
      if (!loop->library) {
        loop->library.reset(OSSL_LIB_CTX_new());
        if (!loop->library) throw std::runtime_error("cannot create a TLS library context");
      }
      fresh.push_back(LoadTls(def.tlsCertPath, def.tlsKeyPath, loop->library.get(), tickets));
    }
    OPENSSL_cleanse(tickets.data(), tickets.size());
    std::lock_guard lock(tlsMutex);
    tls = std::move(fresh);
    tlsGeneration.fetch_add(1, std::memory_order_release);
  }

  std::size_t BufferLimit() const { return def.maxHeaderBytes + def.maxBodyBytes + kBufferSlack; }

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

  /// Feeds `reader` from the connection until it needs nothing more (or the connection fails).
  awaitable<ErrorCode> Read(Connection& connection, RequestReader& reader) {
    for (;;) {
      connection.in.Consume(reader.Feed(connection.in.Data()));
      if (reader.Current() != RequestReader::Step::NeedMore) co_return ErrorCode{};
      const ErrorCode ec = co_await connection.ReadSome();
      if (ec == http::error::buffer_overflow) {
        reader.Overflow();
        co_return ErrorCode{};
      }
      if (ec) co_return ec;
    }
  }

  /// Answers a complete request, on the loop or on the store pool; an exception from a
  /// handler becomes a 500 for this request alone.
  awaitable<void> Handle(const HttpRequest& request, HttpReply& reply) {
    bool answered = false;
    try {
      answered = service.HandleOnLoop(request, reply);
    } catch (...) {
      CoreError(reply, 500, "internal error");
      answered = true;
    }
    if (answered) co_return;
    const bool ran = co_await OffLoop([this, &request, &reply] {
      try {
        service.HandleOffLoop(request, reply);
      } catch (...) {
        CoreError(reply, 500, "internal error");
      }
    });
    if (!ran) {
      CoreError(reply, 503, "server busy; try again");
      reply.close = false;
      reply.SetHeader("Retry-After", "1");
    }
  }

  /// One request: read, refuse or handle, write. Its state lives only this long, so a
  /// connection waiting for its next request holds none of it.
  awaitable<Next> Exchange(Connection& connection, bool mayKeepAlive) {
    HttpRequest request;
    request.remoteAddress = connection.remote;
    request.arrived = SteadyClock::now();
    busy.fetch_add(1);
    struct Done {
      std::atomic<int>& busy;
      ~Done() { busy.fetch_sub(1); }
    } done{busy};
    // One deadline for the whole request, head and body, however the bytes trickle in.
    connection.ExpireAfter(def.readTimeout);
    RequestReader reader(def.maxHeaderBytes);
    HttpReply reply;
    connection.in.SetLimit(BufferLimit());

    ErrorCode ec = co_await Read(connection, reader);
    if (!ec && reader.Current() == RequestReader::Step::HeadReady) {
      reader.Head(request);
      if (service.RefuseHead(request, reply) != 0) {
        reply.close = true;
      } else {
        const std::size_t limit = service.BodyLimit(request);
        reader.ReadBody(limit > 0 ? limit : def.maxBodyBytes);
        if (limit > def.maxBodyBytes) connection.in.SetLimit(def.maxHeaderBytes + limit + kBufferSlack);
        if (reader.WantsContinue()) {
          static constexpr std::string_view kContinue = "HTTP/1.1 100 Continue\r\n\r\n";
          ec = co_await connection.WriteAll(kContinue);
        }
        if (!ec) ec = co_await Read(connection, reader);
      }
    }
    if (ec) {
      // Nothing is sent to a client too slow to finish its request; the drop is logged. A
      // client that went away mid-request is not.
      if (ec == beast::error::timeout) {
        if (request.method.empty()) reader.PartialHead(connection.in.Data(), request);
        service.Finished(request, 408, 0, SecondsSince(request.arrived));
      }
      co_return Next::CloseNow;
    }
    if (reader.Current() == RequestReader::Step::Refused) {
      if (request.method.empty()) reader.PartialHead(connection.in.Data(), request);
      CoreError(reply, reader.Status(), reader.Reason());
    } else if (reader.Current() == RequestReader::Step::Done) {
      request.body = reader.TakeBody();
      connection.NeverExpire();
      co_await Handle(request, reply);
    }

    const bool keepAlive = reader.Current() == RequestReader::Step::Done && reader.KeepAlive() && !reply.close &&
                           mayKeepAlive && !stopping.load(std::memory_order_relaxed);
    const std::string out = Serialize(reply, request.method == "HEAD", keepAlive, reader.Version() == 10);
    connection.ExpireAfter(def.writeTimeout);
    ec = co_await connection.WriteAll(out);
    service.Finished(request, ec == beast::error::timeout ? 408 : reply.status, reply.body.size(),
                     SecondsSince(request.arrived));
    if (ec) co_return Next::CloseNow;
    if (keepAlive) co_return Next::KeepOpen;
    // The client asked to close and sent nothing after its request: nothing is left that a close
    // would answer with a reset. After a refusal or a close of our own, pipelined requests may
    // already be on their way: drain them rather than answer them with a reset that could cost
    // the client this reply.
    if (reader.Current() == RequestReader::Step::Done && !reader.KeepAlive() && connection.NothingUnread())
      co_return Next::Close;
    co_return Next::Linger;
  }

  /// A client speaking plain HTTP to the TLS port gets a readable refusal instead of silence.
  awaitable<Next> RefusePlainHttp(Connection& connection) {
    HttpRequest request;
    request.remoteAddress = connection.remote;
    request.arrived = SteadyClock::now();
    if (co_await connection.ReadSome()) co_return Next::CloseNow;
    RequestReader reader(def.maxHeaderBytes);
    reader.Feed(connection.in.Data());
    reader.PartialHead(connection.in.Data(), request);
    connection.in.Consume(connection.in.Data().size());
    HttpReply reply;
    CoreError(reply, 400, "this port speaks HTTPS");
    connection.ExpireAfter(def.writeTimeout);
    const ErrorCode ec = co_await connection.WriteAll(Serialize(reply, false, false, false));
    service.Finished(request, 400, reply.body.size(), SecondsSince(request.arrived));
    co_return ec ? Next::CloseNow : Next::Linger;
  }

  /// On the TLS port: the handshake, or the plain HTTP refusal.
  awaitable<Next> StartTls(Connection& connection, SSL_CTX* context) {
    connection.ExpireAfter(def.readTimeout);
    // The client speaks first, and its first bytes have usually arrived by now.
    unsigned char first = 0;
    ErrorCode ec;
    connection.socket.receive(asio::buffer(&first, 1), tcp::socket::message_peek, ec);
    if (ec == asio::error::would_block) {
      if (co_await connection.WaitReadable()) co_return Next::CloseNow;
      connection.socket.receive(asio::buffer(&first, 1), tcp::socket::message_peek, ec);
    }
    if (ec) co_return Next::CloseNow;
    constexpr unsigned char kHandshakeRecord = 0x16;
    if (first != kHandshakeRecord) {
      if ((first >= 'A' && first <= 'Z') || (first >= 'a' && first <= 'z'))
        co_return co_await RefusePlainHttp(connection);
      co_return Next::CloseNow;
    }
    if (co_await connection.Handshake(context)) co_return Next::CloseNow;
    co_return Next::KeepOpen;
  }

  /// A new connection: TLS first on the TLS port; otherwise it waits for its first request.
  void Open(Loop& loop, tcp::socket socket, const tcp::endpoint& peer) {
    ErrorCode ec;
    socket.set_option(tcp::no_delay(true), ec);
    socket.non_blocking(true, ec);
    auto connection = std::make_unique<Connection>(loop, std::move(socket), BufferLimit(), open);
    connection->remote = peer.address().to_string();
    if (CurrentTls(loop)) {
      // Held until the handshake's SSL object holds it: a reload may replace the loop's.
      asio::co_spawn(loop.context, Serve(std::move(connection), loop.tls), Survive);
    } else {
      WaitForRequest(std::move(connection));
    }
  }

  /// Between requests a connection is the object alone and one wait on its socket: no
  /// coroutine, no buffer. Its first byte starts Serve again; a deadline passing or the client
  /// leaving ends the wait, and the connection with it.
  void WaitForRequest(std::unique_ptr<Connection> connection) {
    Connection& waiting = *connection;
    waiting.in.Release();
    waiting.ExpireAfter(waiting.served == 0 ? def.readTimeout : def.keepAliveTimeout);
    waiting.socket.async_wait(tcp::socket::wait_read,
                              [this, connection = std::move(connection)](const ErrorCode& ec) mutable {
                                if (ec || connection->expired) return;
                                Loop& loop = connection->loop;
                                asio::co_spawn(loop.context, Serve(std::move(connection), nullptr), Survive);
                              });
  }

  /// Serves requests while they come: read, refuse or handle, write, decide keep-alive. When
  /// nothing more is buffered the connection goes back to waiting; every other way out ends at
  /// the connection's destructor, which closes the socket.
  awaitable<void> Serve(std::unique_ptr<Connection> connection, std::shared_ptr<SSL_CTX> tls) {
    Connection& c = *connection;
    Next next = Next::KeepOpen;
    if (tls) {
      next = co_await StartTls(c, tls.get());
      tls.reset();
      c.loop.handshakes.fetch_sub(1, std::memory_order_relaxed);
    } else {
      // Woken by the socket: a request starts only with a byte of it (a wake-up for nothing
      // goes back to waiting, so its time never counts as a request's).
      const ErrorCode ec = c.TryRead();
      if (ec == asio::error::would_block) {
        WaitForRequest(std::move(connection));
        co_return;
      }
      if (ec && ec != http::error::buffer_overflow) co_return;
      next = co_await Exchange(c, c.served + 1 < def.keepAliveMaxRequests);
      ++c.served;
    }
    while (next == Next::KeepOpen) {
      if (c.in.Empty() && !(c.ssl && SSL_has_pending(c.ssl))) {
        WaitForRequest(std::move(connection));
        co_return;
      }
      next = co_await Exchange(c, c.served + 1 < def.keepAliveMaxRequests);
      ++c.served;
    }
    if (next == Next::Linger) co_await c.LingeringClose();
    if (next == Next::Close) c.SayGoodbye();
  }

  /// Every loop checks its connections' deadlines a few times a second.
  awaitable<void> Sweep(Loop& loop) {
    asio::steady_timer timer(loop.context);
    for (;;) {
      timer.expires_after(kSweepPeriod);
      ErrorCode ec;
      co_await timer.async_wait(asio::redirect_error(use_awaitable, ec));
      if (ec) co_return;
      const auto now = SteadyClock::now();
      for (Connection* connection = loop.first; connection; connection = connection->next) {
        if (!connection->expired && connection->deadline <= now) connection->Expire();
      }
    }
  }

  /// Stops taking connections, lets the requests under way finish (their replies, log lines and
  /// metrics; at most two seconds), then stops every loop.
  awaitable<void> DrainThenStop() {
    ErrorCode ec;
    asio::post(acceptContext, [this] {
      ErrorCode closed;
      if (acceptor) acceptor->close(closed);
    });
    asio::steady_timer pause(loops.front()->context);
    for (int i = 0; i < 1000 && busy.load() > 0; ++i) {
      pause.expires_after(std::chrono::milliseconds(2));
      co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
    }
    for (auto& guard : guards) guard.reset();
    for (auto& loop : loops) loop->context.stop();
  }

  /// The loop for the next connection: in turn, but on the TLS port passing over loops with
  /// more handshakes under way than another (a handshake holds its loop for a few hundred
  /// microseconds, and a loop whose core is busy with other work falls behind).
  Loop& NextLoop(std::size_t turn) {
    Loop* chosen = loops[turn % loops.size()].get();
    if (def.tlsCertPath.empty()) return *chosen;
    int fewest = chosen->handshakes.load(std::memory_order_relaxed);
    for (std::size_t i = 1; i < loops.size() && fewest > 0; ++i) {
      Loop* other = loops[(turn + i) % loops.size()].get();
      const int pending = other->handshakes.load(std::memory_order_relaxed);
      if (pending < fewest) {
        chosen = other;
        fewest = pending;
      }
    }
    return *chosen;
  }

  /// Takes connections on a thread of its own, which sleeps but for that: under a loaded machine
  /// it still wakes at once for a new connection, where a loop busy with requests would make
  /// every new client wait.
  awaitable<void> Accept() {
    for (std::size_t next = 0;; ++next) {
      Loop& loop = NextLoop(next);
      tcp::socket socket(loop.context);
      ErrorCode ec;
      tcp::endpoint peer;
      co_await acceptor->async_accept(socket, peer, asio::redirect_error(use_awaitable, ec));
      if (stopping.load() || ec == asio::error::operation_aborted) co_return;
      if (ec) {
        // Out of descriptors or a similar pressure: back off a little instead of spinning.
        asio::steady_timer pause(acceptor->get_executor(), std::chrono::milliseconds(20));
        co_await pause.async_wait(asio::redirect_error(use_awaitable, ec));
        continue;
      }
      if (!def.tlsCertPath.empty()) loop.handshakes.fetch_add(1, std::memory_order_relaxed);
      asio::post(loop.context,
                 [this, &loop, socket = std::move(socket), peer]() mutable { Open(loop, std::move(socket), peer); });
    }
  }

  /// Completion of a connection's coroutine: whatever escaped it ends that connection only.
  static void Survive(const std::exception_ptr&) {}

  const HttpServerDef& def;
  HttpService& service;
  // Coroutine frames still pending when the loops go away refer to these two.
  std::atomic<std::size_t> open{0};
  std::atomic<bool> stopping{false};
  std::atomic<int> busy{0};  ///< Requests between their first byte and their log line.
  // The loops outlive the pool: a job finishing on the pool posts back to its loop.
  std::vector<std::unique_ptr<Loop>> loops;
  std::vector<asio::executor_work_guard<asio::io_context::executor_type>> guards;
  StorePool pool;
  asio::io_context acceptContext{1};
  std::optional<tcp::acceptor> acceptor;
  std::mutex tlsMutex;
  std::vector<std::shared_ptr<SSL_CTX>> tls;  ///< The latest load, one context per loop.
  std::atomic<unsigned> tlsGeneration{0};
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
    _impl->LoadTlsForLoops();
    // OpenSSL writes to the socket itself, where a peer that has gone raises SIGPIPE.
    std::signal(SIGPIPE, SIG_IGN);
  } else {
    if (!_def.tlsKeyPath.empty()) throw std::runtime_error("--tls-key needs --tls-cert");
    if (!IsLoopbackHost(_def.host)) {
      throw std::runtime_error("plain HTTP is only allowed on a loopback address; give --tls-cert and --tls-key");
    }
  }
  auto& loop = _impl->acceptContext;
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
  asio::co_spawn(_impl->acceptContext, _impl->Accept(), Impl::Survive);
  _impl->threads.emplace_back([impl = _impl.get()] { impl->acceptContext.run(); });
  for (auto& loop : _impl->loops) asio::co_spawn(loop->context, _impl->Sweep(*loop), Impl::Survive);
  for (std::size_t i = 1; i < _impl->loops.size(); ++i) {
    _impl->threads.emplace_back([loop = _impl->loops[i].get()] { loop->context.run(); });
  }
  _impl->loops.front()->context.run();
  for (auto& thread : _impl->threads) thread.join();
  _impl->threads.clear();
}

void HttpServer::Stop() {
  if (_impl->stopping.exchange(true)) return;
  asio::co_spawn(_impl->loops.front()->context, _impl->DrainThenStop(), Impl::Survive);
}

void HttpServer::ReloadTls() {
  if (!UsesTls()) return;
  _impl->LoadTlsForLoops();
}

int HttpServer::Port() const { return _impl->port; }

std::size_t HttpServer::OpenConnections() const { return _impl->open.load(); }

int HttpServer::Loops() const { return static_cast<int>(_impl->loops.size()); }

int HttpServer::StoreThreads() const { return _impl->pool.Threads(); }

}  // namespace flarewisp::server
