#pragma once
// Small building blocks for the synthesised clips: deterministic noise, envelopes, levels.
#include <cstdint>
#include <vector>

namespace Synth {
constexpr int kSampleRate = 44100;
constexpr float kPi = 3.14159265f;

/// Deterministic white noise in [-1, 1], so every run sounds the same.
class Noise {
 public:
  explicit Noise(std::uint32_t seed = 0x9e3779b9u) : _state(seed ? seed : 1) {}
  float Next() {
    _state ^= _state << 13;
    _state ^= _state >> 17;
    _state ^= _state << 5;
    return static_cast<float>(_state) / 2147483648.0f - 1.0f;
  }

 private:
  std::uint32_t _state;
};

/// Linear attack, then exponential decay with the given time constant (seconds).
float AttackDecay(float t, float attack, float decay);
/// 0 at both ends of [0, length], 1 in between, with `fade` seconds of raised cosine at each end.
float Edges(float t, float length, float fade);
/// Scales so the loudest sample has magnitude `peak`.
void Normalize(std::vector<float>& samples, float peak);
/// Number of samples in `seconds`.
int Samples(float seconds);
}  // namespace Synth
