// The platform's global random source (platform/GlobalRandom.h).
#include "platform/GlobalRandom.h"

#include <algorithm>

#include "core/Random.h"

namespace {

// One per thread: each engine runs on a thread of its own, and draws of one never move another's
// sequence.
Random& Generator() {
  thread_local Random generator = Random::FromClock();
  return generator;
}

/// Uniform in [0, 1] with both ends reachable: 24 random bits over 2^24 - 1 steps.
double UnitClosed() {
  constexpr double kSteps = static_cast<double>((1u << 24) - 1);
  return static_cast<double>(Generator().NextUInt64() >> 40) / kSteps;
}

}  // namespace

namespace GlobalRandom {

float Range(float a, float b) {
  const double t = UnitClosed();
  // In double and clamped, so t == 1 gives b exactly and rounding never leaves the range.
  const double value = t >= 1.0 ? b : a + (static_cast<double>(b) - a) * t;
  const float result = static_cast<float>(value);
  return std::clamp(result, std::min(a, b), std::max(a, b));
}

float Value() { return Range(0.0f, 1.0f); }

int Range(int a, int b) { return Generator().Next(a, b); }

void Seed(uint64_t seed) { Generator() = Random::FromSeed64(seed); }

}  // namespace GlobalRandom
