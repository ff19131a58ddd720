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

// An oscillator of `cycles` whole cycles per loop with an integer phase (in loop samples), so that
// after the loop's length every partial is exactly back where it started.
struct Oscillator {
  std::uint64_t cycles = 0;
  std::uint64_t phase = 0;
  float Next(std::uint64_t loopSamples, double tablePerSample, const std::array<float, kTableSize + 1>& wave) {
    double x = static_cast<double>(phase) * tablePerSample;
    auto i = static_cast<std::size_t>(x);
    float f = static_cast<float>(x - static_cast<double>(i));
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
  const auto& wave = Wave();
  const double tablePerSample = static_cast<double>(kTableSize) / static_cast<double>(n);

  // Each chord sounds under a raised-cosine window centred on its slot; neighbours cross-fade
  // and the windows, spaced a chord apart on the circle of the loop, always sum to one.
  std::vector<float> out(n, 0.0f);
  const auto chordSamples = static_cast<std::int64_t>(n / kChords);
  for (int c = 0; c < kChords; ++c) {
    const std::int64_t centre = c * chordSamples + chordSamples / 2;
    const auto first = static_cast<std::uint64_t>((centre - chordSamples + static_cast<std::int64_t>(n)) %
                                                  static_cast<std::int64_t>(n));
    Oscillator osc[kVoices][2];
    for (int v = 0; v < kVoices; ++v) {
      // Two oscillators a single cycle per loop apart: a slow, gentle beating.
      osc[v][0].cycles = static_cast<std::uint64_t>(std::lround(chords[c][v] * L));
      osc[v][1].cycles = osc[v][0].cycles + 1;
      for (auto& o : osc[v]) o.phase = o.cycles * first % n;
    }
    std::uint64_t i = first;
    for (std::int64_t k = -chordSamples; k < chordSamples; ++k) {
      float w = 0.5f + 0.5f * std::cos(kPi * static_cast<float>(k) / static_cast<float>(chordSamples));
      float chord = 0;
      for (int v = 0; v < kVoices; ++v) {
        float level = v == 0 ? 0.9f : 0.6f;
        chord += level * (osc[v][0].Next(n, tablePerSample, wave) + osc[v][1].Next(n, tablePerSample, wave));
      }
      out[i] += w * chord;
      if (++i == n) i = 0;
    }
  }
  for (std::uint64_t i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    out[i] *= 0.85f + 0.15f * std::cos(2 * kPi * t / (L / 2));
  }
  Normalize(out, 0.3f);

  auto clip = std::make_shared<AudioClip>();
  clip->name = "music";
  clip->sampleRate = kSampleRate;
  clip->samples = std::move(out);
  return clip;
}
