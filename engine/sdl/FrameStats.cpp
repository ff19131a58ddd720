#include "engine/sdl/FrameStats.h"

#include <fmt/format.h>

#include <algorithm>

namespace {
/// The q-quantile (0..1) by nearest rank; 0 for no values.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto rank = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(rank, v.size() - 1)];
}
}  // namespace

// Ten minutes at 60 Hz before the lists grow: recording a frame allocates nothing.
FrameStats::FrameStats() {
  _interval.reserve(36000);
  _work.reserve(36000);
}

void FrameStats::Add(double intervalMs, double workMs) {
  _interval.push_back(intervalMs);
  _work.push_back(workMs);
}

FrameStats::Summary FrameStats::Summarize() const {
  Summary s;
  if (_interval.empty()) return s;
  s.medianMs = Quantile(_interval, 0.5);
  s.p99Ms = Quantile(_interval, 0.99);
  s.maxMs = *std::max_element(_interval.begin(), _interval.end());
  s.slowFrames = static_cast<std::size_t>(
      std::count_if(_interval.begin(), _interval.end(), [](double ms) { return ms > kSlowFrameMs; }));
  s.workMedianMs = Quantile(_work, 0.5);
  s.workP99Ms = Quantile(_work, 0.99);
  return s;
}

std::string FrameStats::Report() const {
  const Summary s = Summarize();
  std::string first = _firstFrameMs >= 0 ? fmt::format("first frame {:.0f} ms after start\n", _firstFrameMs) : "";
  return first + fmt::format(
                     "frame times: {} frames, median {:.1f} ms, p99 {:.1f} ms, max {:.1f} ms, {} over {:g} ms (work: "
                     "median {:.1f} "
                     "ms, p99 {:.1f} ms)\n",
                     count(), s.medianMs, s.p99Ms, s.maxMs, s.slowFrames, kSlowFrameMs, s.workMedianMs, s.workP99Ms);
}
