#pragma once
// The platform's global random source, for draws that need no reproducible sequence (sizes,
// spaces, menu choices). Seeded from the clock at start-up; the simulator seeds it for
// deterministic runs. Same generator as the seeded Random. One source per thread (the engine's).
#include <cstdint>

namespace GlobalRandom {

/// Uniform float in [min(a, b), max(a, b)], both ends included.
float Range(float a, float b);
/// Uniform float in [0, 1], both ends included.
float Value();
/// Uniform whole number in [a, b); a when b <= a.
int Range(int a, int b);
/// Restarts the sequence from seed.
void Seed(uint64_t seed);

}  // namespace GlobalRandom
