#include "engine/content/SoundEffects.h"

#include <array>
#include <cmath>
#include <memory>
#include <vector>

#include "engine/content/Synth.h"

namespace {
using namespace Synth;

// A table sine: the clips are made at start-up, where every millisecond counts, and hundreds of
// thousands of sines from libm are most of their cost.
float Sine(double phase) {
  constexpr int kSize = 8192;
  // An array, not a vector: nothing to destroy at exit while a worker may still read it.
  static const auto table = [] {
    std::array<float, kSize + 1> t{};
    for (int i = 0; i <= kSize; ++i)
      t[static_cast<std::size_t>(i)] = static_cast<float>(std::sin(2.0 * 3.141592653589793 * i / kSize));
    return t;
  }();
  double x = phase * (kSize / (2.0 * 3.141592653589793));
  x -= std::floor(x / kSize) * kSize;
  const auto i = static_cast<std::size_t>(x);
  const auto f = static_cast<float>(x - static_cast<double>(i));
  return table[i] + (table[i + 1] - table[i]) * f;
}

// A soft whoosh: noise through a resonant band-pass whose centre sweeps up, then down.
std::vector<float> Throw() {
  int n = Samples(0.32f);
  std::vector<float> out(n);
  Noise noise(1234);
  float low = 0, band = 0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float sweep = std::sin(kPi * t / 0.32f);
    float centre = 300.0f + 2200.0f * sweep;
    float f = 2.0f * std::sin(kPi * centre / kSampleRate);
    float q = 0.35f;
    low += f * band;
    float high = noise.Next() - low - q * band;
    band += f * high;
    out[i] = band * AttackDecay(t, 0.06f, 0.09f) * Edges(t, 0.32f, 0.01f);
  }
  // Near full scale: a short, dim throw plays at a quarter of this and must still be heard.
  Normalize(out, 0.95f);
  return out;
}

// A bell-like tone with a touch of its octave.
float Bell(float t, float freq, float decay) {
  if (t < 0 || t > 0.004f + 10 * decay) return 0;  // past it the note is below -86 dB
  double w = 2.0 * kPi * freq * t;
  return (Sine(w) + 0.3f * Sine(2 * w) + 0.12f * Sine(3.01 * w)) * AttackDecay(t, 0.004f, decay);
}

// Two quick notes a fourth apart, bright and short. Played at a tenth of full volume, so it is made as loud and dense
// as a clip can be: full scale, a short tail, gently saturated.
std::vector<float> Coin() {
  const float len = 0.3f;
  int n = Samples(len);
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float s = Bell(t, 987.77f, 0.07f) * 0.8f + Bell(t - 0.06f, 1318.5f, 0.16f);
    out[i] = std::tanh(1.6f * s) * Edges(t, len, 0.005f);
  }
  Normalize(out, 0.98f);
  return out;
}

// The coin played `semitones` higher, as a faster playback of it (quick to make, and a chime
// sped up still sounds like itself).
std::vector<float> Raised(const std::vector<float>& clip, int semitones) {
  const double rate = std::pow(2.0, semitones / 12.0);
  const auto n = static_cast<std::size_t>(static_cast<double>(clip.size()) / rate);
  std::vector<float> out(n);
  for (std::size_t k = 0; k < n; ++k) {
    const double x = static_cast<double>(k) * rate;
    const auto i = static_cast<std::size_t>(x);
    const float f = static_cast<float>(x - static_cast<double>(i));
    const float b = i + 1 < clip.size() ? clip[i + 1] : 0.0f;
    out[k] = clip[i] + (b - clip[i]) * f;
  }
  return out;
}

// A tone gliding down two octaves with a little vibrato. Long and sustained, so a low peak is
// still plainly heard: failing must not be the loudest sound of the game.
std::vector<float> Death() {
  const float len = 0.85f;
  int n = Samples(len);
  std::vector<float> out(n);
  double phase = 0;
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float freq = 440.0f * std::pow(0.25f, t / len) * (1 + 0.015f * std::sin(2 * kPi * 6 * t));
    phase += 2.0 * kPi * freq / kSampleRate;
    float tone = Sine(phase) * 0.8f + 0.25f * Sine(2 * phase) + 0.1f * Sine(3 * phase);
    out[i] = tone * AttackDecay(t, 0.01f, 0.35f) * Edges(t, len, 0.02f);
  }
  Normalize(out, 0.3f);
  return out;
}

// A rising major arpeggio.
std::vector<float> StageUp() {
  const float notes[] = {523.25f, 659.25f, 783.99f, 1046.5f};
  const float len = 0.75f;
  int n = Samples(len);
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float s = 0;
    for (int k = 0; k < 4; ++k) s += Bell(t - k * 0.085f, notes[k], k == 3 ? 0.22f : 0.1f);
    out[i] = s * Edges(t, len, 0.01f);
  }
  Normalize(out, 0.46f);
  return out;
}

// A wide chord with slowly beating partials and a gentle tremolo.
std::vector<float> Resurrect() {
  const float notes[] = {261.63f, 392.0f, 523.25f, 659.25f, 783.99f};
  const float len = 1.4f;
  int n = Samples(len);
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float s = 0;
    for (int k = 0; k < 5; ++k) {
      double w = 2.0 * kPi * notes[k] * t;
      s += Sine(w) + Sine(w * 1.003) + 0.2f * Sine(2.0 * w * 1.001);
    }
    float shimmer = 0.8f + 0.2f * std::sin(2 * kPi * 7 * t);
    out[i] = s * shimmer * AttackDecay(t, 0.15f, 0.45f) * Edges(t, len, 0.05f);
  }
  Normalize(out, 0.5f);
  return out;
}

// A dry tick: a click of noise over a short high sine.
std::vector<float> Click() {
  const float len = 0.03f;
  int n = Samples(len);
  std::vector<float> out(n);
  Noise noise(99);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    out[i] = (0.6f * Sine(2 * kPi * 2200 * t) + 0.4f * noise.Next()) * AttackDecay(t, 0.0008f, 0.005f) *
             Edges(t, len, 0.002f);
  }
  Normalize(out, 0.45f);
  return out;
}

// A sparkle: a quick rising run of tiny bells.
std::vector<float> PowerUp() {
  const float len = 0.7f;
  int n = Samples(len);
  std::vector<float> out(n);
  const float notes[] = {1046.5f, 1318.5f, 1568.0f, 2093.0f, 1760.0f, 2637.0f};
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float s = 0;
    for (int k = 0; k < 6; ++k) s += Bell(t - k * 0.05f, notes[k], 0.09f) * (1 - 0.08f * k);
    out[i] = s * Edges(t, len, 0.01f);
  }
  Normalize(out, 0.5f);
  return out;
}

// A short fanfare for a new best: a rising fifth and octave, then a held, shimmering chord.
std::vector<float> HighScore() {
  const float notes[] = {783.99f, 1174.7f, 1568.0f};
  const float chord[] = {1046.5f, 1318.5f, 1568.0f, 2093.0f};
  const float len = 1.1f;
  int n = Samples(len);
  std::vector<float> out(n);
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float s = 0;
    for (int k = 0; k < 3; ++k) s += Bell(t - k * 0.09f, notes[k], 0.12f);
    for (int k = 0; k < 4; ++k)
      s += 0.6f * Bell(t - 0.3f - k * 0.012f, chord[k], 0.3f) * (1 + 0.15f * std::sin(2 * kPi * 6 * t));
    out[i] = s * Edges(t, len, 0.02f);
  }
  Normalize(out, 0.5f);
  return out;
}

// The power-up running out: the pick-up's sparkle turned around, falling and fading.
std::vector<float> PowerUpEnd() {
  const float len = 0.6f;
  int n = Samples(len);
  std::vector<float> out(n);
  const float notes[] = {2093.0f, 1568.0f, 1318.5f, 1046.5f, 783.99f};
  for (int i = 0; i < n; ++i) {
    float t = static_cast<float>(i) / kSampleRate;
    float s = 0;
    for (int k = 0; k < 5; ++k) s += Bell(t - k * 0.075f, notes[k], 0.08f) * (1 - 0.12f * k);
    out[i] = s * Edges(t, len, 0.01f);
  }
  Normalize(out, 0.45f);
  return out;
}

struct EffectDef {
  const char* name;
  std::vector<float> (*make)();
  /// How much the music dips while it plays (pickups).
  float duck;
};
constexpr EffectDef kEffects[] = {
    {"throw", Throw, 0},        {"coin", Coin, 0.35f},           {"death", Death, 0},
    {"stage_up", StageUp, 0},   {"resurrect", Resurrect, 0},     {"click", Click, 0},
    {"powerup", PowerUp, 0.5f}, {"high_score", HighScore, 0.5f}, {"powerup_end", PowerUpEnd, 0},
};
/// Coins less than this apart form a streak; each rises a semitone, up to an octave.
constexpr float kCoinStreakSeconds = 2.0f;
constexpr int kCoinStreakSteps = 12;

std::shared_ptr<AudioClip> NewClip(const std::string& name, std::vector<float> samples, float duck) {
  auto clip = std::make_shared<AudioClip>();
  clip->name = name;
  clip->sampleRate = kSampleRate;
  clip->samples = std::move(samples);
  clip->duck = duck;
  return clip;
}
}  // namespace

AudioClipRef MakeSoundEffectNamed(const std::string& name) {
  for (const EffectDef& e : kEffects)
    if (name == e.name) {
      auto clip = NewClip(name, e.make(), e.duck);
      if (name == "coin") {
        clip->streakWindow = kCoinStreakSeconds;
        for (int k = 1; k <= kCoinStreakSteps; ++k)
          clip->streak.push_back(NewClip(name, Raised(clip->samples, k), e.duck));
      }
      return clip;
    }
  return nullptr;
}
