#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace flarewisp::server {

/// The libpq connection string for `url` (a "postgres://" URI or "key=value" text) with the
/// settings every connection of the service needs, where the address does not set them: a
/// bounded connect, TCP keepalives and a TCP user timeout, so a peer that vanished without a
/// reset is noticed instead of waited on for ever. `overrides` replace whatever the address says.
/// Throws StoreError when libpq cannot read the address (without repeating it: it may hold a
/// password).
std::string PostgresConnInfo(const std::string& url,
                             const std::vector<std::pair<std::string, std::string>>& overrides = {});

/// Hears the writes other servers announce on the board's channel, on a connection and thread of
/// its own. A connection can die quietly (a frozen backend, a link dropped without a reset still
/// accepts bytes), so the listener sends itself a notification every `beat` through a second
/// connection; when nothing has been heard for `silence` it counts the connection lost, closes it
/// and opens a new one. While lost, announcements may be missed: `listening(false)` tells the
/// owner to stop trusting what it cached, `listening(true)` that a notification came through again.
/// Every wait is bounded, so the thread always notices a stop request within a moment.
class PostgresListener {
 public:
  using WriteHeard = std::function<void(const std::string& userID, std::int64_t bestScore)>;
  using ListeningChanged = std::function<void(bool listening)>;

  struct Timing {
    std::chrono::milliseconds beat{1000};
    std::chrono::milliseconds silence{3000};
    std::chrono::milliseconds retry{250};     ///< Pause between attempts to connect.
    std::chrono::milliseconds connect{5000};  ///< Bound on one connect and its LISTEN.
    /// Every so often the cached boards are dropped anyway: a server killed between a write's
    /// commit and its announcement left that write unannounced, and this bounds how long any
    /// such gap can show.
    std::chrono::milliseconds refresh{10000};
  };

  /// Starts listening on "flarewisp_board_<schema>" (the connection's current schema) at once.
  /// `listening` is first called with false.
  PostgresListener(std::string connInfo, WriteHeard written, ListeningChanged listening, Timing timing);
  PostgresListener(std::string connInfo, WriteHeard written, ListeningChanged listening)
      : PostgresListener(std::move(connInfo), std::move(written), std::move(listening), Timing{}) {}
  ~PostgresListener();

  PostgresListener(const PostgresListener&) = delete;
  PostgresListener& operator=(const PostgresListener&) = delete;

  /// Waits (at most `timeout`) until a notification has come through; whether one has. A
  /// listener waiting between attempts to connect tries again at once.
  bool WaitListening(std::chrono::milliseconds timeout);

  bool Listening() const { return _listening.load(); }

  /// Times a connection that had been listening was lost or fell silent.
  std::uint64_t Reconnects() const { return _reconnects.load(); }

  /// The server process behind the listening connection (0 while there is none).
  int BackendPid() const { return _backendPid.load(); }

 private:
  struct Connection;

  void Run();
  void Serve(Connection& listen, Connection& beat, const std::string& boardChannel);
  void SetListening(bool listening);
  bool Pause(std::chrono::milliseconds duration);

  const std::string _connInfo;
  const WriteHeard _written;
  const ListeningChanged _listeningChanged;
  const Timing _timing;
  const std::string _beatChannel;

  std::atomic<bool> _running{true};
  bool _nudged = false;  ///< Under _mutex: someone waits for the listener; skip the pause.
  std::atomic<bool> _listening{false};
  std::atomic<std::uint64_t> _reconnects{0};
  std::atomic<int> _backendPid{0};
  std::mutex _mutex;
  std::condition_variable _changed;
  std::thread _thread;
};

/// Sends the announcements of this server's writes on the board's channel, on a connection and
/// thread of its own. PostgreSQL commits notifying transactions one at a time, each with its
/// flush, so the writes waiting at one moment go out together in one notification, and the
/// inserts themselves never wait for one another's.
class PostgresAnnouncer {
 public:
  explicit PostgresAnnouncer(std::string connInfo);
  ~PostgresAnnouncer();

  PostgresAnnouncer(const PostgresAnnouncer&) = delete;
  PostgresAnnouncer& operator=(const PostgresAnnouncer&) = delete;

  /// Announces the committed write of `userID` with `bestScore`; waits (at most `timeout`)
  /// until the notification carrying it has committed. Whether it has.
  bool Announce(const std::string& userID, std::int64_t bestScore, std::chrono::milliseconds timeout);

 private:
  void Run();
  bool Send(const std::string& payload);

  const std::string _connInfo;
  std::mutex _mutex;
  std::condition_variable _work;
  std::condition_variable _sent;
  std::map<std::string, std::int64_t> _pending;  ///< The next notification's writes, best score per player.
  std::uint64_t _batch = 1;                      ///< The number of the notification being filled.
  std::uint64_t _done = 0;                       ///< The last notification that went out.
  std::uint64_t _failed = 0;                     ///< The last notification that could not be sent.
  bool _running = true;
  std::thread _thread;

  struct Link;
  std::unique_ptr<Link> _link;  ///< Only the thread touches it.
};

}  // namespace flarewisp::server
