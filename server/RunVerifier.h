#pragma once
// Re-simulates the run records that come with inserts: the score a record reaches on this build
// of the game is the score the board stores.
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace flarewisp::server {

struct RunVerifierDef {
  /// The largest record taken, bytes (compressed).
  std::size_t maxRecordBytes = 256 * 1024;
  /// Longest run re-simulated, simulated seconds.
  double maxSimulatedSeconds = 3600;
  /// CPU time one re-simulation may take, seconds.
  double maxCpuSeconds = 5;
  /// Records waiting for a simulator; more are turned away (503).
  std::size_t maxQueued = 16;
  /// Simulator threads, each running one engine at a time; 0: the cores this process may run
  /// on, at most kMaxWorkers.
  int workers = 0;
  static constexpr int kMaxWorkers = 64;
  /// The workers `workers` asks for.
  int WorkerCount() const;
};

struct RunVerdict {
  enum class Kind { Reached, Malformed, OtherVersion, TooLong, Busy };
  Kind kind = Kind::Malformed;
  /// The best score the run reaches, truncated as the game stores it (Reached).
  std::int64_t score = 0;
  /// What the record's seeds name: one session of the game (Reached).
  std::pair<std::uint64_t, std::uint64_t> session{};
  /// Game time the record covers (Reached).
  double simulatedSeconds = 0;
  std::string detail;
};

/// Simulator threads with one bounded queue: each re-simulation runs on a fresh engine of its
/// worker's own (preferences, random sources and scene are the thread's), never on an event
/// loop. Verify blocks its caller (a store thread) until the verdict.
class RunVerifier {
 public:
  explicit RunVerifier(RunVerifierDef def = {});
  ~RunVerifier();
  RunVerifier(const RunVerifier&) = delete;
  RunVerifier& operator=(const RunVerifier&) = delete;

  RunVerdict Verify(const std::string& recordBytes);

  /// Prometheus text of the verifier's counters.
  std::string RenderMetrics() const;

  /// The verdict for a record, on the calling thread (the --verify-run command).
  static RunVerdict VerifyHere(const std::string& recordBytes, const RunVerifierDef& def);

 private:
  void Work();

  RunVerifierDef _def;
  mutable std::mutex _mutex;
  std::condition_variable _wake;
  std::deque<std::function<void()>> _queue;
  bool _stopping = false;
  std::uint64_t _counts[5] = {};
  double _cpuSeconds = 0;
  double _simulatedSeconds = 0;
  int _busy = 0;
  std::vector<std::thread> _threads;
};

}  // namespace flarewisp::server
