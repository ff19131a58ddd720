#include "engine/content/MusicLoop.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/content/Synth.h"

namespace {
using namespace Synth;

constexpr int kTableSize = 4096;
constexpr int kChords = 4;
constexpr int kVoices = 4;

// One cycle of a soft, slightly warm wave.
const std::array<float, kTableSize + 1>& Wave() {
  static const auto table = [] {
    std::array<float, kTableSize + 1> t{};
    for (int i = 0; i <= kTableSize; ++i) {
      double w = 2.0 * kPi * i / kTableSize;
      t[i] = static_cast<float>(std::sin(w) + 0.22 * std::sin(2 * w) + 0.06 * std::sin(3 * w));
    }
    return t;
  }();
  return table;
}

// An oscillator whose frequency is cycles/loop, with an exact integer phase: after the loop's
// length in samples the phase is back where it started.
struct Oscillator {
  std::uint64_t cycles = 0;
  std::uint64_t phase = 0;
  float Next(std::uint64_t loopSamples, const std::array<float, kTableSize + 1>& wave) {
    double x = static_cast<double>(phase) / static_cast<double>(loopSamples) * kTableSize;
    int i = static_cast<int>(x);
    float f = static_cast<float>(x - i);
    phase += cycles;
    if (phase >= loopSamples) phase -= loopSamples;
    return wave[i] + (wave[i + 1] - wave[i]) * f;
  }
};
}  // namespace

AudioClipRef MakeMusicLoop() {
  // Am7, Fmaj7, Cmaj7, G6, low and close.
  const float chords[kChords][kVoices] = {
      {110.0f, 164.81f, 196.0f, 261.63f},
      {87.31f, 130.81f, 164.81f, 220.0f},
      {130.81f, 196.0f, 246.94f, 329.63f},
      {98.0f, 146.83f, 164.81f, 246.94f},
  };
  const float L = kMusicLoopSeconds;
  const std::uint64_t n = static_cast<std::uint64_t>(Samples(L));
  const float chordLength = L / kChords;
  const auto& wave = Wave();

  // Two oscillators a single cycle per loop apart: a slow, gentle beating.
  Oscillator osc[kChords][kVoices][2];
  for (int c = 0; c < kChords; ++c)
    for (int v = 0; v < kVoices; ++v) {
      auto cycles = static_cast<std::uint64_t>(std::lround(chords[c][v] * L));
      osc[c][v][0].cycles = cycles;
      osc[c][v][1].cycles = cycles + 1;
    }

  std::vector<float> out(n);
  for (std::uint64_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float s = 0;
    for (int c = 0; c < kChords; ++c) {
      // Raised-cosine windows, one per chord, spaced a chord apart on the circle of the loop:
      // neighbours cross-fade and the windows always sum to one.
      float d = std::fabs(t - (c + 0.5f) * chordLength);
      d = std::min(d, L - d);
      float w = d < chordLength ? 0.5f + 0.5f * std::cos(kPi * d / chordLength) : 0.0f;
      if (w <= 0) {
        for (auto& voice : osc[c])
          for (auto& o : voice) o.Next(n, wave);
        continue;
      }
      float chord = 0;
      for (int v = 0; v < kVoices; ++v) {
        float level = v == 0 ? 0.9f : 0.6f;
        chord += level * (osc[c][v][0].Next(n, wave) + osc[c][v][1].Next(n, wave));
      }
      s += w * chord;
    }
    float breath = 0.85f + 0.15f * std::cos(2 * kPi * t / (L / 2));
    out[i] = s * breath;
  }
  Normalize(out, 0.3f);

  auto clip = std::make_shared<AudioClip>();
  clip->name = "music";
  clip->sampleRate = kSampleRate;
  clip->samples = std::move(out);
  return clip;
}
