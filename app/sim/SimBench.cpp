#include "app/sim/SimBench.h"

#include <fmt/format.h>
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <numeric>

#include "CountingAllocator.h"
#include "engine/Engine.h"

namespace {
double Seconds() { return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(); }

/// The q-quantile (0..1) by nearest rank.
double Quantile(std::vector<double> v, double q) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  auto rank = static_cast<std::size_t>(q * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(rank, v.size() - 1)];
}

double Mean(const std::vector<double>& v) {
  return v.empty() ? 0 : std::accumulate(v.begin(), v.end(), 0.0) / static_cast<double>(v.size());
}
}  // namespace

void SimBench::BeginFrame(Engine& engine) {
  engine.SetFrameProbe(this);
  // FLAREWISP_TRACE_ALLOCATIONS=N prints the stacks of the first N allocations of measured frames.
  if (_frames == _warmup)
    if (const char* n = std::getenv("FLAREWISP_TRACE_ALLOCATIONS")) _traceLeft = std::atoi(n);
  if (_frames >= _warmup && _traceLeft > 0) TraceHeapAllocations(true, _traceLeft);
  _timeSteps = _frames >= _warmup && (_frames - _warmup) % kStepTimingEvery == 0;
  if (_timeSteps) ++_timedFrames;
  _physicsStart = engine.physicsStepSeconds();
  _allocationsStart = HeapAllocationCount();
  _frameStart = Seconds();
}

void SimBench::Enter(FrameStep step) {
  const double now = _timeSteps ? Seconds() : 0;
  const std::uint64_t allocations = HeapAllocationCount();
  if (_frames >= _warmup && _step != FrameStep::Done) {
    StepCost& cost = _steps[static_cast<std::size_t>(_step)];
    cost.seconds += now - _stepStart;
    cost.thisFrame += allocations - _stepAllocationsStart;
    _allocatedThisFrame |= allocations != _stepAllocationsStart;
  }
  if (step == FrameStep::Done && _frames >= _warmup && _allocatedThisFrame) {
    _allocatedThisFrame = false;
    for (StepCost& cost : _steps) {
      cost.allocations += cost.thisFrame;
      cost.framesAllocating += cost.thisFrame > 0 ? 1 : 0;
      cost.mostInOneFrame = std::max(cost.mostInOneFrame, cost.thisFrame);
      cost.thisFrame = 0;
    }
  }
  _step = step;
  _stepStart = now;
  _stepAllocationsStart = allocations;
}

void SimBench::EndFrame(Engine& engine) {
  const double end = Seconds();
  const std::uint64_t allocations = HeapAllocationCount() - _allocationsStart;
  engine.SetFrameProbe(nullptr);
  if (_traceLeft > 0) {
    TraceHeapAllocations(false);
    _traceLeft -= static_cast<int>(std::min<std::uint64_t>(allocations, static_cast<std::uint64_t>(_traceLeft)));
  }
  if (_frames++ < _warmup) return;
  _frameSeconds.push_back(end - _frameStart);
  _physicsSeconds.push_back(engine.physicsStepSeconds() - _physicsStart);
  _allocations.push_back(allocations);
}

void SimBench::BeginBot() { _botStart = Seconds(); }

void SimBench::EndBot() {
  if (_frames > _warmup) _botSeconds.push_back(Seconds() - _botStart);
}

std::string SimBench::Report(double fps) const {
  constexpr double us = 1e6;
  const double frameMedian = Quantile(_frameSeconds, 0.5), frameP99 = Quantile(_frameSeconds, 0.99);
  const double physicsMedian = Quantile(_physicsSeconds, 0.5), physicsP99 = Quantile(_physicsSeconds, 0.99);
  const double frameMean = Mean(_frameSeconds), physicsMean = Mean(_physicsSeconds);
  std::uint64_t total = 0, most = 0, withAny = 0;
  for (std::uint64_t a : _allocations) {
    total += a;
    most = std::max(most, a);
    withAny += a > 0 ? 1 : 0;
  }
  const double frames = static_cast<double>(_allocations.size());
  const double timedFrames = static_cast<double>(_timedFrames);
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);

  std::string out;
  out += fmt::format("frames measured        {} (after {} warm-up frames, {:g} fps)\n", _frameSeconds.size(), _warmup,
                     fps);
  out += fmt::format("frame cost             median {:.1f} us, p99 {:.1f} us, mean {:.1f} us\n", frameMedian * us,
                     frameP99 * us, frameMean * us);
  out += fmt::format("physics step alone     median {:.1f} us, p99 {:.1f} us, mean {:.1f} us per frame\n",
                     physicsMedian * us, physicsP99 * us, physicsMean * us);
  out += fmt::format("frame / physics        {:.2f} (median), {:.2f} (mean)\n",
                     physicsMedian > 0 ? frameMedian / physicsMedian : 0.0,
                     physicsMean > 0 ? frameMean / physicsMean : 0.0);
  out += fmt::format("heap allocations       {:.3f} per frame (mean), max {} in one frame, {} of {} frames allocate\n",
                     frames > 0 ? static_cast<double>(total) / frames : 0.0, most, withAny, _allocations.size());
  // Where the frame's time and allocations go: the steps that allocate are the ones to fix.
  for (int i = 0; i < kFrameStepCount; ++i) {
    const StepCost& cost = _steps[static_cast<std::size_t>(i)];
    out += fmt::format("  {:<20} {:6.2f} us per frame (mean)", FrameStepName(static_cast<FrameStep>(i)),
                       timedFrames > 0 ? cost.seconds / timedFrames * us : 0.0);
    if (cost.allocations > 0)
      out += fmt::format(", {} allocations in {} frames (max {} in one)", cost.allocations, cost.framesAllocating,
                         cost.mostInOneFrame);
    out += "\n";
  }
  out += fmt::format("bot planning           median {:.1f} us, p99 {:.1f} us per frame (not in the frame cost)\n",
                     Quantile(_botSeconds, 0.5) * us, Quantile(_botSeconds, 0.99) * us);
  out += fmt::format("peak memory            {:.1f} MiB (max resident set)\n",
                     static_cast<double>(usage.ru_maxrss) / 1024.0);
  return out;
}
