#include "engine/content/MusicLoop.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "engine/content/Synth.h"

namespace {
using namespace Synth;

constexpr int kRate = kMusicSampleRate;
constexpr int kBars = 16;
constexpr double kBeat = 60.0 / 80.0;
constexpr double kBar = 4 * kBeat;
constexpr int kTableSize = 2048;
using Table = std::array<float, kTableSize + 1>;

Table MakeTable(std::initializer_list<float> harmonics) {
  Table t{};
  for (int i = 0; i <= kTableSize; ++i) {
    double w = 2.0 * kPi * i / kTableSize, s = 0;
    int k = 1;
    for (float h : harmonics) s += h * std::sin(k++ * w);
    t[static_cast<std::size_t>(i)] = static_cast<float>(s);
  }
  return t;
}

// A soft, slightly warm wave for the pad and bass; a brighter one for the notes on top.
const Table& Warm() {
  static const Table t = MakeTable({1.0f, 0.22f, 0.06f});
  return t;
}
const Table& Bright() {
  static const Table t = MakeTable({1.0f, 0.35f, 0.18f, 0.08f, 0.04f});
  return t;
}

struct Osc {
  double phase = 0, step = 0;
  float Next(const Table& w) {
    auto i = static_cast<std::size_t>(phase);
    float f = static_cast<float>(phase - static_cast<double>(i));
    phase += step;
    if (phase >= kTableSize) phase -= kTableSize;
    return w[i] + (w[i + 1] - w[i]) * f;
  }
  void Tune(double hz) { step = hz * kTableSize / kRate; }
};

/// A buffer that wraps: writing past its end carries on at its start.
struct Ring {
  std::vector<float>& s;
  std::int64_t Wrap(std::int64_t at) const {
    const auto n = static_cast<std::int64_t>(s.size());
    return ((at % n) + n) % n;
  }
  /// Adds `v` from `at` on, around the circle.
  void Add(std::int64_t at, const std::vector<float>& v, float level) {
    std::int64_t i = Wrap(at);
    for (float x : v) {
      s[static_cast<std::size_t>(i)] += level * x;
      if (++i == static_cast<std::int64_t>(s.size())) i = 0;
    }
  }
};

std::int64_t At(double seconds) { return static_cast<std::int64_t>(std::llround(seconds * kRate)); }

// A plucked or struck note: quick attack, exponential decay, a short release at its end. The
// envelope runs as a recurrence (no exp per sample): notes are most of the cost of the music.
void Note(Ring out, double start, double hz, double length, float level, float decay, const Table& wave) {
  Osc o;
  o.Tune(hz);
  const std::int64_t n = At(length + 0.08), attack = At(0.008), release = At(0.06);
  const float fall = std::exp(-1.0f / (decay * kRate));
  float env = level;
  std::int64_t at = out.Wrap(At(start));
  for (std::int64_t k = 0; k < n; ++k) {
    float e = env;
    if (k < attack)
      e *= static_cast<float>(k) / static_cast<float>(attack);
    else
      env *= fall;
    if (k >= n - release) e *= 0.5f - 0.5f * std::cos(kPi * static_cast<float>(n - k) / static_cast<float>(release));
    out.s[static_cast<std::size_t>(at)] += e * o.Next(wave);
    if (++at == static_cast<std::int64_t>(out.s.size())) at = 0;
  }
}

double Hz(std::string_view name) {
  // "A5", "G#5", "Bb3": equal temperament around A4 = 440 Hz.
  static constexpr int kSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G from C
  int semi = kSemis[name[0] - 'A'];
  std::size_t i = 1;
  if (name[i] == '#')
    ++semi, ++i;
  else if (name[i] == 'b')
    --semi, ++i;
  const int octave = name[i] - '0';
  return 440.0 * std::pow(2.0, (semi + 12 * (octave - 4) - 9) / 12.0);
}

struct Chord {
  const char* notes[4];
  const char* bass;
};
// One chord a bar: a verse, then a lift that climbs higher before falling back home.
const Chord kChords[kBars] = {
    {{"A2", "E3", "G3", "C4"}, "A1"},  {{"F2", "C3", "E3", "A3"}, "F1"},  {{"C3", "G3", "B3", "E4"}, "C2"},
    {{"G2", "D3", "G3", "B3"}, "G1"},  {{"A2", "E3", "G3", "C4"}, "A1"},  {{"F2", "C3", "E3", "A3"}, "F1"},
    {{"G2", "D3", "G3", "B3"}, "G1"},  {{"E2", "B2", "G#3", "D4"}, "E1"}, {{"F2", "C3", "E3", "A3"}, "F1"},
    {{"G2", "D3", "G3", "B3"}, "G1"},  {{"E2", "B2", "E3", "G3"}, "E1"},  {{"A2", "E3", "G3", "C4"}, "A1"},
    {{"F2", "C3", "E3", "A3"}, "F1"},  {{"G2", "D3", "G3", "B3"}, "G1"},  {{"C3", "G3", "B3", "E4"}, "C2"},
    {{"E2", "B2", "G#3", "D4"}, "E1"},
};
// The melody, a bar a line, in eighth notes: "note:eighths", "-" is a rest.
const char* const kMelody[kBars] = {
    "E5:2 A5:2 C6:1 B5:1 A5:2", "A5:3 G5:1 F5:2 E5:2", "G5:2 E5:2 C5:2 E5:2",      "D5:2 G5:2 B5:3 -:1",
    "C6:2 B5:1 A5:1 E5:2 A5:2", "F5:2 A5:2 C6:2 A5:2", "B5:2 D6:2 B5:1 G5:1 D5:2", "G#5:3 B5:1 E5:4",
    "A5:4 C6:2 A5:2",           "B5:4 D6:2 B5:2",      "G5:2 E5:2 B5:2 G5:2",      "A5:2 C6:2 E6:4",
    "D6:2 C6:2 A5:2 F5:2",      "G5:2 B5:2 D6:2 B5:2", "C6:3 B5:1 G5:2 E5:2",      "G#5:2 B5:2 E5:4",
};

// Each chord is rendered once under a raised-cosine window two bars wide, centred on its bar;
// neighbouring windows cross-fade and always sum to one, so the pad never dips.
void Pad(std::vector<float>& out, const std::atomic<bool>* stop) {
  const std::int64_t bar = At(kBar);
  std::vector<float> segment(static_cast<std::size_t>(2 * bar));
  // Chords that repeat reuse their rendering: only the window's place changes.
  std::vector<std::pair<const Chord*, std::vector<float>>> rendered;
  for (int b = 0; b < kBars; ++b) {
    if (stop && stop->load(std::memory_order_relaxed)) return;
    const Chord& c = kChords[b];
    const std::vector<float>* seg = nullptr;
    for (auto& [chord, samples] : rendered)
      if (chord->bass == c.bass && chord->notes[2] == c.notes[2]) seg = &samples;
    if (!seg) {
      std::fill(segment.begin(), segment.end(), 0.0f);
      Osc osc[5][2];
      for (int v = 0; v < 4; ++v) {
        // Two oscillators a fraction of a hertz apart: a slow, gentle beating.
        osc[v][0].Tune(Hz(c.notes[v]));
        osc[v][1].Tune(Hz(c.notes[v]) * 1.0035);
        osc[v][1].phase = kTableSize / 3.0;
      }
      osc[4][0].Tune(Hz(c.bass));
      osc[4][1].Tune(Hz(c.bass) * 2.0);
      const Table& warm = Warm();
      // The window's cosine turns as a rotation, one multiply a sample.
      const double turn = kPi / static_cast<double>(bar);
      double wc = 1, ws = 0;
      const double ct = std::cos(turn), st = std::sin(turn);
      for (std::int64_t k = 0; k < 2 * bar; ++k) {
        const auto w = static_cast<float>(0.5 - 0.5 * wc);
        const double nc = wc * ct - ws * st;
        ws = ws * ct + wc * st;
        wc = nc;
        float s = 0;
        for (int v = 0; v < 4; ++v) s += (v == 0 ? 0.75f : 0.5f) * (osc[v][0].Next(warm) + osc[v][1].Next(warm));
        s += 0.9f * osc[4][0].Next(warm) + 0.3f * osc[4][1].Next(warm);
        segment[static_cast<std::size_t>(k)] = w * s;
      }
      rendered.emplace_back(&c, segment);
      seg = &rendered.back().second;
    }
    Ring{out}.Add(b * bar - bar / 2, *seg, 1);
  }
}

void Melody(std::vector<float>& out) {
  const double eighth = kBeat / 2;
  const Table& bright = Bright();
  for (int b = 0; b < kBars; ++b) {
    double t = b * kBar;
    std::string_view line = kMelody[b];
    while (!line.empty()) {
      const auto space = line.find(' ');
      std::string_view token = line.substr(0, space);
      line = space == std::string_view::npos ? std::string_view{} : line.substr(space + 1);
      const auto colon = token.find(':');
      const int eighths = token[colon + 1] - '0';
      const double length = eighths * eighth;
      if (token[0] != '-')
        Note(Ring{out}, t, Hz(token.substr(0, colon)), length, 0.55f, 0.25f + 0.12f * eighths, bright);
      t += length;
    }
  }
}

// Sixteenth notes up and down the chord, an octave or two above the pad.
void Arp(std::vector<float>& out) {
  const double sixteenth = kBeat / 4;
  static constexpr int kOrder[8] = {0, 1, 2, 3, 2, 1, 2, 3};
  const Table& bright = Bright();
  for (int b = 0; b < kBars; ++b)
    for (int k = 0; k < 16; ++k) {
      const int v = kOrder[k % 8];
      const double hz = Hz(kChords[b].notes[v]) * (v == 0 ? 4.0 : 2.0);
      const float accent = k % 4 == 0 ? 1.0f : 0.7f;
      Note(Ring{out}, b * kBar + k * sixteenth, hz, sixteenth, 0.35f * accent, 0.07f, bright);
    }
}

// Kick on the beats, a noise snare on two and four, closed hats on the off-beat eighths; each hit
// is made once and pasted.
void Drums(std::vector<float>& out) {
  const auto kick = [] {
    std::vector<float> s(static_cast<std::size_t>(At(0.25)));
    double phase = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      const float t = static_cast<float>(k) / kRate;
      phase += 2.0 * kPi * (48.0 + 90.0 * std::exp(-t / 0.03f)) / kRate;
      s[k] = static_cast<float>(std::sin(phase)) * AttackDecay(t, 0.002f, 0.09f) * Edges(t, 0.25f, 0.01f);
    }
    return s;
  }();
  Noise noise(777);
  const auto burst = [&noise](float seconds, float decay, float brightness) {
    std::vector<float> s(static_cast<std::size_t>(At(seconds)));
    float last = 0;
    for (std::size_t k = 0; k < s.size(); ++k) {
      const float t = static_cast<float>(k) / kRate;
      const float n = noise.Next();
      // A first difference tilts the noise towards the highs.
      const float v = brightness * (n - last) + (1 - brightness) * n;
      last = n;
      s[k] = v * AttackDecay(t, 0.001f, decay) * Edges(t, seconds, 0.005f);
    }
    return s;
  };
  const std::vector<float> snare = burst(0.2f, 0.05f, 0.4f), hat = burst(0.06f, 0.012f, 0.9f);
  Ring ring{out};
  auto paste = [&ring](const std::vector<float>& hit, double at, float level) { ring.Add(At(at), hit, level); };
  for (int b = 0; b < kBars; ++b)
    for (int e = 0; e < 8; ++e) {
      const double t = b * kBar + e * kBeat / 2;
      if (e % 2 == 0) paste(kick, t, 0.9f);
      if (e == 2 || e == 6) paste(snare, t, 0.45f);
      if (e % 2 == 1) paste(hat, t, 0.3f);
      if (b % 4 == 3 && e == 7) paste(kick, t, 0.6f);  // a push into every fourth bar
    }
}

float Peak(const std::vector<float>& s) {
  float m = 0;
  for (float v : s) m = std::max(m, std::fabs(v));
  return m;
}
void Scale(std::vector<float>& s, float k) {
  for (float& v : s) v *= k;
}
}  // namespace

AudioClipRef MakeMusicLoop(const std::atomic<bool>* stop) {
  const auto stopped = [stop] { return stop && stop->load(std::memory_order_relaxed); };
  const auto n = static_cast<std::size_t>(At(kBars * kBar));
  auto clip = std::make_shared<AudioClip>();
  clip->name = "music";
  clip->sampleRate = kRate;
  clip->samples.assign(n, 0.0f);
  Pad(clip->samples, stop);
  if (stopped()) return nullptr;
  Scale(clip->samples, 0.5f / Peak(clip->samples));
  std::vector<float> melody(n, 0.0f);
  Melody(melody);
  if (stopped()) return nullptr;
  Scale(melody, 0.42f / Peak(melody));
  for (std::size_t i = 0; i < n; ++i) clip->samples[i] += melody[i];

  AudioLayer drums{"drums", std::vector<float>(n, 0.0f), 0};
  Drums(drums.samples);
  if (stopped()) return nullptr;
  Scale(drums.samples, 0.45f / Peak(drums.samples));
  AudioLayer arp{"arp", std::vector<float>(n, 0.0f), 0};
  Arp(arp.samples);
  Scale(arp.samples, 0.22f / Peak(arp.samples));
  clip->layers.push_back(std::move(drums));
  clip->layers.push_back(std::move(arp));

  // The loudest moment of all layers together sets the level; effects sit above it in the mix.
  std::vector<float> all = clip->samples;
  for (const AudioLayer& l : clip->layers)
    for (std::size_t i = 0; i < n; ++i) all[i] += l.samples[i];
  const float k = 0.3f / Peak(all);
  Scale(clip->samples, k);
  for (AudioLayer& l : clip->layers) Scale(l.samples, k);
  return clip;
}
