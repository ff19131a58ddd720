/*
 * Replays run records on a fixed set of worker threads to find the score each one reaches. Verify
 * puts a job on a bounded queue and blocks on a future; a worker in Work takes the job, runs
 * VerifyHere outside the lock, adds to the counters and then fulfils the promise. One mutex guards
 * the queue, the stop flag and the numbers RenderMetrics prints.
 */
#include "server/RunVerifier.h"

#include <fmt/format.h>
#include <sched.h>
#include <time.h>

#include <algorithm>
#include <future>

#include "game/RunRecord.h"
#include "scene/RunRecording.h"

namespace flarewisp::server {

namespace {

// Indexed by RunVerdict::Kind, so the order must match that enum.
constexpr const char* kKindNames[] = {"reached", "malformed", "other_version", "too_long", "busy"};

// Counts only the calling thread's CPU time, so waiting and the work of other threads do not use
// up a run's allowance.
double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

}  // namespace

int RunVerifierDef::WorkerCount() const {
  int count = workers;
  if (count <= 0) {
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    // Counts the cores in the process's affinity mask, which can be fewer than the machine has.
    // The fallback may report 0, which the clamp raises to 1.
    count = sched_getaffinity(0, sizeof allowed, &allowed) == 0 ? CPU_COUNT(&allowed)
                                                                : static_cast<int>(std::thread::hardware_concurrency());
  }
  return std::clamp(count, 1, kMaxWorkers);
}

RunVerifier::RunVerifier(RunVerifierDef def) : _def(def) {
  const int count = _def.WorkerCount();
  _threads.reserve(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) _threads.emplace_back([this] { Work(); });
}

RunVerifier::~RunVerifier() {
  {
    std::lock_guard lock(_mutex);
    // Set under the mutex so that a worker cannot test the old value and then sleep through the
    // notification.
    _stopping = true;
  }
  _wake.notify_all();
  for (std::thread& t : _threads) t.join();
}

void RunVerifier::Work() {
  for (;;) {
    std::function<void()> job;
    {
      std::unique_lock lock(_mutex);
      _wake.wait(lock, [this] { return _stopping || !_queue.empty(); });
      // Stopping alone does not end a worker: it first empties the queue, so callers blocked in
      // Verify still get their verdicts.
      if (_queue.empty()) return;
      job = std::move(_queue.front());
      _queue.pop_front();
      ++_busy;
    }
    // Runs without the lock, which the job itself takes to record its outcome.
    job();
    std::lock_guard lock(_mutex);
    --_busy;
  }
}

// The verdict starts as Malformed, so the early returns need to set only the detail. The checks on
// size, version and length come before the costly replay.
RunVerdict RunVerifier::VerifyHere(const std::string& recordBytes, const RunVerifierDef& def) {
  RunVerdict verdict;
  if (recordBytes.size() > def.maxRecordBytes) {
    verdict.detail = "the record is larger than the service takes";
    return verdict;
  }
  RunRecord record;
  if (!DecodeRunRecord(recordBytes, record, verdict.detail)) return verdict;
  if (std::string why = RunRecordMismatch(record, SceneOptions().contentFolder); !why.empty()) {
    verdict.kind = RunVerdict::Kind::OtherVersion;
    verdict.detail = why;
    return verdict;
  }
  if (record.SimulatedSeconds() > def.maxSimulatedSeconds) {
    verdict.kind = RunVerdict::Kind::TooLong;
    verdict.detail = fmt::format("the run lasts longer than {:.0f} s", def.maxSimulatedSeconds);
    return verdict;
  }
  RunReplayLimits limits;
  limits.maxSimulatedSeconds = def.maxSimulatedSeconds;
  const double started = ThreadCpuSeconds();
  // Measured from this thread's own start value: with a limit of 5 s, the replay is told to stop
  // once it has used more than that.
  limits.keepGoing = [started, &def] { return ThreadCpuSeconds() - started <= def.maxCpuSeconds; };
  const RunReplayResult result = ReplayRunRecord(record, limits);
  // Whatever stopped the replay, the verdict is TooLong, with the replay's error as the detail.
  if (!result.ok) {
    verdict.kind = RunVerdict::Kind::TooLong;
    verdict.detail = result.error;
    return verdict;
  }
  verdict.kind = RunVerdict::Kind::Reached;
  verdict.simulatedSeconds = record.SimulatedSeconds();
  // An ad outcome the record lacks was taken as a failure: the score is what the run reached.
  verdict.score = result.score;
  verdict.session = {record.levelSeed, record.globalSeed};
  return verdict;
}

RunVerdict RunVerifier::Verify(const std::string& recordBytes) {
  // Shared because std::function needs a copyable callable and a promise can only be moved.
  auto done = std::make_shared<std::promise<RunVerdict>>();
  std::future<RunVerdict> verdict = done->get_future();
  {
    std::lock_guard lock(_mutex);
    // Jobs already taken by a worker have left the queue and do not count towards the limit.
    if (_queue.size() >= _def.maxQueued) {
      ++_counts[static_cast<int>(RunVerdict::Kind::Busy)];
      RunVerdict busy;
      busy.kind = RunVerdict::Kind::Busy;
      return busy;
    }
    // The record is captured by reference, which holds only because this call blocks until the job
    // has delivered its verdict.
    _queue.push_back([this, done, &recordBytes] {
      const double started = ThreadCpuSeconds();
      RunVerdict v = VerifyHere(recordBytes, _def);
      const double spent = ThreadCpuSeconds() - started;
      {
        std::lock_guard lock(_mutex);
        // Counted before the promise is fulfilled, so the metrics include a verdict by the time
        // its caller has it.
        ++_counts[static_cast<int>(v.kind)];
        _cpuSeconds += spent;
        _simulatedSeconds += v.simulatedSeconds;
      }
      done->set_value(std::move(v));
    });
  }
  _wake.notify_one();
  return verdict.get();
}

std::string RunVerifier::RenderMetrics() const {
  std::lock_guard lock(_mutex);
  std::string out;
  out += "# HELP flarewisp_run_verifications_total Run records checked, by outcome.\n";
  out += "# TYPE flarewisp_run_verifications_total counter\n";
  // The 5 is the number of kinds; a new kind needs this bound, kKindNames and _counts extended
  // together.
  for (int i = 0; i < 5; ++i)
    out += fmt::format("flarewisp_run_verifications_total{{outcome=\"{}\"}} {}\n", kKindNames[i], _counts[i]);
  out += "# HELP flarewisp_run_verification_cpu_seconds_total CPU time spent re-simulating runs.\n";
  out += "# TYPE flarewisp_run_verification_cpu_seconds_total counter\n";
  out += fmt::format("flarewisp_run_verification_cpu_seconds_total {}\n", _cpuSeconds);
  out += "# HELP flarewisp_run_verification_simulated_seconds_total Game time re-simulated.\n";
  out += "# TYPE flarewisp_run_verification_simulated_seconds_total counter\n";
  out += fmt::format("flarewisp_run_verification_simulated_seconds_total {}\n", _simulatedSeconds);
  out += "# HELP flarewisp_run_verification_queue Records waiting for a simulator.\n";
  out += "# TYPE flarewisp_run_verification_queue gauge\n";
  out += fmt::format("flarewisp_run_verification_queue {}\n", _queue.size());
  out += "# HELP flarewisp_run_verification_workers Simulator threads, and those re-simulating now.\n";
  out += "# TYPE flarewisp_run_verification_workers gauge\n";
  out += fmt::format("flarewisp_run_verification_workers{{state=\"all\"}} {}\n", _threads.size());
  out += fmt::format("flarewisp_run_verification_workers{{state=\"busy\"}} {}\n", _busy);
  return out;
}

}  // namespace flarewisp::server
