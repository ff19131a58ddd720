// The cost of re-simulating one run record as the service does, in this process, after one
// warm-up (the content library is made once per process, as in the service):
//
//   flarewisp-bench-verify FILE [--repeat N] [--whole W] [--threads T] [--any-version]
//
// prints the CPU milliseconds per re-simulation (and per 5 minutes of play) with only what can
// change the score (N times) and with the whole game (W times, default N / 2; 0: not at all),
// then runs verified per second with T threads side by side (one engine each; 0: not at all).
// --any-version plays a record made by another version or content too (the kept records).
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
std::vector<double> Replays(const RunRecord& record, RunReplayLimits limits, bool scoreOnly, int repeat,
                            std::int32_t& score, std::string* end = nullptr) {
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
    if (end) *end = r.end;
  }
  std::sort(ms.begin(), ms.end());
  return ms;
}

void Report(const char* what, const std::vector<double>& ms, std::int32_t score, double seconds) {
  const double median = ms[ms.size() / 2];
  fmt::print(
      "{:<12} score {:>6}  median {:7.1f} ms  best {:7.1f} ms  worst {:7.1f} ms CPU per run ({:.1f} ms per 5 minutes "
      "of play)\n",
      what, score, median, ms.front(), ms.back(), seconds > 0 ? median * 300 / seconds : 0);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    fmt::print(stderr, "usage: {} FILE [--repeat N] [--whole W] [--threads T] [--any-version]\n", argv[0]);
    return 2;
  }
  int repeat = 10, whole = -1, threads = 1;
  RunReplayLimits base;
  for (int i = 2; i < argc; ++i) {
    const std::string option = argv[i];
    if (option == "--any-version") {
      base.anyVersion = true;
      continue;
    }
    if (i + 1 == argc) break;
    ++i;
    if (option == "--repeat") repeat = std::max(1, std::atoi(argv[i]));
    if (option == "--whole") whole = std::max(0, std::atoi(argv[i]));
    if (option == "--threads") threads = std::max(0, std::atoi(argv[i]));
  }
  if (whole < 0) whole = std::max(1, repeat / 2);
  RunRecord record;
  std::string error;
  if (!ReadRunRecordFile(argv[1], record, error)) {
    fmt::print(stderr, "flarewisp-bench-verify: {}: {}\n", argv[1], error);
    return 1;
  }
  fmt::print("record: {:.1f} s of game time, {} frames\n", record.SimulatedSeconds(), record.frames.size());
  std::int32_t score = 0;
  std::string end;
  Replays(record, base, true, 1, score, &end);  // warm-up: the content library
  fmt::print("end: {}\n", end);
  const double seconds = record.SimulatedSeconds();
  Report("score-only", Replays(record, base, true, repeat, score), score, seconds);
  if (whole > 0) Report("whole game", Replays(record, base, false, whole, score), score, seconds);
  if (threads == 0) return 0;

  // Side by side: every thread re-simulates `repeat` times.
  std::atomic<int> failed{0};
  const auto started = std::chrono::steady_clock::now();
  std::vector<std::thread> pool;
  std::vector<double> cpu(static_cast<std::size_t>(threads));
  for (int t = 0; t < threads; ++t)
    pool.emplace_back([&, t] {
      std::int32_t s = 0;
      const double begun = ThreadCpuSeconds();
      Replays(record, base, true, repeat, s);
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
