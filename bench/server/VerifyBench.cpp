// The cost of re-simulating one run record as the service does, in this process, after one
// warm-up (the content library is made once per process, as in the service):
//
//   flarewisp-bench-verify FILE [--repeat N] [--threads T]
//
// prints the CPU milliseconds per re-simulation with only what can change the score and with the
// whole game, then runs verified per second with T threads side by side (one engine each).
#include <fmt/format.h>
#include <time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "game/RunRecord.h"
#include "scene/RunRecording.h"

namespace {

double ThreadCpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

/// CPU milliseconds of each of `repeat` replays on this thread, sorted.
std::vector<double> Replays(const RunRecord& record, bool scoreOnly, int repeat, std::int32_t& score) {
  RunReplayLimits limits;
  limits.scoreOnly = scoreOnly;
  std::vector<double> ms;
  for (int i = 0; i < repeat; ++i) {
    const double started = ThreadCpuSeconds();
    const RunReplayResult r = ReplayRunRecord(record, limits);
    ms.push_back((ThreadCpuSeconds() - started) * 1000);
    if (!r.ok) {
      fmt::print(stderr, "flarewisp-bench-verify: {}\n", r.error);
      std::exit(1);
    }
    score = r.score;
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void Report(const char* what, const std::vector<double>& ms, std::int32_t score) {
  fmt::print("{:<12} score {:>6}  median {:7.1f} ms  best {:7.1f} ms  worst {:7.1f} ms CPU per run\n", what, score,
             ms[ms.size() / 2], ms.front(), ms.back());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: {} FILE [--repeat N] [--threads T]\n", argv[0]);
    return 2;
  }
  int repeat = 10, threads = 1;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i + 1]));
    if (option == "--threads") threads = std::max(1, std::atoi(argv[i + 1]));
  }
  RunRecord record;
  std::string error;
  if (!ReadRunRecordFile(argv[1], record, error)) {
    fmt::print(stderr, "flarewisp-bench-verify: {}: {}\n", argv[1], error);
    return 1;
  }
  fmt::print("record: {:.1f} s of game time, {} frames\n", record.SimulatedSeconds(), record.frames.size());
  std::int32_t score = 0;
  Replays(record, true, 1, score);  // warm-up: the content library
  Report("score-only", Replays(record, true, repeat, score), score);
  Report("whole game", Replays(record, false, std::max(1, repeat / 2), score), score);

  // Side by side: every thread re-simulates `repeat` times.
  std::atomic<int> failed{0};
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  std::vector<double> cpu(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::int32_t s = 0;
      const double begun = ThreadCpuSeconds();
      Replays(record, true, repeat, s);
      cpu[static_cast<std::size_t>(t)] = ThreadCpuSeconds() - begun;
      if (s != score) ++failed;
    });
  for (std::thread& t : pool) t.join();
  const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  double cpuTotal = 0;
  for (double c : cpu) cpuTotal += c;
  const double runs = static_cast<double>(threads) * repeat;
  fmt::print("{} threads: {:.1f} runs verified/s ({:.1f} per thread), {:.1f} ms CPU per run{}\n", threads, runs / wall,
             runs / wall / threads, cpuTotal / runs * 1000, failed ? ", SCORES DIFFER" : "");
  return failed ? 1 : 0;
}
