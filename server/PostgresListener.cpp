/*
 * Carries news of board writes between servers through PostgreSQL notifications. The announcer's
 * thread gathers waiting writes into one payload and sends it on a channel named after the schema;
 * the listener's thread hears that channel, splits the payload and reports each write to its
 * owner. The listener also notifies itself through a second connection, so silence reveals a dead
 * link. Both build on a non-blocking connection wrapper whose waits are cut into short polls, and
 * both threads are joined by their owners' destructors.
 */
#include "server/PostgresListener.h"

#include <fmt/format.h>
#include <libpq-fe.h>
#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <random>

#include "server/Store.h"

namespace flarewisp::server {

namespace {

using Clock = std::chrono::steady_clock;

/// Settings the service's connections get unless the address says otherwise.
const std::vector<std::pair<std::string, std::string>>& ConnectionDefaults() {
  // Keepalive times are in seconds but tcp_user_timeout is in milliseconds, so its 10000 means ten
  // seconds.
  static const std::vector<std::pair<std::string, std::string>> defaults = {
      {"connect_timeout", "5"},
      {"keepalives", "1"},
      {"keepalives_idle", "10"},
      {"keepalives_interval", "3"},
      {"keepalives_count", "3"},
      {"tcp_user_timeout", "10000"},
      {"application_name", "flarewisp-server"},
  };
  return defaults;
}

/// One value in libpq's "key='value'" syntax.
std::string Quoted(const std::string& value) {
  std::string quoted = "'";
  for (const char c : value) {
    // Inside the quotes both characters are special to libpq: a'b has to be written 'a\'b'.
    if (c == '\'' || c == '\\') quoted += '\\';
    quoted += c;
  }
  return quoted + "'";
}

// Random, so that listeners sharing a database do not take one another's beats for their own. The
// name is 31 characters long, within PostgreSQL's 63-byte limit for identifiers.
std::string BeatChannel() {
  std::random_device random;
  return fmt::format("flarewisp_beat_{:08x}{:08x}", random(), random());
}

// The cap of 100 ms makes the polling loops look at their stop flag often: with 5 s left this
// returns 100, and past the deadline it returns 0.
int MillisecondsUntil(Clock::time_point deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return static_cast<int>(std::clamp<long long>(left, 0, 100));
}

}  // namespace

// Values are layered: an override beats the address, and the address beats the defaults. Each key
// taken from the address is remembered in `given`, so its default is skipped.
std::string PostgresConnInfo(const std::string& url,
                             const std::vector<std::pair<std::string, std::string>>& overrides) {
  char* error = nullptr;
  PQconninfoOption* options = PQconninfoParse(url.c_str(), &error);
  if (!options) {
    if (error) PQfreemem(error);
    throw StoreError("postgres: the database address cannot be read");
  }
  std::string info;
  const auto add = [&](const std::string& key, const std::string& value) {
    if (!info.empty()) info += ' ';
    info += key + "=" + Quoted(value);
  };
  const auto overridden = [&](const char* key) {
    return std::any_of(overrides.begin(), overrides.end(), [&](const auto& o) { return o.first == key; });
  };
  std::vector<std::string> given;
  for (PQconninfoOption* option = options; option->keyword; ++option) {
    // libpq lists every keyword it knows; val is null for those without a value.
    if (!option->val || overridden(option->keyword)) continue;
    add(option->keyword, option->val);
    given.emplace_back(option->keyword);
  }
  PQconninfoFree(options);
  for (const auto& [key, value] : ConnectionDefaults()) {
    if (!overridden(key.c_str()) && std::find(given.begin(), given.end(), key) == given.end()) add(key, value);
  }
  for (const auto& [key, value] : overrides) add(key, value);
  return info;
}

namespace {

/// A libpq connection used without blocking: every wait goes through poll() with a deadline.
struct RawConnection {
  PGconn* conn = nullptr;
  // libpq wants PQfinish even after a failed connect, so this also cleans up attempts that never
  // succeeded.
  ~RawConnection() {
    if (conn) PQfinish(conn);
  }

  /// Connects by `deadline`; false when it cannot (or `running` turns false).
  bool Open(const std::string& info, Clock::time_point deadline, const std::atomic<bool>& running) {
    conn = PQconnectStart(info.c_str());
    if (!conn || PQstatus(conn) == CONNECTION_BAD) return false;
    // libpq asks callers to begin as if PQconnectPoll had just asked to write.
    PostgresPollingStatusType status = PGRES_POLLING_WRITING;
    while (running && Clock::now() < deadline) {
      if (status == PGRES_POLLING_OK) {
        PQsetNoticeProcessor(
            conn, [](void*, const char*) {}, nullptr);  // stderr holds JSON lines only
        return PQsetnonblocking(conn, 1) == 0;
      }
      if (status == PGRES_POLLING_FAILED) return false;
      // The socket is fetched anew each round because libpq may switch to another one while
      // connecting, for example when it tries the next host.
      pollfd fd{PQsocket(conn), static_cast<short>(status == PGRES_POLLING_READING ? POLLIN : POLLOUT), 0};
      if (poll(&fd, 1, MillisecondsUntil(deadline)) > 0) status = PQconnectPoll(conn);
    }
    return false;
  }

  /// Sends what libpq still holds; false when the connection failed.
  bool Flush() { return PQflush(conn) >= 0; }

  /// Runs `sql` and waits for all of its results by `deadline`; `value` gets the first field of
  /// the first row, if asked for.
  bool Exec(const std::string& sql, Clock::time_point deadline, const std::atomic<bool>& running,
            std::string* value = nullptr, const std::vector<std::string>& params = {}) {
    std::vector<const char*> values;
    for (const std::string& param : params) values.push_back(param.c_str());
    // Without parameters, the simple protocol, which also takes several statements at once.
    const int sent = values.empty() ? PQsendQuery(conn, sql.c_str())
                                    : PQsendQueryParams(conn, sql.c_str(), static_cast<int>(values.size()), nullptr,
                                                        values.data(), nullptr, nullptr, 0);
    if (!sent) return false;
    bool ok = true;
    while (running) {
      const int flushed = PQflush(conn);
      if (flushed < 0) return false;
      // Once PQisBusy is false, PQgetResult returns without blocking. It has to be called until it
      // gives null, or the connection accepts no further command; a failed statement therefore
      // clears `ok` and the draining goes on.
      if (flushed == 0 && !PQisBusy(conn)) {
        PGresult* result = PQgetResult(conn);
        if (!result) return ok;
        const ExecStatusType status = PQresultStatus(result);
        if (status != PGRES_COMMAND_OK && status != PGRES_TUPLES_OK) ok = false;
        if (value && status == PGRES_TUPLES_OK && PQntuples(result) > 0) *value = PQgetvalue(result, 0, 0);
        PQclear(result);
        continue;
      }
      // Giving up here leaves the command unfinished, so the connection cannot be reused; both
      // Run() and Send() drop it after a failure.
      if (Clock::now() >= deadline) return false;
      // While output is still queued, reading matters too: the server may stop accepting input
      // until its own replies are taken.
      pollfd fd{PQsocket(conn), static_cast<short>(flushed ? POLLIN | POLLOUT : POLLIN), 0};
      if (poll(&fd, 1, MillisecondsUntil(deadline)) > 0 && !PQconsumeInput(conn)) return false;
    }
    return false;
  }

  // Quoting keeps capitals and odd characters of a schema name, which LISTEN would otherwise fold
  // or reject. Empty means the escaping failed.
  std::string QuoteName(const std::string& name) {
    char* quoted = PQescapeIdentifier(conn, name.c_str(), name.size());
    if (!quoted) return {};
    std::string text(quoted);
    PQfreemem(quoted);
    return text;
  }
};

}  // namespace

struct PostgresListener::Connection : RawConnection {};

PostgresListener::PostgresListener(std::string connInfo, WriteHeard written, ListeningChanged listening, Timing timing)
    : _connInfo(std::move(connInfo)),
      _written(std::move(written)),
      _listeningChanged(std::move(listening)),
      _timing(timing),
      _beatChannel(BeatChannel()) {
  // Called before the thread exists, so no other call of this callback can come earlier.
  _listeningChanged(false);
  _thread = std::thread([this] { Run(); });
}

PostgresListener::~PostgresListener() {
  {
    std::lock_guard lock(_mutex);
    // Set under the mutex so that a thread which has just checked its condition but is not yet
    // asleep cannot miss the wake-up.
    _running = false;
  }
  _changed.notify_all();
  if (_thread.joinable()) _thread.join();
}

bool PostgresListener::WaitListening(std::chrono::milliseconds timeout) {
  std::unique_lock lock(_mutex);
  if (_listening) return true;
  // Ends a pause under way; if there is none, the flag stays set and cuts the next one short.
  _nudged = true;
  _changed.notify_all();
  return _changed.wait_for(lock, timeout, [&] { return _listening.load() || !_running; }) && _listening;
}

void PostgresListener::SetListening(bool listening) {
  if (_listening == listening) return;
  // Counts only changes from listening to lost. The state starts as false, so attempts that never
  // got a notification through add nothing.
  if (!listening) ++_reconnects;
  {
    std::lock_guard lock(_mutex);
    _listening = listening;
  }
  // Runs after the mutex is released, so the owner's callback may take its own locks without
  // nesting them inside this one.
  _listeningChanged(listening);
  _changed.notify_all();
}

// Returns false when the listener is stopping, which ends the loop in Run().
bool PostgresListener::Pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(_mutex);
  _changed.wait_for(lock, duration, [&] { return !_running || _nudged; });
  _nudged = false;
  return _running;
}

void PostgresListener::Run() {
  bool first = true;
  bool heard = false;
  while (_running) {
    // A connection lost after it worked is replaced at once; attempts that fail wait a little.
    if (!first && !heard && !Pause(_timing.retry)) break;
    first = false;
    // One deadline covers both connects, the schema query and the LISTEN together, not each of
    // them.
    const auto deadline = Clock::now() + _timing.connect;
    // Both connections live for one round of the loop, so they are closed before the next attempt
    // opens new ones.
    Connection listen;
    Connection beat;
    std::string schema;
    if (listen.Open(_connInfo, deadline, _running) && beat.Open(_connInfo, deadline, _running) &&
        listen.Exec("SELECT current_schema()", deadline, _running, &schema)) {
      const std::string board = "flarewisp_board_" + schema;
      const std::string names = listen.QuoteName(board);
      const std::string beatName = listen.QuoteName(_beatChannel);
      if (!names.empty() && !beatName.empty() &&
          listen.Exec("LISTEN " + names + "; LISTEN " + beatName, deadline, _running)) {
        _backendPid = PQbackendPID(listen.conn);
        Serve(listen, beat, board);
        _backendPid = 0;
      }
    }
    // Has to be read before SetListening(false) clears it; it decides whether the next round skips
    // the pause.
    heard = _listening;
    // Lost, silent or never reached: announcements may be missing from now on.
    SetListening(false);
  }
}

// Returns when stopping, when either connection fails, or when nothing was heard for too long;
// Run() then closes both connections. The owner's write callback runs on this thread, so a slow
// one delays beats and the silence check.
void PostgresListener::Serve(Connection& listen, Connection& beat, const std::string& boardChannel) {
  const std::string notifyBeat = "NOTIFY " + listen.QuoteName(_beatChannel);
  auto heardAt = Clock::now();
  // The first beat goes out at once, so by default its notification has the full three seconds to
  // arrive.
  auto nextBeat = heardAt;
  auto nextRefresh = heardAt + _timing.refresh;
  bool beatPending = false;
  while (_running) {
    const auto now = Clock::now();
    if (now - heardAt > _timing.silence) return;
    if (now >= nextRefresh) {
      // An empty userID tells the owner that anything may have changed.
      _written({}, 0);
      nextRefresh = now + _timing.refresh;
    }
    // One beat at a time: libpq takes no new command until the last one's results are read to the
    // end.
    if (!beatPending && now >= nextBeat) {
      if (!PQsendQuery(beat.conn, notifyBeat.c_str())) return;
      beatPending = true;
      nextBeat = now + _timing.beat;
    }
    if (!beat.Flush()) return;
    pollfd fds[2] = {{PQsocket(listen.conn), POLLIN, 0}, {PQsocket(beat.conn), POLLIN, 0}};
    // With the next beat a second away this waits 100 ms. If the beat is overdue because the last
    // one is still pending, the minimum of 1 ms keeps the loop from spinning.
    const int waitMs = static_cast<int>(
        std::clamp<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(nextBeat - now).count(), 1, 100));
    if (poll(fds, 2, waitMs) < 0) continue;
    if (fds[0].revents) {
      if (!PQconsumeInput(listen.conn)) return;
      while (PGnotify* notice = PQnotifies(listen.conn)) {
        const std::string channel = notice->relname;
        const std::string payload = notice->extra ? notice->extra : "";
        PQfreemem(notice);
        // Any notification counts as a sign of life, whether a beat or a write on the board's
        // channel.
        heardAt = Clock::now();
        if (channel == boardChannel) {
          // "userID bestScore" lines; anything else (an empty payload) means anything may have changed.
          std::size_t at = 0;
          // The body runs at least once, so an empty payload still reports a change. For "u1
          // 50\nu2 70" the first line ends at 5 and the second starts at 6; its end is the size,
          // 11, so `at` becomes 12 and the loop stops.
          do {
            const std::size_t end = std::min(payload.find('\n', at), payload.size());
            const std::string line = payload.substr(at, end - at);
            // Searching from the right lets a userID contain spaces: "a b 120" gives "a b" and
            // 120.
            const std::size_t space = line.rfind(' ');
            if (space == std::string::npos || space == 0)
              _written({}, 0);
            else
              _written(line.substr(0, space), std::strtoll(line.c_str() + space + 1, nullptr, 10));
            at = end + 1;
          } while (at < payload.size());
        }
        // The first notification after (re)connecting proves the way back works.
        SetListening(true);
      }
    }
    if (fds[1].revents) {
      if (!PQconsumeInput(beat.conn)) return;
      // The null result marks the end of the NOTIFY and allows the next beat.
      while (beatPending && !PQisBusy(beat.conn)) {
        PGresult* result = PQgetResult(beat.conn);
        if (!result) {
          beatPending = false;
          break;
        }
        const bool failed = PQresultStatus(result) != PGRES_COMMAND_OK;
        PQclear(result);
        if (failed) return;
      }
    }
  }
}

// The channel name comes from the schema this connection reported, so the two are made and dropped
// together.
struct PostgresAnnouncer::Link {
  RawConnection connection;
  std::string channel;
};

PostgresAnnouncer::PostgresAnnouncer(std::string connInfo) : _connInfo(std::move(connInfo)) {
  _thread = std::thread([this] { Run(); });
}

// The thread sends what is still pending before it ends, so this can block while those attempts
// run.
PostgresAnnouncer::~PostgresAnnouncer() {
  {
    std::lock_guard lock(_mutex);
    _running = false;
  }
  _work.notify_all();
  if (_thread.joinable()) _thread.join();
}

bool PostgresAnnouncer::Announce(const std::string& userID, std::int64_t bestScore,
                                 std::chrono::milliseconds timeout) {
  std::unique_lock lock(_mutex);
  // A player already waiting keeps the higher score: 70 followed by 50 is announced as 70.
  std::int64_t& pending = _pending.try_emplace(userID, bestScore).first->second;
  pending = std::max(pending, bestScore);
  // Read under the same lock as the insertion, so it is the number of the notification that will
  // carry this write.
  const std::uint64_t batch = _batch;
  _work.notify_one();
  // After a timeout the result is false, yet the write stays queued or in flight and may still go
  // out.
  return _sent.wait_for(lock, timeout, [&] { return _done >= batch; }) && _failed != batch;
}

void PostgresAnnouncer::Run() {
  std::unique_lock lock(_mutex);
  for (;;) {
    _work.wait(lock, [&] { return !_running || !_pending.empty(); });
    if (_pending.empty()) return;  // stopping, with everything sent
    std::map<std::string, std::int64_t> writes;
    // Taking the writes and advancing the number under one lock means later calls join the next
    // notification. Sending happens unlocked, so they can queue up meanwhile.
    writes.swap(_pending);
    const std::uint64_t batch = _batch++;
    lock.unlock();
    // A notification holds at most 8000 bytes; more writes than fit ask for everything to be
    // dropped instead (an empty payload).
    std::string payload;
    for (const auto& [userID, bestScore] : writes) {
      const std::string line = userID + " " + std::to_string(bestScore);
      // The 1 stands for the newline: 7890 bytes plus a line of 9 makes 7900 and fits, one byte
      // more does not.
      if (payload.size() + line.size() + 1 > 7900) {
        payload.clear();
        break;
      }
      if (!payload.empty()) payload += '\n';
      payload += line;
    }
    // Once more on a new connection when the first one had broken.
    const bool ok = Send(payload) || Send(payload);
    lock.lock();
    // Advanced after a failure too, so that waiting callers wake up instead of running into their
    // timeout.
    _done = batch;
    if (!ok) _failed = batch;
    _sent.notify_all();
  }
}

bool PostgresAnnouncer::Send(const std::string& payload) {
  // Never turns false: stopping does not cut a send short, the deadline alone bounds it.
  static const std::atomic<bool> kGoOn{true};
  const auto deadline = Clock::now() + std::chrono::seconds(2);
  if (!_link) {
    auto link = std::make_unique<Link>();
    std::string schema;
    if (!link->connection.Open(_connInfo, deadline, kGoOn) ||
        !link->connection.Exec("SELECT current_schema()", deadline, kGoOn, &schema)) {
      return false;
    }
    link->channel = "flarewisp_board_" + schema;
    _link = std::move(link);
  }
  // pg_notify takes the channel as a plain string, so unlike in LISTEN the name is not quoted, and
  // parameters spare the payload any escaping.
  if (_link->connection.Exec("SELECT pg_notify($1, $2)", deadline, kGoOn, nullptr, {_link->channel, payload})) {
    return true;
  }
  _link.reset();
  return false;
}

}  // namespace flarewisp::server
