#pragma once

#include <array>
#include <condition_variable>
#include <mutex>
#include <ostream>
#include <string>
#include <string_view>
#include <thread>

namespace flarewisp::server {

/// One line of the access log. Carries no header values, query strings or bodies, so no
/// token or form field ever reaches the log.
struct AccessRecord {
  std::string_view remote;
  std::string_view method;
  std::string_view path;
  std::string_view endpoint;
  int status = 0;
  std::size_t bytes = 0;
  double seconds = 0;
};

/// Writes JSON lines to a stream (stderr in the service). Thread-safe. Access lines are
/// gathered and written a few times a second, so a busy service does not make one system
/// call per request; events are written at once, and everything is written on destruction.
class AccessLog {
 public:
  explicit AccessLog(std::ostream* out);
  ~AccessLog();

  AccessLog(const AccessLog&) = delete;
  AccessLog& operator=(const AccessLog&) = delete;

  void Write(const AccessRecord& record);

  /// A free-form event line ({"event": ..., "detail": ...}), for start-up and failures.
  void Event(const std::string& event, const std::string& detail);

  /// Writes out the lines gathered so far.
  void Flush();

 private:
  void FlushLoop();

  /// Lines gathered by the threads that use one shard: every event loop has its own, so
  /// loops never wait on each other to log (the lines of one flush go out shard by shard).
  struct Shard {
    std::mutex mutex;
    std::string pending;  ///< Under `mutex`.
    std::string writing;  ///< The lines being written out; under `_writeMutex`.
  };
  static constexpr std::size_t kShards = 32;

  std::ostream* _out;
  std::mutex _mutex;       ///< Guards _stopping.
  std::mutex _writeMutex;  ///< Keeps lines whole and in order on the stream.
  std::condition_variable _wake;
  std::array<Shard, kShards> _shards;
  bool _stopping = false;
  std::thread _flusher;
};

}  // namespace flarewisp::server
