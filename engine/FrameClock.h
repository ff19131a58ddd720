#pragma once
#include <chrono>
#include <cstdint>

/// Source of real time in seconds. The desktop uses the steady clock; tests and the simulator
/// advance a manual one.
class Clock {
 public:
  virtual ~Clock() = default;
  virtual double Now() = 0;
};

class ManualClock : public Clock {
 public:
  double Now() override { return _now; }
  void Advance(double seconds) { _now += seconds; }
  void Set(double seconds) { _now = seconds; }

 private:
  double _now = 0;
};

class SteadyClock : public Clock {
 public:
  SteadyClock() : _start(std::chrono::steady_clock::now()) {}
  double Now() override { return std::chrono::duration<double>(std::chrono::steady_clock::now() - _start).count(); }

 private:
  std::chrono::steady_clock::time_point _start;
};

/// The values behind Time, for the current frame.
struct FrameTimes {
  float deltaTime = 0;
  float unscaledDeltaTime = 0;
  double time = 0;
  double realTime = 0;
  float fixedDeltaTime = 0.02f;
  float timeScale = 1;
  std::uint64_t frameCount = 0;
  bool inFixedStep = false;
};
