/*
 * Shapes and levels the samples of synthesised clips, with times in seconds and envelopes that
 * callers multiply into their tones.
 */
#include "engine/content/Synth.h"

#include <algorithm>
#include <cmath>

namespace Synth {
float AttackDecay(float t, float attack, float decay) {
  // Silent before its start, so a note can be delayed by subtracting its start from t.
  if (t < 0) return 0;
  if (t < attack) return t / attack;
  return std::exp(-(t - attack) / decay);
}

float Edges(float t, float length, float fade) {
  if (t <= 0 || t >= length) return 0;
  float e = std::min(t, length - t);
  if (e >= fade) return 1;
  return 0.5f - 0.5f * std::cos(kPi * e / fade);
}

void Normalize(std::vector<float>& samples, float peak) {
  float m = 0;
  for (float s : samples) m = std::max(m, std::fabs(s));
  if (m <= 0) return;
  float k = peak / m;
  for (float& s : samples) s *= k;
}

int Samples(float seconds) { return static_cast<int>(std::lround(seconds * kSampleRate)); }
}  // namespace Synth
