#pragma once
// The cost of the simulation, measured while the bot plays: wall-clock time per frame (the
// engine's whole frame, game included), the physics world's share of it, heap allocations per
// frame once the game is warm, and the peak resident memory.
#include <cstdint>
#include <string>
#include <vector>

class Engine;

class SimBench {
 public:
  /// Frames before this are warm-up: pools filling, first runs of every path.
  explicit SimBench(std::int64_t warmupFrames) : _warmup(warmupFrames) {}

  /// Around one engine frame.
  void BeginFrame(Engine& engine);
  void EndFrame(Engine& engine);
  /// Around the bot's planning (reported apart: a person thinks for free).
  void BeginBot();
  void EndBot();

  /// The report printed by --bench.
  std::string Report(double fps) const;

 private:
  std::int64_t _warmup;
  std::int64_t _frames = 0;
  std::vector<double> _frameSeconds;
  std::vector<double> _physicsSeconds;
  std::vector<std::uint64_t> _allocations;
  std::vector<double> _botSeconds;
  double _frameStart = 0, _physicsStart = 0, _botStart = 0;
  std::uint64_t _allocationsStart = 0;
};
