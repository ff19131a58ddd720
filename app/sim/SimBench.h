#pragma once
// The cost of the simulation, measured while the bot plays: wall-clock time per frame (the
// engine's whole frame, game included), the physics world's share of it, heap allocations per
// frame once the game is warm (charged to the step of the frame that made them), and the peak
// resident memory.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "engine/FrameProbe.h"

class Engine;

class SimBench : public FrameProbe {
 public:
  /// Frames before this are warm-up: pools filling, first runs of every path.
  explicit SimBench(std::int64_t warmupFrames) : _warmup(warmupFrames) {}

  /// Around one engine frame (the bench is the engine's frame probe meanwhile).
  void BeginFrame(Engine& engine);
  void EndFrame(Engine& engine);
  /// Around the bot's planning (reported apart: a person thinks for free).
  void BeginBot();
  void EndBot();

  /// The report printed by --bench.
  std::string Report(double fps) const;

  void Enter(FrameStep step) override;

 private:
  std::int64_t _warmup;
  std::int64_t _frames = 0;
  std::vector<double> _frameSeconds;
  std::vector<double> _physicsSeconds;
  std::vector<std::uint64_t> _allocations;
  std::vector<double> _botSeconds;
  double _frameStart = 0, _physicsStart = 0, _botStart = 0;
  std::uint64_t _allocationsStart = 0;
  int _traceLeft = 0;

  /// Per step of the frame, over the measured frames.
  struct StepCost {
    double seconds = 0;
    std::uint64_t allocations = 0;
    std::uint64_t framesAllocating = 0;
    std::uint64_t mostInOneFrame = 0;
    std::uint64_t thisFrame = 0;
  };
  std::array<StepCost, kFrameStepCount> _steps{};
  /// The steps are timed on one measured frame in kStepTimingEvery (their means are over those
  /// frames): a clock read at each of the ten steps would add its own cost to every frame.
  /// Allocations are charged to their step on every frame.
  static constexpr std::int64_t kStepTimingEvery = 8;
  bool _timeSteps = false;
  /// Some step of this frame allocated (otherwise there is nothing to add up at its end).
  bool _allocatedThisFrame = false;
  std::int64_t _timedFrames = 0;
  FrameStep _step = FrameStep::Done;
  double _stepStart = 0;
  std::uint64_t _stepAllocationsStart = 0;
};
